#include "core_service_manager.h"

#include <atomic>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_named_thread.h"
#include "core_service_os.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_serdes_properties.h"
#include "core_service_temporary_file_remover.h"
#include "core_service_terminal.h"
#include "core_service_language_interop.h"
#include "core_service_logger.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_manager");

namespace tqcore {

namespace {

constexpr uint32_t kInitialised = 0xFEEDBEEF;
std::atomic<uint32_t> gMarker{0};
std::thread::id gMainThreadId;
std::atomic<uint32_t> gMainTid{0};
// Cleared when the manager is destroyed at exit, so that services outliving it end quietly.
std::atomic<bool> gManagerAlive{false};

// The core's built-in services, created right after the manager in this order and
// destroyed in the reverse order at exit, before the manager.
struct SBuiltIns {
  CCSGlobals globals;
  CCSOperatingSystem os;
  CCSSerDesProperties serdes;
  CCSLogger logger;
  CCSCoreLink corelink;
  CCSCoreLinkManager corelinkManager;
  CCSTerminal terminal;
  CCSConfiguration configuration;
  CCSTemporaryFileRemover remover;
  CCSMainThreadTaskScheduler scheduler;
  CCSLanguageInterop interop;
};

}  // namespace

struct CCoreServiceManager::Impl {
  // Registration belongs to start-up and shutdown, lookups come from any thread; the lock
  // keeps a late registration from corrupting a concurrent lookup.
  mutable std::shared_mutex lock;
  std::unordered_map<std::string, CCoreService*> services;
};

CCoreService::~CCoreService() {
  if (!gManagerAlive.load()) return;
  CCoreServiceManager& manager = CCoreServiceManager::GetInstance();
  if (manager.exists("NIL-SERVICE")) {
    auto result = manager.unregisterService("NIL-SERVICE");
    if (result.isError()) (void)result.error();
  }
}

CCoreServiceManager::CCoreServiceManager() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::CCoreServiceManager");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  gManagerAlive.store(true);
}

CCoreServiceManager::~CCoreServiceManager() {
  gManagerAlive.store(false);
  delete m_pImpl;
  m_pImpl = nullptr;
}

CCoreServiceManager& CCoreServiceManager::GetInstance() {
  static CCoreServiceManager manager;
  static SBuiltIns builtIns;
  static const bool registered = [] {
    if (gMarker.load() != kInitialised) {
      gMarker.store(kInitialised);
      gMainThreadId = std::this_thread::get_id();
      gMainTid.store(CCSOperatingSystem::GetCurrentThreadId());
      // Registration has its own order, apart from the creation order above.
      CCoreService* order[] = {&builtIns.remover,  &builtIns.globals,   &builtIns.configuration,
                               &builtIns.os,       &builtIns.serdes,    &builtIns.terminal,
                               &builtIns.scheduler, &builtIns.interop,  &builtIns.logger,
                               &builtIns.corelink, &builtIns.corelinkManager};
      for (CCoreService* service : order) {
        // A failed registration of a built-in service is not handled: it ends the process.
        CExpected<bool> result = manager.registerService(*service);
      }
    }
    return true;
  }();
  (void)registered;
  // The first caller is the main thread; it is listed among the named threads as "Main".
  static const CCoreTrace mainScope("tqcore::CCoreServiceManager::GetInstance", ___cm, 1);
  static const CCoreNamedThread mainThread(&mainScope, "Main", CCoreNamedThread::kTYPE_SYSTEM);
  // Flow tracking starts on first use here, so there is no tracking thread to wait for.
  return manager;
}

CExpected<bool> CCoreServiceManager::registerService(CCoreService& service) {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::registerService");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  const char* key = service.type();
  std::unique_lock<std::shared_mutex> guard(m_pImpl->lock);
  if (m_pImpl->services.count(key) != 0) {
    thread_local char message[64];
    return TQ_ERROR(TqF(message, sizeof(message), "A service of type \"%s\" already registered", key));
  }
  m_pImpl->services.emplace(key, &service);
  return true;
}

CExpected<bool> CCoreServiceManager::unregisterService(const char* type) {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::unregisterService");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  std::unique_lock<std::shared_mutex> guard(m_pImpl->lock);
  auto it = type ? m_pImpl->services.find(type) : m_pImpl->services.end();
  if (it == m_pImpl->services.end()) {
    thread_local char message[64];
    return TQ_ERROR(TqF(message, sizeof(message), "A service of type \"%s\" not found", type ? type : ""));
  }
  m_pImpl->services.erase(it);
  return true;
}

bool CCoreServiceManager::exists(const char* type) const {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::exists");
  TQ_SERVICE_NEED_IMPL(false);
  if (type == nullptr) return false;
  std::shared_lock<std::shared_mutex> guard(m_pImpl->lock);
  return m_pImpl->services.count(type) != 0;
}

void CCoreServiceManager::enumerateServices(const std::function<void(CCoreService&)>& visitor) const {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::enumerateServices");
  TQ_SERVICE_NEED_IMPL();
  if (!visitor) return;
  std::shared_lock<std::shared_mutex> guard(m_pImpl->lock);
  for (auto& entry : m_pImpl->services) visitor(*entry.second);
}

CCoreService* CCoreServiceManager::serviceByType(const char* type) const {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::serviceByType");
  TQ_SERVICE_NEED_IMPL(nullptr);
  if (type == nullptr) return nullptr;
  std::shared_lock<std::shared_mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->services.find(type);
  if (it == m_pImpl->services.end()) return nullptr;
  CCoreService* pRet = it->second;
  TQ_BUG_IF(nullptr == pRet, "Existing service cannot be NULL");
  return pRet;
}

std::thread::id CCoreServiceManager::GetMainThreadID() {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::GetMainThreadID");
  if (gMarker.load() != kInitialised) {
    TQ_BUG("CoreServiceManager NOT initialized", "CoreServiceManager not yet initialized !");
    return std::thread::id();
  }
  return gMainThreadId;
}

uint64_t CCoreServiceManager::GetMainThreadIDAsNumber() {
  return CCSOperatingSystem::ThreadIdAsNumber(gMainTid.load());
}

bool IsThisThreadTheMainThread() {
  return gMarker.load() == kInitialised &&
         CCSOperatingSystem::GetCurrentThreadIdAsNumber() == CCoreServiceManager::GetMainThreadIDAsNumber();
}

}  // namespace tqcore
