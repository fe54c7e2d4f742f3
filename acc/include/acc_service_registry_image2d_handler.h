#pragma once
// tqacc::CCSImage2DHandlerRegistry: image handlers kept by address (never owned) under the id
// each handler already carries; no names, no lock (callers serialise all use). The image
// loader asks the handlers found here for formats that no plug-in fastlet serves.
#include "acc_image2d_handler.h"
#include "acc_service_registry_object.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSImage2DHandlerRegistry, "acc_service_registry_image2d_handler", tqacc::CImage2DHandler,
                      kREG_POINTER | kREG_OWN_KEYS | kREG_NO_INDEX);

}  // namespace tqacc
