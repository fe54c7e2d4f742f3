#include "acc_service_registry_image2d_handler.h"

#include "acc_service_registry_object_inlines.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY_INSTANCE(CCSImage2DHandlerRegistry);

}  // namespace tqacc
