#pragma once
// tqacc::CCSCoordConvRegistry: the live coordinate converters of the process, kept by address
// under 32-bit ids 1, 2, 3 ... and optionally under names. Converters stay owned by whoever
// created them (tqacc::CCoordConvRef hands them back to their factories). itemAdd writes the new
// id into the converter and gives it back. Unlocked: callers serialise all use.
#include "acc_coord_conv.h"
#include "acc_service_registry_object.h"

namespace tqacc {

TQACC_OBJECT_REGISTRY(CCSCoordConvRegistry, "acc_service_coord_conv_registry", tqacc::CCoordConv, kREG_POINTER);

}  // namespace tqacc
