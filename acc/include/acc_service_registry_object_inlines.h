#pragma once
// Member definitions of tqacc::CCSObjectRegistry, included only by the source file of each
// member, which instantiates it once with TQACC_OBJECT_REGISTRY_INSTANCE.
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "acc_service_registry_object.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_registry_inlines.h"
#include "core_registry_movable.h"

// The library's one instance of the member Name (its traits come from its header).
#define TQACC_OBJECT_REGISTRY_INSTANCE(Name) template class ::tqacc::CCSObjectRegistry<Name##Traits>

namespace tqacc::detail {
// Out of line on purpose: inlined into every scope, g++ 12 reports false -Warray-bounds on
// the concatenation.
[[gnu::noinline]] inline std::string RegistryScopeName(const char* type, const char* member) {
  std::string text(type);
  text += "::";
  text += member;
  return text;
}
}  // namespace tqacc::detail

// Opens the scope "<type string>::member" in the member's trace module.
#define TQACC_OBJECT_REGISTRY_SCOPE(member)                                                   \
  static const std::string ___fnText = ::tqacc::detail::RegistryScopeName(Traits::kType, member); \
  ::tqcore::CCoreTrace ___ct(___fnText.c_str(), TraceModule())

#define TQACC_OBJECT_REGISTRY_IMPL(...)                                      \
  do {                                                                       \
    if (nullptr == m_pImpl) {                                                \
      TQ_BUG("nullptr == m_pImpl", "Pointer to implementation is NULL");     \
      return __VA_ARGS__;                                                    \
    }                                                                        \
  } while (0)

namespace tqacc {

namespace detail {
// The lock of members without one.
struct SNoRegistryLock {
  void lock() {}
  void unlock() {}
};
}  // namespace detail

template <typename Traits>
struct CCSObjectRegistry<Traits>::Impl {
  using Store = std::conditional_t<kPointer, tqcore::CRegistry<T>, tqcore::CRegistryMovable<T>>;
  using Lock = std::conditional_t<(kTraits & kREG_LOCKED) != 0, std::mutex, detail::SNoRegistryLock>;

  Id m_idNext = 0;
  Store m_reg;
  std::unordered_map<std::string, Id> m_index;
  mutable Lock m_mutex;
};

template <typename Traits>
tqcore::CCoreTraceModule& CCSObjectRegistry<Traits>::TraceModule() {
  static tqcore::CCoreTraceModule s_module(Traits::kModule, nullptr);
  return s_module;
}

template <typename Traits>
CCSObjectRegistry<Traits>::CCSObjectRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQACC_OBJECT_REGISTRY_SCOPE("CCSObjectRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

// The index goes first, then the store (a value store destroys the items it still holds).
template <typename Traits>
CCSObjectRegistry<Traits>::~CCSObjectRegistry() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::itemAdd(T& item) -> tqcore::CExpected<AddResult> {
  TQACC_OBJECT_REGISTRY_SCOPE("itemAdd");
  TQACC_OBJECT_REGISTRY_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  Id id = item.id();
  if constexpr ((kTraits & kREG_OWN_KEYS) == 0) {
    // The next id would wrap to 0, the invalid id.
    if (m_pImpl->m_idNext == std::numeric_limits<Id>::max()) return TQ_ERROR("No more ids");
    id = ++m_pImpl->m_idNext;
    item.setID(id);
  }
  tqcore::CExpected<bool> stored = [&] {
    if constexpr (kPointer)
      return m_pImpl->m_reg.itemAdd(&item);
    else
      return m_pImpl->m_reg.itemAdd(item);
  }();
  if constexpr (std::is_same_v<AddResult, bool>) {
    return stored;
  } else {
    if (stored.isError()) return stored.error();
    return id;
  }
}

template <typename Traits>
tqcore::CExpected<bool> CCSObjectRegistry<Traits>::itemRemove(const Id& id) {
  TQACC_OBJECT_REGISTRY_SCOPE("itemRemove");
  TQACC_OBJECT_REGISTRY_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.itemRemove(id);
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::item(const Id& id) const -> T requires kCopy {
  TQACC_OBJECT_REGISTRY_SCOPE("item");
  TQACC_OBJECT_REGISTRY_IMPL(T());
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.item(id);
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::item(const Id& id) -> T& requires kRef {
  TQACC_OBJECT_REGISTRY_SCOPE("item");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Pointer to implementation is NULL");
    static thread_local T s_none;
    s_none = T();
    return s_none;
  }
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.itemRef(id);
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::item(const Id& id) -> T* requires kPointer {
  TQACC_OBJECT_REGISTRY_SCOPE("item");
  TQACC_OBJECT_REGISTRY_IMPL(nullptr);
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.item(id);
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::item(const Id& id) const -> const T* requires kPointer {
  TQACC_OBJECT_REGISTRY_SCOPE("item");
  TQACC_OBJECT_REGISTRY_IMPL(nullptr);
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.item(id);
}

template <typename Traits>
bool CCSObjectRegistry<Traits>::contains(const Id& id) const {
  TQACC_OBJECT_REGISTRY_SCOPE("contains");
  TQACC_OBJECT_REGISTRY_IMPL(false);
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.contains(id);
}

template <typename Traits>
uint64_t CCSObjectRegistry<Traits>::count() const {
  TQACC_OBJECT_REGISTRY_SCOPE("count");
  TQACC_OBJECT_REGISTRY_IMPL(0);
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  return m_pImpl->m_reg.count();
}

template <typename Traits>
void CCSObjectRegistry<Traits>::enumerate(std::vector<std::pair<std::string, Id>>& names) const requires kNamed {
  TQACC_OBJECT_REGISTRY_SCOPE("enumerate");
  TQACC_OBJECT_REGISTRY_IMPL();
  for (const auto& entry : m_pImpl->m_index) names.emplace_back(entry.first, entry.second);
}

template <typename Traits>
bool CCSObjectRegistry<Traits>::enumerate(const std::function<bool(const Id&)>& callback) const {
  TQACC_OBJECT_REGISTRY_SCOPE("enumerate");
  TQACC_OBJECT_REGISTRY_IMPL(false);
  return m_pImpl->m_reg.enumerate(callback);
}

template <typename Traits>
auto CCSObjectRegistry<Traits>::index(const std::string& name) const -> Id requires kNamed {
  TQACC_OBJECT_REGISTRY_SCOPE("index");
  TQACC_OBJECT_REGISTRY_IMPL(0);
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  const auto it = m_pImpl->m_index.find(name);
  return it == m_pImpl->m_index.end() ? Id(0) : it->second;
}

template <typename Traits>
tqcore::CExpected<bool> CCSObjectRegistry<Traits>::indexAdd(const std::string& name, Id id) requires kNamed {
  TQACC_OBJECT_REGISTRY_SCOPE("indexAdd");
  TQACC_OBJECT_REGISTRY_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  if (!m_pImpl->m_index.emplace(name, id).second) return TQ_ERROR("Already here");
  return true;
}

template <typename Traits>
tqcore::CExpected<bool> CCSObjectRegistry<Traits>::indexRemove(const std::string& name) requires kNamed {
  TQACC_OBJECT_REGISTRY_SCOPE("indexRemove");
  TQACC_OBJECT_REGISTRY_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  std::lock_guard<typename Impl::Lock> guard(m_pImpl->m_mutex);
  if (m_pImpl->m_index.erase(name) == 0) return TQ_ERROR("Not found");
  return true;
}

template <typename Traits>
void CCSObjectRegistry<Traits>::clear() requires kClear {
  TQACC_OBJECT_REGISTRY_SCOPE("clear");
  TQACC_OBJECT_REGISTRY_IMPL();
  std::vector<Id> ids;
  (void)m_pImpl->m_reg.enumerate([&ids](const Id& id) {
    ids.push_back(id);
    return true;
  });
  for (const Id& id : ids) {
    auto removed = m_pImpl->m_reg.itemRemove(id);
    if (removed.isError()) (void)removed.error();
  }
  m_pImpl->m_index.clear();
}

}  // namespace tqacc
