#pragma once
// tqacc::CCSHDLoaderRegistry: the process's loaded hierarchical files under 32-bit ids, owned
// (moved in), with a name index (the file path, and names callers bind). Locked: the clone
// worker of the scripted writer loads files while other threads look loaders up.
#include "acc_hd_loader.h"
#include "acc_service_registry_object.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSHDLoaderRegistry, "acc_service_registry_hd_loader", tqacc::CHDLoader, kREG_VALUE_REF | kREG_LOCKED);

}  // namespace tqacc
