#include "core_app.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_app");

namespace tqcore {

namespace {

// Texts are set during start-up, before other threads read them.
struct STexts {
  std::string name = "APPWITHNONAME";
  std::string version = "13.16.0";
  std::string configurationFile;
  std::string logFile;
};
STexts& Texts() {
  static STexts texts;
  return texts;
}

std::atomic<uint8_t> gExitCode{0};
std::atomic<uint32_t> gShallQuit{0};
std::atomic<uint32_t> gDegradedMode{0};
std::atomic<uint64_t> gMainThreadBlocked{0};
std::atomic<uint32_t> gTraceLevel{0};
std::atomic<uint64_t> gPropertiesPoolSize{0};

struct SNumericKeys {
  std::atomic<uint64_t> keys[CApp::kNUMERIC_KEYS];
  SNumericKeys() {
    for (auto& k : keys) k.store(0, std::memory_order_relaxed);
    keys[9].store(1024, std::memory_order_relaxed);
    keys[12].store(67108864, std::memory_order_relaxed);
  }
};
SNumericKeys gaNumericKeys;

struct SAtExit {
  std::mutex lock;
  std::vector<std::pair<std::string, std::function<void()>>> entries;
  bool handedToRuntime = false;
};
SAtExit& AtExit() {
  // Never destroyed: the exit run may come after this library's other statics are gone.
  static SAtExit* registry = new SAtExit;
  return *registry;
}

void RunAtExit() {
  SAtExit& registry = AtExit();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (const auto& entry : registry.entries) {
    if (!entry.second) continue;
    std::function<void()> fn = entry.second;
    fn();
  }
}

}  // namespace

std::string CApp::Name() { return Texts().name; }
void CApp::SetName(const char* name) { Texts().name = name ? name : ""; }
std::string CApp::VersionString() { return Texts().version; }
void CApp::SetVersionString(const std::string& version) {
  if (&version != &Texts().version) Texts().version = version;
}
std::string CApp::ConfigurationFileName() { return Texts().configurationFile; }
void CApp::SetConfigurationFileName(const char* name) { Texts().configurationFile = name ? name : ""; }
std::string CApp::LogFileName() { return Texts().logFile; }
void CApp::SetLogFileName(const char* name) { Texts().logFile = name ? name : ""; }

uint8_t CApp::ExitCode() { return gExitCode.load(); }
void CApp::SetExitCode(uint8_t code) { gExitCode.store(code); }
uint32_t CApp::ApplicationShallQuit() { return gShallQuit.load(); }
void CApp::SetApplicationShallQuit(uint32_t quit) { gShallQuit.store(quit); }
uint32_t CApp::IsDegradedMode() { return gDegradedMode.load(); }
void CApp::SetDegradedMode(uint32_t mode) { gDegradedMode.store(mode); }
bool CApp::IsMainThreadBlocked() { return gMainThreadBlocked.load() == 1; }
void CApp::SetMainThreadBlocked(bool blocked) { gMainThreadBlocked.store(blocked ? 1 : 0); }
uint32_t CApp::TraceLevel() { return gTraceLevel.load(); }
void CApp::SetTraceLevel(uint32_t level) { gTraceLevel.store(level); }
uint64_t CApp::GetPropertiesPoolSize() { return gPropertiesPoolSize.load(); }
void CApp::SetPropertiesPoolSize(uint64_t size) { gPropertiesPoolSize.store(size); }
uint64_t CApp::GetUnixStackSize() { return 0; }
bool CApp::SetUnixStackSize(uint64_t) { return true; }
std::string CApp::OperatingSystem() { return "Unix"; }

uint64_t CApp::GetNumericKey(uint64_t key_id) {
  TQ_TRACE_SCOPE("tqcore::CApp::GetNumericKey");
  if (key_id >= kNUMERIC_KEYS) {
    TQ_BUG("key_id >= TQ_CORE_ARRAY_SIZE(gaNumericKeys)", "Out of keys");
    return 0;
  }
  return gaNumericKeys.keys[key_id].load();
}

void CApp::SetNumericKey(uint64_t key_id, uint64_t value) {
  TQ_TRACE_SCOPE("tqcore::CApp::SetNumericKey");
  if (key_id >= kNUMERIC_KEYS) {
    TQ_BUG("key_id >= TQ_CORE_ARRAY_SIZE(gaNumericKeys)", "Out of keys");
    return;
  }
  gaNumericKeys.keys[key_id].store(value);
}

bool CApp::AtExitRegister(const std::string& name, const std::function<void()>& fn) {
  SAtExit& registry = AtExit();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (name.empty()) return false;
  registry.entries.emplace_back(name, fn);
  if (!registry.handedToRuntime) {
    registry.handedToRuntime = true;
    std::atexit(RunAtExit);
  }
  return true;
}

bool CApp::AtExitUnregister(const std::string& name) {
  SAtExit& registry = AtExit();
  std::lock_guard<std::mutex> guard(registry.lock);
  const size_t before = registry.entries.size();
  std::erase_if(registry.entries, [&](const auto& entry) { return entry.first == name; });
  return registry.entries.size() != before;
}

}  // namespace tqcore
