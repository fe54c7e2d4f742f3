#include "acc_service_registry_hd_loader.h"

#include "acc_service_registry_object_inlines.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY_INSTANCE(CCSHDLoaderRegistry);

}  // namespace tqacc
