#pragma once
// Interpolation methods and their texts, as other libraries print and parse them.
#include <cstdint>

#include "acc_export.h"

namespace tqacc {

enum InterpMethod : uint8_t { kUNDEF = 0, kBILINEAR = 1, kBICUBIC = 2, kNEAREST_NEIGHBOR = 3 };

// "UNDEF", "BILINEAR", "BICUBIC", "NEAREST_NEIGHBOR"; "UNKNOWN" for any other value.
TQACC_API const char* strInterpMethod(InterpMethod method);
// The method of a text (exact, case-sensitive); kUNDEF for any other text.
TQACC_API InterpMethod eInterpMethodFromStr(const char* text);

}  // namespace tqacc
