// Prints the version record of every library linked into this program and the core's
// sub-framework listing.
#include <cstdio>

#include "core_framework.h"
#include "math_type_system.h"

int main() {
  const auto& core = tqcore::CInfo::GetInstance();
  const auto& math = tqmath::CInfo::GetInstance();
  std::printf("CORE versionNumber=0x%x versionString=%s tagString=%s\n", core.versionNumber(), core.versionString(),
              core.tagString());
  std::printf("MATH versionNumber=0x%x versionString=%s tagString=%s\n", math.versionNumber(), math.versionString(),
              math.tagString());
  tqcore::CFramework::PrintFrameworkInfo(stdout);
  return 0;
}
