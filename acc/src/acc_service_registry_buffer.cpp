#include "acc_service_registry_buffer.h"

#include "acc_service_registry_object_inlines.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY_INSTANCE(CCSCoreBufferRegistry);

}  // namespace tqacc
