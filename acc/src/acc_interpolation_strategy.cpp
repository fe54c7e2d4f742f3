#include "acc_interpolation_strategy.h"

#include "core_byte_string.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_interpolation_strategy");

namespace tqacc {

namespace {
constexpr const char* kNames[] = {"UNDEF", "BILINEAR", "BICUBIC", "NEAREST_NEIGHBOR"};
constexpr unsigned kCount = sizeof(kNames) / sizeof(kNames[0]);
}  // namespace

const char* strInterpMethod(InterpMethod method) {
  TQ_TRACE_SCOPE("tqacc::strInterpMethod");
  return method < kCount ? kNames[method] : "UNKNOWN";
}

InterpMethod eInterpMethodFromStr(const char* text) {
  TQ_TRACE_SCOPE("tqacc::eInterpMethodFromStr");
  for (unsigned i = 1; i < kCount; ++i)
    if (0 == tqcore::CByteString::Compare(text, kNames[i])) return static_cast<InterpMethod>(i);
  return kUNDEF;
}

}  // namespace tqacc
