#pragma once
// tqacc::CCSImage3DRegistry: the process's band stacks under 32-bit ids and names, moved in and
// owned; item() gives a copy that shares the stored stack's layers. Every operation but clear
// and enumerate is locked.
#include "acc_image3d.h"
#include "acc_service_registry_object.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSImage3DRegistry, "acc_service_registry_image3d", tqacc::CImage3D,
                      kREG_ITEM_COPY | kREG_LOCKED | kREG_CLEAR);

}  // namespace tqacc
