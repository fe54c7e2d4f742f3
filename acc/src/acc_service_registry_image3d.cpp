#include "acc_service_registry_image3d.h"

#include "acc_service_registry_object_inlines.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY_INSTANCE(CCSImage3DRegistry);

}  // namespace tqacc
