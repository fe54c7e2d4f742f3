// Prints the version record of every library linked into this program and the core's
// sub-framework listing. Libraries above math add themselves to this program from their own
// folder (their headers then become visible here).
#include <cstdio>

#include "core_framework.h"
#include "math_type_system.h"
#if __has_include("acc_type_system.h")
#include "acc_type_system.h"
#define TQ_VERSIONS_WITH_ACC 1
#endif

namespace {
template <typename Info>
void PrintRecord(const char* name) {
  const auto& info = Info::GetInstance();
  std::printf("%s versionNumber=0x%x versionString=%s tagString=%s\n", name, info.versionNumber(),
              info.versionString(), info.tagString());
}
}  // namespace

int main() {
  PrintRecord<tqcore::CInfo>("CORE");
  PrintRecord<tqmath::CInfo>("MATH");
#ifdef TQ_VERSIONS_WITH_ACC
  PrintRecord<tqacc::CInfo>("ACC");
#endif
  tqcore::CFramework::PrintFrameworkInfo(stdout);
  return 0;
}
