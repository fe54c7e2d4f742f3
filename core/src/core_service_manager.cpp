#include "core_service_manager.h"

#include <cstring>
#include <map>
#include <mutex>

#include "core_logger.h"
#include "core_named_thread.h"
#include "core_os.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_manager");

namespace tqcore {

namespace {
std::thread::id gMainThreadId;
bool gInitialized = false;
}  // namespace

struct CCoreServiceManager::Impl {
  mutable std::mutex lock;
  std::map<std::string, CCoreService*> services;
  CCSOperatingSystem os;
  CCSLogger logger;
};

CCoreServiceManager::CCoreServiceManager() : m_pImpl(new Impl) {}

CCoreServiceManager& CCoreServiceManager::GetInstance() {
  static CCoreServiceManager* manager = [] {
    auto* m = new CCoreServiceManager();
    gMainThreadId = std::this_thread::get_id();
    gInitialized = true;
    m->registerService(&m->m_pImpl->os);
    m->registerService(&m->m_pImpl->logger);
    return m;
  }();
  // The first caller is the main thread; it is listed among the named threads as "Main".
  static const CCoreTrace mainScope("tqcore::CCoreServiceManager::GetInstance", ___cm, 1);
  static const CCoreNamedThread mainThread(&mainScope, "Main", CCoreNamedThread::kTYPE_SYSTEM);
  return *manager;
}

std::thread::id CCoreServiceManager::GetMainThreadID() {
  TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::GetMainThreadID");
  if (!gInitialized) TQ_BUG("CoreServiceManager NOT initialized", "CoreServiceManager not yet initialized !");
  return gMainThreadId;
}

bool CCoreServiceManager::IsThisThreadTheMainThread() const {
  return gInitialized && std::this_thread::get_id() == gMainThreadId;
}

void CCoreServiceManager::registerService(CCoreService* service) {
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  m_pImpl->services[service->type()] = service;
}

void CCoreServiceManager::unregisterService(CCoreService* service) {
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->services.find(service->type());
  if (it != m_pImpl->services.end() && it->second == service) m_pImpl->services.erase(it);
}

CCoreService* CCoreServiceManager::find(const std::string& typeName) const {
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->services.find(typeName);
  return it == m_pImpl->services.end() ? nullptr : it->second;
}

namespace detail {
void ScheduleHaltOnMainThread() {
  // The main-thread scheduler does not exist yet: the reporting thread halts alone.
}
}  // namespace detail

}  // namespace tqcore
