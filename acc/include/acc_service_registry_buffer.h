#pragma once
// tqacc::CCSCoreBufferRegistry: the process's heap buffers under 64-bit ids and names, moved in
// and owned; item() gives the stored buffer itself. Every operation but enumerate is locked.
#include "acc_service_registry_object.h"
#include "core_buffer_heap.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSCoreBufferRegistry, "acc_service_registry_buffer", tqcore::CHeapBuffer,
                      kREG_VALUE_REF | kREG_LOCKED);

}  // namespace tqacc
