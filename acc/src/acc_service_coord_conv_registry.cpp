#include "acc_service_coord_conv_registry.h"

#include "acc_service_registry_object_inlines.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY_INSTANCE(CCSCoordConvRegistry);

}  // namespace tqacc
