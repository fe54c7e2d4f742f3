#include "acc_type_system.h"

#include <string>

#include "core_framework.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_type_system");

namespace tqacc {

namespace {

constexpr uint32_t kAccVersion = tqcore::PackVersion(9, 12, 0, 0);
constexpr const char* kAccVersionText = "9.12.0";
constexpr const char* kAccBuildTag = "LX-1";
constexpr const char* kAccTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kAccVersion, kAccVersionText, kAccBuildTag, kAccTags)

namespace {

// Made at load, after the trace modules of the modules before this one; the library's value
// types join the core type registry here first once they exist.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("ACC");

}  // namespace

}  // namespace tqacc
