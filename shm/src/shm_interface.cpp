#include "core_framework.h"
#include "core_trace.h"
#include "shm_info.h"

TQ_TRACE_MODULE("shm_interface");

namespace tqshm {

namespace {

constexpr uint32_t kShmVersion = tqcore::PackVersion(6, 0, 0, 0);
constexpr const char* kShmVersionText = "6.0.0";
constexpr const char* kShmBuildTag = "LX-1";
constexpr const char* kShmTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kShmVersion, kShmVersionText, kShmBuildTag, kShmTags)

namespace {

struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("SHM");

}  // namespace

}  // namespace tqshm

extern "C" uint32_t tqShmVersion() { return tqshm::CInfo::GetInstance().versionNumber(); }
