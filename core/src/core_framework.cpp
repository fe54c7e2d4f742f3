#include "core_framework.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core_abort.h"
#include "core_format.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_framework");

namespace tqcore {

namespace {

constexpr uint32_t kCoreVersion = PackVersion(13, 16, 0, 0);
constexpr const char* kCoreVersionText = "13.16.0";
constexpr const char* kCoreBuildTag = "LX-1";
constexpr const char* kCoreTags = "NO-TI/";

struct SSubFramework {
  std::string name;
  std::string versionString;
  std::string tags;
  uint32_t versionNumber;
  uint32_t ordinal;
};

// Constructed on first use, so libraries that register during their own static
// initialisation always find it; destroyed with the core at process end.
std::map<std::string, SSubFramework>& Table() {
  static std::map<std::string, SSubFramework> table;
  return table;
}
uint32_t gOrdinalCounter = 0;

}  // namespace

namespace detail {

// Libraries build their texts while they load; a plain zero-fill and copy keeps that work
// free of the buffer writer's header functions and the trace records they would create.
const char* BuildVersionText(char* area, uint64_t size, volatile uint32_t& built,
                             std::initializer_list<const char*> parts) {
  if (built != 0) return area;
  std::memset(area, 0, size);
  uint64_t used = 0;
  for (const char* part : parts) {
    const uint64_t length = std::strlen(part);
    // The last byte stays zero: the text is always terminated.
    const uint64_t room = size - 1 - used;
    const uint64_t n = length < room ? length : room;
    std::memcpy(area + used, part, n);
    used += n;
  }
  built = 1;
  return area;
}

}  // namespace detail

TQ_DEFINE_VERSION_RECORD(CInfo, kCoreVersion, kCoreVersionText, kCoreBuildTag, kCoreTags)

void CFramework::RegisterSubFramework(const std::string& name, uint32_t versionNumber,
                                      const std::string& versionString, const std::string& tags) {
  auto& table = Table();
  if (table.count(name) != 0) {
    std::fprintf(stderr, "[FRAMEWORK]: CRITICAL, sub-framework %s already accounted for.\n", name.c_str());
    std::fflush(stderr);
    CAbort::GetInstance().exit(1);
    return;
  }
  table.emplace(name, SSubFramework{name, versionString, tags, versionNumber, ++gOrdinalCounter});
}

uint64_t CFramework::EnumerateSubFrameworks(const EnumerateFn& fn) {
  const auto& table = Table();
  std::vector<SSubFramework> records;
  records.reserve(table.size());
  for (const auto& item : table) records.push_back(item.second);
  std::sort(records.begin(), records.end(),
            [](const SSubFramework& a, const SSubFramework& b) { return a.ordinal < b.ordinal; });
  if (fn)
    for (const auto& r : records) fn(r.name, r.versionNumber, r.versionString, r.tags);
  return table.size();
}

std::string CFramework::GetFrameworkInfo() {
  std::string text;
  EnumerateSubFrameworks([&text](const std::string& name, uint32_t v, const std::string& version,
                                 const std::string& tags) {
    char line[384];
    TqF(line, sizeof(line), "%20s | V=%3u.%3u.%3u.%3u | %34s | %s\n", name.c_str(), (v >> 24) & 0xFFu,
        (v >> 16) & 0xFFu, (v >> 8) & 0xFFu, v & 0xFFu, version.c_str(), tags.c_str());
    text += line;
  });
  return text;
}

void CFramework::PrintFrameworkInfo(FILE* stream) {
  std::fprintf(stream, "== ORVANTIS FRAMEWORK COMPOSED OF:\n");
  std::fprintf(stream, "%s", GetFrameworkInfo().c_str());
}

namespace {

// The core enters itself first: every other library imports it and is initialised later.
struct SCoreFrameworkRegistration {
  SCoreFrameworkRegistration() { detail::RegisterVersionRecord<CInfo>("CORE"); }
} gCoreFrameworkRegistration;

}  // namespace

}  // namespace tqcore
