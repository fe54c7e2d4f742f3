#include "core_trace.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core_abort.h"
#include "core_app.h"
#include "core_auth_module.h"
#include "core_crc.h"
#include "core_format.h"
#include "core_mpmc_queue.h"
#include "core_named_thread.h"
#include "core_service_logger.h"
#include "core_service_manager.h"

namespace tqcore {

namespace {

struct SModuleEntry {
  CCoreTraceModule* pCTM;
  char strMN[248];
};

// Never freed: modules of libraries unloaded late still find it.
std::map<std::string, SModuleEntry>* gpMapCTM = nullptr;
std::mutex gMapLock;  // constant-initialised, usable during static initialisation
uint32_t gModuleCounter = 0;
// A lossy count: concurrent calls may lose increments (load and store, no locked add).
std::atomic<uint32_t> gActivityCounter{0};

void RegistryAbort(const char* condition, unsigned int line) {
  CAbort::GetInstance().abort(condition, "", line, "", "");
}

}  // namespace

CCoreTraceModule::CCoreTraceModule(const char* name, const PackageInfo* pInfo)
    : m_name(name), m_pPackageInfo(pInfo), m_ordinal(0), m_tracing(0), m_logging(1), m_level(0) {
  std::lock_guard<std::mutex> guard(gMapLock);
  if (gpMapCTM == nullptr) {
    gpMapCTM = new (std::nothrow) std::map<std::string, SModuleEntry>();
    if (gpMapCTM == nullptr) {
      RegistryAbort("nullptr == gpMapCTM", __LINE__);
      return;
    }
  }
  SModuleEntry cmi;
  cmi.pCTM = this;
  TqF(cmi.strMN, sizeof(cmi.strMN), "%s", name ? name : "");
  m_ordinal = gModuleCounter++;
  // Numbered names "N.1", "N.2", ...; a name too long for its number is shortened so the
  // number always fits (otherwise every candidate would be cut to the same taken text).
  const char* base = name ? name : "";
  for (size_t n = 1; gpMapCTM->count(cmi.strMN) != 0; ++n) {
    char suffix[24];
    const int suffixLength = std::snprintf(suffix, sizeof(suffix), ".%zu", n);
    const int keep = static_cast<int>(std::min(std::strlen(base), sizeof(cmi.strMN) - 1 - suffixLength));
    TqF(cmi.strMN, sizeof(cmi.strMN), "%.*s%s", keep, base, suffix);
  }
  if (0 != gpMapCTM->count(cmi.strMN)) {
    RegistryAbort("0 != gpMapCTM->count(cmi.strMN)", __LINE__);
    return;
  }
  gpMapCTM->emplace(cmi.strMN, cmi);
  auto item = gpMapCTM->find(cmi.strMN);
  if (item == gpMapCTM->end()) {
    RegistryAbort("item == gpMapCTM->end()", __LINE__);
    return;
  }
  m_name = item->second.strMN;
}

CCoreTraceModule::~CCoreTraceModule() {
  std::lock_guard<std::mutex> guard(gMapLock);
  if (gpMapCTM == nullptr) {
    RegistryAbort("nullptr == gpMapCTM", __LINE__);
    return;
  }
  if (m_name != nullptr) gpMapCTM->erase(std::string(m_name));
  m_name = nullptr;
}

CCoreTraceModule& Module(const char* pStrN) {
  std::unique_lock<std::mutex> guard(gMapLock);
  if (gpMapCTM == nullptr) RegistryAbort("nullptr == gpMapCTM", __LINE__);
  auto it = gpMapCTM->find(pStrN ? pStrN : "");
  if (it == gpMapCTM->end()) {
    guard.unlock();
    RegistryAbort("0 == gpMapCTM->count(pStrN)", __LINE__);
    static CCoreTraceModule fallback("NOMOD");
    return fallback;
  }
  if (nullptr == it->second.pCTM) RegistryAbort("nullptr == item.pCTM", __LINE__);
  return *it->second.pCTM;
}

void ModuleList(std::vector<CCoreTraceModule*>& modules) {
  std::lock_guard<std::mutex> guard(gMapLock);
  if (gpMapCTM == nullptr) {
    RegistryAbort("nullptr == gpMapCTM", __LINE__);
    return;
  }
  for (auto& [key, entry] : *gpMapCTM) modules.push_back(entry.pCTM);
}

void ModuleEnableTracingOnAll(bool on) {
  std::lock_guard<std::mutex> guard(gMapLock);
  if (gpMapCTM == nullptr) {
    RegistryAbort("nullptr == gpMapCTM", __LINE__);
    return;
  }
  for (auto& [key, entry] : *gpMapCTM) entry.pCTM->setTracingEnabled(on);
}

}  // namespace tqcore

// Declared after the registry so that it exists before them in this file's start-up.
static ::tqcore::CCoreTraceModule ___cm("core_trace", nullptr);
static ::tqcore::CCoreTraceModule gNoModule("NOMOD", nullptr);

namespace tqcore {

CCoreTrace::CCoreTrace() : m_module(gNoModule), m_funName(nullptr), m_signature(0), m_threadOrdinal(0), m_flags(0) {}

namespace {
// The function-execution gate; tested only by scopes whose module traces.
std::atomic<bool> gPBFE{false};
}  // namespace

CCoreTrace::CCoreTrace(const char* funName, CCoreTraceModule& module)
    : m_module(module), m_funName(funName), m_signature(0), m_threadOrdinal(0), m_flags(0) {
  if (wantsFlow()) {
    enterFlow();
    if (gPBFE.load(std::memory_order_relaxed)) checkGate();
  }
}

CCoreTrace::CCoreTrace(const char* funName, CCoreTraceModule& module, uint32_t flags)
    : m_module(module), m_funName(funName), m_signature(0), m_threadOrdinal(0), m_flags(flags) {
  if (wantsFlow()) {
    enterFlow();
    if (gPBFE.load(std::memory_order_relaxed)) checkGate();
  }
}

void CCoreTrace::EnablePBFE(bool on) { gPBFE.store(on, std::memory_order_relaxed); }

bool CCoreTrace::IsPBFEEnabled() { return gPBFE.load(std::memory_order_relaxed); }

bool CCoreTrace::isAuthorized(CTraceAuthModule& module) const {
  if (!gPBFE.load(std::memory_order_relaxed)) return true;
  return module.isAuthorized(m_signature, m_threadOrdinal, m_funName, m_module.modName());
}

void CCoreTrace::checkGate() {
  // Scopes opened by the authorisation module itself are not checked again (no endless
  // recursion when its test or its handling runs traced code).
  thread_local bool tChecking = false;
  if (tChecking) return;
  tChecking = true;
  struct CClear {
    bool& flag;
    ~CClear() { flag = false; }
  } clear{tChecking};
  if (m_signature == 0) {
    // Flow tracking could not start: the signature and ordinal are still needed.
    char text[8192];
    TqF(text, sizeof(text), "%s/%s", m_module.modName(), m_funName);
    m_signature = CRC32OfData(text, std::strlen(text), kSIGNATURE_SEED);
    m_threadOrdinal = CFlowTrackingHandler::Instance().ordinalOfCallingThread();
  }
  CTraceAuthModule& module = CTraceAuthModule::GetInstance();
  if (!isAuthorized(module)) module.manageUnauthorized(m_signature, m_threadOrdinal, m_funName, m_module.modName());
}

bool CCoreTrace::SavePBFEDatabase() {
  char name[512];
  TqF(name, sizeof(name), "%s.af_db", CApp::Name().c_str());
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) return false;
  std::vector<std::pair<uint32_t, std::string>> functions;
  CFlowTrackingHandler::Instance().enumerateNames(
      [&](uint32_t signature, const char* text) { functions.emplace_back(signature, text); });
  for (const auto& [signature, text] : functions) std::fprintf(file, "\"%s\"=%08x\n", text.c_str(), signature);
  for (const auto& [signature, text] : functions) std::fprintf(file, "%08x=\"%s\"\n", signature, text.c_str());
  return std::fclose(file) == 0;
}

// Decided again at exit: a scope opened before its module's tracing was switched on leaves
// an exit item with signature and ordinal 0; one open while tracing is switched off leaves none.
CCoreTrace::~CCoreTrace() {
  if (wantsFlow() && CFlowTrackingHandler::IsReady())
    CFlowTrackingHandler::Instance().enqueue(
        FlowItem::Make(FlowItem::kKIND_EXIT, m_threadOrdinal, m_signature));
}

// The empty scope (no function name) is not a function and never produces flow items.
bool CCoreTrace::wantsFlow() const { return m_flags == 0 && m_funName != nullptr && m_module.isTracingEnabled(); }

void CCoreTrace::enterFlow() {
  CFlowTrackingHandler& handler = CFlowTrackingHandler::Instance();
  if (!handler.start()) return;
  thread_local char scratch[8192];
  TqF(scratch, sizeof(scratch), "%s/%s", m_module.modName(), m_funName);
  m_signature = CRC32OfData(scratch, std::strlen(scratch), kSIGNATURE_SEED);
  handler.registerName(scratch, m_signature);
  m_threadOrdinal = handler.ordinalOfCallingThread();
  handler.enqueue(FlowItem::Make(FlowItem::kKIND_ENTER, m_threadOrdinal, m_signature));
}

void CCoreTrace::InjectTrackingThreadCallback(const TrackingCallback& callback) {
  std::fputs("[CORE]: Inject tracking thread callback...\n", stderr);
  CFlowTrackingHandler& handler = CFlowTrackingHandler::Instance();
  handler.start();
  handler.setCallback(callback);
  std::fputs("[CORE]: Injection done.\n", stderr);
}

// ---------------------------------------------------------------- flow tracking handler

namespace {
// Tested by every traced scope; constant-initialised, so it is usable at any time of the
// process, also after the handler has been stopped at exit.
std::atomic<bool> gFlowReady{false};
}  // namespace

struct CFlowTrackingHandler::Impl {
  std::atomic<uint64_t> state{0};
  std::atomic<uint64_t> stopFlag{0};
  CMPMCQueue<CCoreTrace::FlowItem, 64>* queue = nullptr;  // made on first need, never freed
  std::thread thread;
  std::mutex startLock;
  std::mutex registryLock;
  std::unordered_map<uint32_t, std::string> signatures;
  std::unordered_map<uint32_t, uint32_t> ordinals;
  uint32_t ordinalCounter = 0;
  std::mutex callbackLock;
  CCoreTrace::TrackingCallback callback;
  // The tracking thread blocks while the queue is empty: it sets `asleep` before its last
  // look at the queue, and a producer that sees it set wakes it (fences on both sides).
  std::mutex wakeLock;
  std::condition_variable wake;
  std::atomic<bool> asleep{false};
  bool signalled = false;  // under wakeLock

  void wakeTracker() {
    {
      std::lock_guard<std::mutex> lock(wakeLock);
      signalled = true;
    }
    wake.notify_one();
  }
};

CFlowTrackingHandler::CFlowTrackingHandler() : m_pImpl(new Impl) {}

// Never destroyed: trace scopes that close late in the process's exit still find it. Its
// thread is stopped and joined at exit by a guard made when the thread starts.
CFlowTrackingHandler& CFlowTrackingHandler::Instance() {
  static CFlowTrackingHandler* handler = new CFlowTrackingHandler();
  return *handler;
}

bool CFlowTrackingHandler::IsReady() { return gFlowReady.load(std::memory_order_acquire); }

bool CFlowTrackingHandler::start() {
  if (gFlowReady.load(std::memory_order_acquire)) return true;
  // Traced scopes opened while the queue is being made (its constructor has one) on the
  // starting thread are simply not tracked, instead of waiting on the start lock they hold.
  thread_local bool tStarting = false;
  if (tStarting) return false;
  tStarting = true;
  struct CClearStarting {
    bool& flag;
    ~CClearStarting() { flag = false; }
  } clearStarting{tStarting};
  std::lock_guard<std::mutex> guard(m_pImpl->startLock);
  if (gFlowReady.load(std::memory_order_acquire)) return true;
  if (m_pImpl->stopFlag.load() == 1) return false;  // stopped at exit: not started again
  if (m_pImpl->queue == nullptr) m_pImpl->queue = new CMPMCQueue<CCoreTrace::FlowItem, 64>(kQUEUE_CELLS);
  try {
    m_pImpl->thread = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    // Flow tracking stays off; the process goes on without it.
    std::fprintf(stderr, "[CORE]: Could not start the flow tracking thread: %s\n", e.what());
    return false;
  }
  // Function-local, so it is destroyed (the thread stopped and joined) before everything
  // that existed when tracking started.
  static struct CStopAtExit {
    ~CStopAtExit() { CFlowTrackingHandler::Instance().stop(); }
  } stopAtExit;
  gFlowReady.store(true, std::memory_order_release);
  return true;
}

void CFlowTrackingHandler::enqueue(const CCoreTrace::FlowItem& item) {
  CMPMCQueue<CCoreTrace::FlowItem, 64>* queue = m_pImpl->queue;
  if (queue == nullptr) return;
  while (!queue->tryPush(item)) {
    if (m_pImpl->stopFlag.load(std::memory_order_relaxed) == 1) return;  // nobody drains any more
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (m_pImpl->asleep.load(std::memory_order_relaxed)) m_pImpl->wakeTracker();
}

void CFlowTrackingHandler::registerName(const char* text, uint32_t signature) {
  std::lock_guard<std::mutex> guard(m_pImpl->registryLock);
  m_pImpl->signatures.try_emplace(signature, text);
}

void CFlowTrackingHandler::enumerateNames(const std::function<void(uint32_t, const char*)>& fn) {
  std::lock_guard<std::mutex> guard(m_pImpl->registryLock);
  for (const auto& [signature, text] : m_pImpl->signatures) fn(signature, text.c_str());
}

uint32_t CFlowTrackingHandler::ordinalOfCallingThread() {
  const uint32_t tid = static_cast<uint32_t>(::gettid());
  std::lock_guard<std::mutex> guard(m_pImpl->registryLock);
  auto [it, added] = m_pImpl->ordinals.try_emplace(tid, 0);
  if (added) it->second = ++m_pImpl->ordinalCounter;
  return it->second;
}

bool CFlowTrackingHandler::isRunning() const { return m_pImpl->state.load() == 1; }

void CFlowTrackingHandler::setCallback(const CCoreTrace::TrackingCallback& callback) {
  std::lock_guard<std::mutex> guard(m_pImpl->callbackLock);
  m_pImpl->callback = callback;  // the previous one is destroyed while the lock is held
}

void CFlowTrackingHandler::stop() {
  std::lock_guard<std::mutex> guard(m_pImpl->startLock);
  gFlowReady.store(false, std::memory_order_release);
  m_pImpl->stopFlag.store(1);
  m_pImpl->wakeTracker();
  if (!m_pImpl->thread.joinable()) return;
  if (m_pImpl->thread.get_id() == std::this_thread::get_id())
    m_pImpl->thread.detach();  // the process ends from the tracking thread itself
  else
    m_pImpl->thread.join();
}

void CFlowTrackingHandler::run() {
  TQ_TRACE_SCOPE("tqcore::CFlowTrackingHandler::{ctor}::<lambda_1>::operator ()");
  CCoreNamedThread named(&___ct, "FlowTracking", CCoreNamedThread::kTYPE_SYSTEM);
  Impl& impl = *m_pImpl;
  impl.state.store(1);
  CCoreTrace::FlowItem item;
  bool have = false;
  for (;;) {
    while (have || impl.queue->tryPop(item)) {
      have = false;
      const char* text = nullptr;
      {
        std::lock_guard<std::mutex> guard(impl.registryLock);
        auto it = impl.signatures.find(item.signature());
        if (it != impl.signatures.end()) text = it->second.c_str();
      }
      std::lock_guard<std::mutex> guard(impl.callbackLock);
      if (impl.callback) impl.callback(text, "", item);
    }
    {
      std::lock_guard<std::mutex> guard(impl.callbackLock);
      if (impl.callback) impl.callback(nullptr, nullptr, CCoreTrace::FlowItem());
    }
    if (impl.stopFlag.load() == 1) break;
    // Nothing queued: block until a producer or stop() wakes this thread.
    std::unique_lock<std::mutex> lock(impl.wakeLock);
    impl.asleep.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    have = impl.queue->tryPop(item);
    if (!have) impl.wake.wait(lock, [&] { return impl.signalled || impl.stopFlag.load() == 1; });
    impl.signalled = false;
    impl.asleep.store(false, std::memory_order_relaxed);
  }
  impl.state.store(0);
}

const CCoreTrace& CCoreTrace::Empty() {
  static const CCoreTrace empty;
  return empty;
}

void CCoreTrace::logV(uint8_t level, const char* format, va_list args) const {
  gActivityCounter.store(gActivityCounter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (!m_module.isLoggingEnabled()) return;
  if (level != CCSLogger::kLEVEL_NONE && m_module.level() > level) return;
  CCSLogger& logger = CCoreServiceManager::GetInstance().service<CCSLogger>();
  if (level != CCSLogger::kLEVEL_NONE && logger.level() > level) return;
  auto [item, text] = logger.askForItem(*this, m_module, level);
  if (item == nullptr || text == nullptr) return;
  const uint32_t capacity = item->size >> 8;
  if (capacity == 0) return;
  const int n = std::vsnprintf(text, capacity, format, args);
  uint32_t stored = 0;
  if (n >= 0) stored = (static_cast<uint32_t>(n) < capacity ? static_cast<uint32_t>(n) : capacity - 1) + 1;
  item->size = (item->size & 0xFFu) | (stored << 8);
  logger.enqueueForLogging(item);
}

#define TQ_DEFINE_LOG(name, lvl)                                \
  void CCoreTrace::name(void*, const char* format, ...) const { \
    va_list args;                                               \
    va_start(args, format);                                     \
    logV(lvl, format, args);                                    \
    va_end(args);                                               \
  }
TQ_DEFINE_LOG(logN, CCSLogger::kLEVEL_NONE)
TQ_DEFINE_LOG(logD, CCSLogger::kLEVEL_DEBUG)
TQ_DEFINE_LOG(logI, CCSLogger::kLEVEL_INFO)
TQ_DEFINE_LOG(logW, CCSLogger::kLEVEL_WARN)
TQ_DEFINE_LOG(logE, CCSLogger::kLEVEL_ERROR)
TQ_DEFINE_LOG(logC, CCSLogger::kLEVEL_CRITICAL)
#undef TQ_DEFINE_LOG

void CCoreTrace::logAt(uint8_t level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  logV(level, format, args);
  va_end(args);
}

uint32_t GetActivityCounter() { return gActivityCounter.load(std::memory_order_relaxed); }

}  // namespace tqcore

namespace tqcore::detail {

namespace {
// Splits at top-level separators (outside <>, () and []).
std::vector<std::string> SplitTopLevel(const std::string& text, char separator) {
  std::vector<std::string> parts;
  int depth = 0;
  std::string current;
  for (char ch : text) {
    if (ch == '<' || ch == '(' || ch == '[') ++depth;
    if (ch == '>' || ch == ')' || ch == ']') --depth;
    if (ch == separator && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += ch;
  }
  parts.push_back(current);
  for (auto& part : parts) {
    const size_t b = part.find_first_not_of(' ');
    const size_t e = part.find_last_not_of(' ');
    part = b == std::string::npos ? std::string() : part.substr(b, e - b + 1);
  }
  return parts;
}

std::string BuildTemplateScopeName(const std::string& pretty, const std::string& cls, const std::string& member) {
  const std::string fallback = cls + "::" + member;
  // Parameter names from "cls<T, N>::" in the signature.
  const size_t open = pretty.find(cls + "<");
  if (open == std::string::npos) return fallback;
  size_t pos = open + cls.size() + 1;
  int depth = 1;
  size_t close = pos;
  for (; close < pretty.size() && depth > 0; ++close) {
    if (pretty[close] == '<') ++depth;
    if (pretty[close] == '>') --depth;
  }
  if (depth != 0) return fallback;
  const std::vector<std::string> params = SplitTopLevel(pretty.substr(pos, close - 1 - pos), ',');
  // Their values from "[with T = int; long unsigned int N = 4]".
  const size_t with = pretty.rfind("[with ");
  if (with == std::string::npos || pretty.back() != ']') return fallback;
  std::map<std::string, std::string> values;
  for (const std::string& entry : SplitTopLevel(pretty.substr(with + 6, pretty.size() - with - 7), ';')) {
    const size_t eq = entry.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string left = entry.substr(0, eq);
    const size_t space = left.rfind(' ');
    values[space == std::string::npos ? left : left.substr(space + 1)] = entry.substr(eq + 3);
  }
  std::string name = cls + "<";
  for (size_t i = 0; i < params.size(); ++i) {
    auto it = values.find(params[i]);
    if (it == values.end()) return fallback;
    name += (i ? "," : "") + it->second;
  }
  return name + ">::" + member;
}
}  // namespace

const char* TemplateScopeName(const char* pretty, const char* qualifiedClass, const char* member) {
  static std::mutex lock;
  static auto* names = new std::set<std::string>();  // never freed: scopes keep the pointers
  const std::string name = BuildTemplateScopeName(pretty ? pretty : "", qualifiedClass ? qualifiedClass : "",
                                                  member ? member : "");
  std::lock_guard<std::mutex> guard(lock);
  return names->insert(name).first->c_str();
}

}  // namespace tqcore::detail
