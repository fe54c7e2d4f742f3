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

char gVersionArea[128];
char gTagArea[256];
volatile uint32_t gVersionBuilt = 0;
volatile uint32_t gTagBuilt = 0;

}  // namespace

CInfo::CInfo() = default;
CInfo::CInfo(const CInfo&) = default;
CInfo& CInfo::operator=(const CInfo&) { return *this; }

const CInfo& CInfo::GetInstance() {
  static const CInfo instance;
  return instance;
}

uint32_t CInfo::versionNumber() const { return kMathVersion; }

const char* CInfo::versionString() const {
  return tqcore::detail::BuildVersionText(gVersionArea, sizeof(gVersionArea), gVersionBuilt,
                                          {kMathVersionText, "-", kMathBuildTag});
}

const char* CInfo::tagString() const {
  return tqcore::detail::BuildVersionText(gTagArea, sizeof(gTagArea), gTagBuilt, {kMathTags});
}

bool CInfo::VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return tqcore::VersionWithin(kMathVersion, a, b, c, d);
}

namespace {

// Made at load, after the trace modules of the first twenty source modules and after the
// type registration; the first calls build both version texts.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) {
    const CInfo& info = CInfo::GetInstance();
    const std::string tags = info.tagString();
    const std::string version = info.versionString();
    tqcore::CFramework::RegisterSubFramework(std::string(name), info.versionNumber(), version, tags);
  }
} gSubFrameworkRegistration("MATH");

}  // namespace

}  // namespace tqmath
