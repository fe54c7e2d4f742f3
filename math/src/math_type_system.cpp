#include "math_type_system.h"

#include <string>

#include "core_framework.h"
#include "core_trace.h"

TQ_TRACE_MODULE("math_type_system");

namespace tqmath {

namespace {

constexpr uint32_t kMathVersion = tqcore::PackVersion(4, 10, 0, 1);
constexpr const char* kMathVersionText = "4.10.0";
constexpr const char* kMathBuildTag = "LX-1";
constexpr const char* kMathTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kMathVersion, kMathVersionText, kMathBuildTag, kMathTags)

namespace {

// Made at load, after the trace modules of the first twenty source modules and after the
// type registration; the first calls build both version texts.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("MATH");

}  // namespace

}  // namespace tqmath
