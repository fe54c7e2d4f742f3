#include "core_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "core_abort.h"
#include "core_format.h"
#include "core_logger.h"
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
uint32_t gActivityCounter = 0;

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
  for (size_t n = 1; gpMapCTM->count(cmi.strMN) != 0; ++n)
    TqF(cmi.strMN, sizeof(cmi.strMN), "%s.%zu", name ? name : "", n);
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

CCoreTrace::CCoreTrace(const char* funName, CCoreTraceModule& module)
    : m_module(module), m_funName(funName), m_signature(0), m_threadOrdinal(0), m_flags(0) {}

CCoreTrace::CCoreTrace(const char* funName, CCoreTraceModule& module, uint32_t flags)
    : m_module(module), m_funName(funName), m_signature(0), m_threadOrdinal(0), m_flags(flags) {}

CCoreTrace::~CCoreTrace() = default;

const CCoreTrace& CCoreTrace::Empty() {
  static const CCoreTrace empty;
  return empty;
}

bool CCoreTrace::flowTracked() const { return false; }

void CCoreTrace::logV(uint8_t level, const char* format, va_list args) const {
  ++gActivityCounter;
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

uint32_t GetActivityCounter() { return gActivityCounter; }

}  // namespace tqcore
