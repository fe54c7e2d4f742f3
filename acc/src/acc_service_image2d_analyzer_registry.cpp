#include "acc_service_image2d_analyzer_registry.h"

#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_registry_inlines.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_image2d_analyzer_registry");

namespace tqacc {

#define TQACC_ANALYZERS_NEED_IMPL(...) TQACC_NEEDS_IMPL_MSG("Pointer to implementation is NULL", __VA_ARGS__)

struct CCSImage2DAnalyzerRegistry::Impl {
  uint64_t m_counter = 0;
  tqcore::CRegistry<CImage2DAnalyzer> m_items;
  std::map<std::string, std::string> m_byName;
  // The analyzers handed over by pointer, by id.
  std::map<std::string, std::unique_ptr<CImage2DAnalyzer>> m_owned;
  mutable std::mutex m_mutex;
};

CCSImage2DAnalyzerRegistry::CCSImage2DAnalyzerRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::CCSImage2DAnalyzerRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSImage2DAnalyzerRegistry::~CCSImage2DAnalyzerRegistry() { delete m_pImpl; }

std::string CCSImage2DAnalyzerRegistry::IDFor(uint64_t counter) {
  char text[64];
  std::snprintf(text, sizeof text, "A-%08zu", static_cast<size_t>(counter));
  return text;
}

// Registers under both keys; the caller holds the mutex.
tqcore::CExpected<bool> CCSImage2DAnalyzerRegistry::addLocked(CImage2DAnalyzer& analyzer, const tqcore::CCoreTrace& ___ct) {
  const std::string name = analyzer.name();
  if (m_pImpl->m_byName.count(name) != 0) return TQ_ERROR("Analyzer with that name already registred");
  // The next value would wrap to 0 and hand out ids again.
  if (m_pImpl->m_counter == std::numeric_limits<uint64_t>::max()) return TQ_ERROR("No more ids");
  analyzer.setID(IDFor(++m_pImpl->m_counter));
  auto exp = m_pImpl->m_items.itemAdd(&analyzer);
  if (exp.isError()) return exp.error();
  m_pImpl->m_byName.emplace(name, analyzer.id());
  return true;
}

tqcore::CExpected<bool> CCSImage2DAnalyzerRegistry::itemAdd(CImage2DAnalyzer& analyzer) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::itemAdd");
  TQACC_ANALYZERS_NEED_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return addLocked(analyzer, ___ct);
}

tqcore::CExpected<bool> CCSImage2DAnalyzerRegistry::itemAdd(std::unique_ptr<CImage2DAnalyzer> analyzer) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::itemAdd");
  TQACC_ANALYZERS_NEED_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  if (nullptr == analyzer) return TQ_ERROR("Analyzer pointer is NULL");
  // A refused analyzer is released when the call returns, after the mutex: its handlers may
  // hold anything.
  {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    auto exp = addLocked(*analyzer, ___ct);
    if (exp.isError()) return exp.error();
    const std::string id = analyzer->id();
    m_pImpl->m_owned.emplace(id, std::move(analyzer));
    return true;
  }
}

tqcore::CExpected<bool> CCSImage2DAnalyzerRegistry::itemRemove(const std::string& id) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::itemRemove");
  TQACC_ANALYZERS_NEED_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::unique_ptr<CImage2DAnalyzer> released;  // declared before the lock, destroyed after it
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  // An unknown id is an error, not a stop: a contains() check before the call races with
  // other threads' removals.
  const CImage2DAnalyzer* pA = m_pImpl->m_items.item(id);
  if (nullptr == pA) return TQ_ERROR("Item does not exist");
  const std::string name = pA->name();
  auto exp = m_pImpl->m_items.itemRemove(id);
  if (exp.isError()) return exp.error();
  m_pImpl->m_byName.erase(name);
  // An owned analyzer is released after the mutex: its handlers may hold anything.
  const auto owned = m_pImpl->m_owned.find(id);
  if (owned != m_pImpl->m_owned.end()) {
    released = std::move(owned->second);
    m_pImpl->m_owned.erase(owned);
  }
  return true;
}

CImage2DAnalyzer* CCSImage2DAnalyzerRegistry::item(const std::string& id) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::item");
  TQACC_ANALYZERS_NEED_IMPL(nullptr);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return m_pImpl->m_items.item(id);
}

const CImage2DAnalyzer* CCSImage2DAnalyzerRegistry::item(const std::string& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::item");
  TQACC_ANALYZERS_NEED_IMPL(nullptr);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return m_pImpl->m_items.item(id);
}

CImage2DAnalyzer* CCSImage2DAnalyzerRegistry::itemByName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::itemByName");
  TQACC_ANALYZERS_NEED_IMPL(nullptr);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  const auto it = m_pImpl->m_byName.find(name);
  return it == m_pImpl->m_byName.end() ? nullptr : m_pImpl->m_items.item(it->second);
}

bool CCSImage2DAnalyzerRegistry::contains(const std::string& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::contains");
  TQACC_ANALYZERS_NEED_IMPL(false);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return m_pImpl->m_items.contains(id);
}

bool CCSImage2DAnalyzerRegistry::exists(const std::string& name) const {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::exists");
  TQACC_ANALYZERS_NEED_IMPL(false);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return m_pImpl->m_byName.count(name) != 0;
}

uint64_t CCSImage2DAnalyzerRegistry::count() const {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::count");
  TQACC_ANALYZERS_NEED_IMPL(0);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
  return m_pImpl->m_items.count();
}

bool CCSImage2DAnalyzerRegistry::enumerate(const std::function<bool(const std::string&)>& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DAnalyzerRegistry::enumerate");
  TQACC_ANALYZERS_NEED_IMPL(false);
  return m_pImpl->m_items.enumerate(callback);
}

}  // namespace tqacc
