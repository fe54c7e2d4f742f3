// The session-item factory manager: factories filed by type name.
#include "qui_service_session_item_factory_manager.h"

#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "qui_modules.h"
#include "qui_session_item_crde.h"

TQQUI_TRACE_MODULE(ServiceSessionItemFactoryManager);

namespace tqqui {

const char* const CCSSessionItemFactoryManager::kEV_FACTORY_ADDED = "CCSSessionItemFactoryManager::FctAdd";
const char* const CCSSessionItemFactoryManager::kEV_FACTORY_REMOVED = "CCSSessionItemFactoryManager::FctRem";

struct CCSSessionItemFactoryManager::Impl {
  // std::string orders byte by byte (as unsigned char).
  std::map<std::string, CSessionItemFactory*> m_map;
};

namespace {
void Publish(const char* sender, const char* event) {
  const tqcore::CHeapBuffer empty;
  tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>().notify(sender, event, empty);
}
}  // namespace

// Every operation that takes a type name refuses a null one.
#define TQQUI_NEED_TYPE(...)                                                      \
  do {                                                                            \
    TQ_BUG_IF(nullptr == pStrType, "Factory type cannot be NULL");                \
    if (nullptr == pStrType) return __VA_ARGS__;                                  \
  } while (0)

CCSSessionItemFactoryManager::CCSSessionItemFactoryManager() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::CCSSessionItemFactoryManager");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSSessionItemFactoryManager::~CCSSessionItemFactoryManager() { delete m_pImpl; }

void CCSSessionItemFactoryManager::registerFactoryFor(const char* pStrType, CSessionItemFactory& factory) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::registerFactoryFor");
  TQ_SERVICE_NEED_IMPL();
  TQQUI_NEED_TYPE();
  TQ_BUG_IF(0 != m_pImpl->m_map.count(pStrType), "Already registered");
  if (0 != m_pImpl->m_map.count(pStrType)) return;
  m_pImpl->m_map[pStrType] = &factory;
  Publish(Type(), kEV_FACTORY_ADDED);
}

void CCSSessionItemFactoryManager::unregisterFactoryFor(const char* pStrType) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::unregisterFactoryFor");
  TQ_SERVICE_NEED_IMPL();
  TQQUI_NEED_TYPE();
  TQ_BUG_IF(0 == m_pImpl->m_map.count(pStrType), "Not registered");
  if (0 == m_pImpl->m_map.count(pStrType)) return;
  m_pImpl->m_map.erase(pStrType);
  Publish(Type(), kEV_FACTORY_REMOVED);
}

bool CCSSessionItemFactoryManager::contains(const char* pStrType) const {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::contains");
  TQ_SERVICE_NEED_IMPL(false);
  TQQUI_NEED_TYPE(false);
  return 0 != m_pImpl->m_map.count(pStrType);
}

CSessionItemFactory& CCSSessionItemFactoryManager::factory(const char* pStrType) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::factory");
  // There is no factory to hand out after any of these reports: the call cannot continue.
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();
  }
  if (nullptr == pStrType) {
    TQ_BUG("nullptr == pStrType", "Factory type cannot be NULL");
    std::abort();
  }
  if (0 == m_pImpl->m_map.count(pStrType)) {
    TQ_BUG("0 == m_pImpl->m_map.count(pStrType)", "Not registered");
    std::abort();
  }
  return *m_pImpl->m_map[pStrType];
}

void CCSSessionItemFactoryManager::enumerateFactories(const std::function<void(CSessionItemFactory&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionItemFactoryManager::enumerateFactories");
  TQ_SERVICE_NEED_IMPL();
  if (!fn) return;
  const auto snapshot = m_pImpl->m_map;
  for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
    TQ_BUG_IF(nullptr == it->second, "Impossible");
    if (it->second != nullptr) fn(*it->second);
  }
}

}  // namespace tqqui
