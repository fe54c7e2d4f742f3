#include "core_framework.h"
#include "core_trace.h"
#include "stream_info.h"

#include "acc_image3d.h"
#include "core_trace.h"
#include "stream_gn_const.h"

TQ_TRACE_MODULE("stream_api");

namespace tqstream {

namespace {
constexpr uint32_t kStreamVersion = tqcore::PackVersion(9, 1, 1, 0);
constexpr const char* kStreamVersionText = "9.1.1";
constexpr const char* kStreamBuildTag = "LX-1";
constexpr const char* kStreamTags = "NO-TI/";
}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kStreamVersion, kStreamVersionText, kStreamBuildTag, kStreamTags)

namespace {
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("STREAM");
}  // namespace

tqcore::CExpected<tqacc::CImage3D> GetProcessedImageByGraph(const std::string&, const CGraph&) {
  TQ_TRACE_SCOPE("tqstream::GetProcessedImageByGraph");
  return TQ_ERROR("Not implemented yet");
}

}  // namespace tqstream
