#pragma once
// tqacc::CCSPropertiesRegistry: property sets kept by address (owned by their callers, which
// keep them alive while registered) under 32-bit ids and names. itemAdd gives bool: the new id
// is read back with the set's id(). Unlocked: callers serialise all use.
#include "acc_service_registry_object.h"
#include "core_properties.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSPropertiesRegistry, "acc_service_registry_properties", tqcore::CProperties,
                      kREG_POINTER | kREG_ADD_BOOL);

}  // namespace tqacc
