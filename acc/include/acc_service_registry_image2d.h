#pragma once
// tqacc::CCSImage2DRegistry: the process's images under 32-bit ids and names, moved in and
// owned; item() gives a copy that shares the stored image's pixels. Every operation but clear
// and enumerate is locked.
#include "acc_image2d.h"
#include "acc_service_registry_object.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSImage2DRegistry, "acc_service_registry_image2d", tqacc::CImage2D,
                      kREG_ITEM_COPY | kREG_LOCKED | kREG_CLEAR);

}  // namespace tqacc
