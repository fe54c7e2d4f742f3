#include "acc_service_registry_fastlet.h"

#include <limits>
#include <unordered_map>

#include "acc_impl_check.h"
#include "core_app.h"
#include "core_console.h"
#include "core_registry_inlines.h"

TQ_TRACE_MODULE("acc_service_registry_fastlet");

namespace tqacc {

namespace {
constexpr uint64_t kKEY_TRACE_USE = 1022;
constexpr uint64_t kKEY_TRACE_ADD = 1023;
}  // namespace

#define TQACC_REGISTRY_NEEDS_IMPL(...) TQACC_NEEDS_IMPL_MSG("Pointer to implementation is NULL", __VA_ARGS__)

struct CCSFastletRegistry::Impl {
  uint32_t m_idNext = 0;
  tqcore::CRegistry<CAbstractFastlet> m_reg;
  std::unordered_map<std::string, CAbstractFastlet*> m_mapByName;
};

CCSFastletRegistry::CCSFastletRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::CCSFastletRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

// Fastlets still registered are left alone: their modules may already be gone.
CCSFastletRegistry::~CCSFastletRegistry() { delete m_pImpl; }

bool CCSFastletRegistry::contains(const std::string& name) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::contains");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  return !name.empty() && m_pImpl->m_mapByName.count(name) != 0;
}

bool CCSFastletRegistry::contains(const std::vector<std::string>& names) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::contains");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  for (const auto& name : names)
    if (!contains(name)) return false;
  return true;
}

uint64_t CCSFastletRegistry::count() const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::count");
  TQACC_REGISTRY_NEEDS_IMPL(0);
  return m_pImpl->m_reg.count();
}

void CCSFastletRegistry::enumerate(
    const std::function<bool(const std::pair<std::string, std::string>&)>& callback) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::enumerate");
  TQACC_REGISTRY_NEEDS_IMPL();
  if (!callback) return;
  (void)enumerate([&](const uint32_t& id) {
    const CAbstractFastlet* pItem = item(id);
    if (nullptr == pItem) {
      TQ_BUG("nullptr == pItem", "Impossible");
      return false;
    }
    return callback(std::make_pair(pItem->name(), pItem->type()));
  });
}

tqcore::CExpected<bool> CCSFastletRegistry::fastletRemove(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::fastletRemove");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  if (!contains(name)) return TQ_ERROR("Fastlet not found");
  CAbstractFastlet* pFastlet = itemByName(name, std::string());
  if (nullptr == pFastlet) {
    TQ_BUG("nullptr == pFastlet", "Impossible");
    return TQ_ERROR("Impossible");
  }
  auto expRemove = itemRemove(pFastlet->id());
  if (expRemove.isError()) return expRemove.error();
  if (0 == m_pImpl->m_mapByName.count(name)) {
    TQ_BUG("0 == m_pImpl->m_mapByName.count(strName)", "Impossible");
    return TQ_ERROR("Impossible");
  }
  m_pImpl->m_mapByName.erase(name);
  delete pFastlet;
  return true;
}

std::string CCSFastletRegistry::moduleForFastlet(const std::string& name) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::moduleForFastlet");
  TQACC_REGISTRY_NEEDS_IMPL(std::string());
  const CAbstractFastlet* pFastlet = itemByName(name, std::string());
  return pFastlet == nullptr ? std::string() : pFastlet->module();
}

std::string CCSFastletRegistry::typeForFastlet(const std::string& name) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::typeForFastlet");
  TQACC_REGISTRY_NEEDS_IMPL(std::string());
  const CAbstractFastlet* pFastlet = itemByName(name, std::string());
  return pFastlet == nullptr ? std::string() : pFastlet->type();
}

bool CCSFastletRegistry::contains(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::contains");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  return m_pImpl->m_reg.contains(id);
}

bool CCSFastletRegistry::enumerate(const std::function<bool(const uint32_t&)>& callback) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::enumerate");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  return m_pImpl->m_reg.enumerate(callback);
}

const CAbstractFastlet* CCSFastletRegistry::item(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::item");
  TQACC_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_reg.item(id);
}

CAbstractFastlet* CCSFastletRegistry::item(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::item");
  TQACC_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_reg.item(id);
}

tqcore::CExpected<bool> CCSFastletRegistry::itemAdd(CAbstractFastlet* pF) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::itemAdd");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  if (nullptr == pF) {
    TQ_BUG("nullptr == pF", "Pointer to item cannot be NULL");
    return TQ_ERROR("Pointer to item cannot be NULL");
  }
  // The next id would wrap to 0, the invalid id.
  if (m_pImpl->m_idNext == std::numeric_limits<uint32_t>::max()) return TQ_ERROR("No more ids");
  ++m_pImpl->m_idNext;
  if (0 != m_pImpl->m_reg.contains(m_pImpl->m_idNext)) {
    TQ_BUG("0 != m_pImpl->m_reg.contains(m_pImpl->m_idNext)", "Impossible");
    return TQ_ERROR("Impossible");
  }
  pF->setID(m_pImpl->m_idNext);
  return m_pImpl->m_reg.itemAdd(pF);
}

CAbstractFastlet* CCSFastletRegistry::itemByName(const std::string& name, const std::string& requester) const {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::itemByName");
  TQACC_REGISTRY_NEEDS_IMPL(nullptr);
  (void)requester;
  if (name.empty()) return nullptr;
  const auto it = m_pImpl->m_mapByName.find(name);
  return it == m_pImpl->m_mapByName.end() ? nullptr : it->second;
}

tqcore::CExpected<bool> CCSFastletRegistry::itemRemove(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::itemRemove");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  return m_pImpl->m_reg.itemRemove(id);
}

tqcore::CExpected<bool> CCSFastletRegistry::removeItemByName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::removeItemByName");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  if (name.empty()) return TQ_ERROR("Name is empty");
  if (m_pImpl->m_mapByName.erase(name) == 0) return TQ_ERROR("Fastlet with that name not found");
  return true;
}

tqcore::CExpected<bool> CCSFastletRegistry::storeItemByName(const std::string& name, CAbstractFastlet* pItem) {
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::storeItemByName");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  if (nullptr == pItem) {
    TQ_BUG("nullptr == pItem", "Item pointer is NULL");
    return TQ_ERROR("Item pointer is NULL");
  }
  if (name.empty()) return TQ_ERROR("Name is empty");
  if (!m_pImpl->m_mapByName.emplace(name, pItem).second) return TQ_ERROR("Fastlet with that name already here");
  return true;
}

void CCSFastletRegistry::TraceAdd(const std::string& module, const std::string& name) {
  if (tqcore::CApp::GetNumericKey(kKEY_TRACE_ADD) != 1) return;
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  std::snprintf(buffer.first, buffer.second, "[%40s]: ADD FASTLET %s\n", module.c_str(), name.c_str());
  tqcore::CConsole::GetInstance().err(buffer.first);
}

void CCSFastletRegistry::TraceUse(const std::string& name, const CAbstractFastlet& fastlet,
                                  const tqcore::CCoreTrace& caller) {
  if (tqcore::CApp::GetNumericKey(kKEY_TRACE_USE) != 1) return;
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  std::snprintf(buffer.first, buffer.second, "FASTLET=%32s [%08x] PRJ=%30s USED-BY FUN=%s TAG=%s\n", name.c_str(),
                static_cast<unsigned>(fastlet.typeCode()), fastlet.module().c_str(),
                caller.funName() ? caller.funName() : "", caller.modName() ? caller.modName() : "");
  tqcore::CConsole::GetInstance().err(buffer.first);
}

}  // namespace tqacc
