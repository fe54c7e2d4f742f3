#pragma once
// Members of tqacc::CHDFactoryRegistry, included by the source of each registry after its
// trace module record. TQACC_HD_FACTORY_REGISTRY defines one registry: its traits (type name,
// the "no factory accepts" message, its trace module), its constructor and destructor, and
// the instance of the family template.
#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "acc_impl_check.h"
#include "acc_service_hd_registry_factory.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_registry_inlines.h"
#include "core_trace.h"

namespace tqacc {

// Given by each registry's source.
template <typename TFactory>
struct SHDFactoryRegistryTraits;

namespace detail {
// "<registry type>::<member>", the scope name of a member (kept out of line: g++ 12 sees a
// false bounds fault in the inlined concatenation of constant texts).
[[gnu::noinline]] inline std::string HDRegistryScope(const char* type, const char* member) {
  std::string out(type);
  out.append("::").append(member);
  return out;
}
}  // namespace detail

// The calling registry's trace module and a scope named after the registry's class.
#define TQACC_HD_REGISTRY_SCOPE(member)                                                         \
  ::tqcore::CCoreTraceModule& ___cm = SHDFactoryRegistryTraits<TFactory>::Module();              \
  static const std::string ___fn = detail::HDRegistryScope(SHDFactoryRegistryTraits<TFactory>::Type(), member); \
  ::tqcore::CCoreTrace ___ct(___fn.c_str(), ___cm)
#define TQACC_HD_REGISTRY_NEEDS_IMPL(...) TQACC_NEEDS_IMPL_MSG("Pointer to implementation is NULL", __VA_ARGS__)

template <typename TFactory, typename TObject>
struct CHDFactoryRegistry<TFactory, TObject>::Impl {
  uint32_t m_idLast = 0;
  tqcore::CRegistry<TFactory> m_items;
  // Ids in the order of addition (ascending): the hash map's order is not that order.
  std::vector<uint32_t> m_order;
};

template <typename TFactory, typename TObject>
CHDFactoryRegistry<TFactory, TObject>::CHDFactoryRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQACC_HD_REGISTRY_SCOPE(SHDFactoryRegistryTraits<TFactory>::Type() + sizeof("tqacc::") - 1);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

// Factories still registered belong to their plug-ins and are left alone.
template <typename TFactory, typename TObject>
CHDFactoryRegistry<TFactory, TObject>::~CHDFactoryRegistry() {
  delete m_pImpl;
}

template <typename TFactory, typename TObject>
tqcore::CExpected<bool> CHDFactoryRegistry<TFactory, TObject>::itemAdd(TFactory& factory) {
  TQACC_HD_REGISTRY_SCOPE("itemAdd");
  TQACC_HD_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  // The next id would wrap to 0, the invalid id.
  if (m_pImpl->m_idLast == std::numeric_limits<uint32_t>::max()) return TQ_ERROR("No more ids");
  factory.setID(++m_pImpl->m_idLast);
  auto exp = m_pImpl->m_items.itemAdd(&factory);
  if (exp.isError()) return exp.error();
  m_pImpl->m_order.push_back(factory.id());
  return true;
}

template <typename TFactory, typename TObject>
tqcore::CExpected<bool> CHDFactoryRegistry<TFactory, TObject>::itemRemove(const uint32_t& id) {
  TQACC_HD_REGISTRY_SCOPE("itemRemove");
  TQACC_HD_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  auto exp = m_pImpl->m_items.itemRemove(id);
  if (exp.isError()) return exp.error();
  auto& order = m_pImpl->m_order;
  const auto it = std::lower_bound(order.begin(), order.end(), id);
  if (it != order.end() && *it == id) order.erase(it);
  return true;
}

template <typename TFactory, typename TObject>
bool CHDFactoryRegistry<TFactory, TObject>::contains(const uint32_t& id) const {
  TQACC_HD_REGISTRY_SCOPE("contains");
  TQACC_HD_REGISTRY_NEEDS_IMPL(false);
  return m_pImpl->m_items.contains(id);
}

template <typename TFactory, typename TObject>
uint64_t CHDFactoryRegistry<TFactory, TObject>::count() const {
  TQACC_HD_REGISTRY_SCOPE("count");
  TQACC_HD_REGISTRY_NEEDS_IMPL(0);
  return m_pImpl->m_items.count();
}

template <typename TFactory, typename TObject>
TFactory* CHDFactoryRegistry<TFactory, TObject>::item(const uint32_t& id) {
  TQACC_HD_REGISTRY_SCOPE("item");
  TQACC_HD_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_items.item(id);
}

template <typename TFactory, typename TObject>
const TFactory* CHDFactoryRegistry<TFactory, TObject>::item(const uint32_t& id) const {
  TQACC_HD_REGISTRY_SCOPE("item");
  TQACC_HD_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_items.item(id);
}

template <typename TFactory, typename TObject>
bool CHDFactoryRegistry<TFactory, TObject>::enumerate(const std::function<bool(const uint32_t&)>& callback) const {
  TQACC_HD_REGISTRY_SCOPE("enumerate");
  TQACC_HD_REGISTRY_NEEDS_IMPL(false);
  if (!callback) return true;
  // By index: a callback that removes a factory shortens the list but never leaves the walk
  // on a dropped element.
  const auto& order = m_pImpl->m_order;
  for (size_t k = 0; k < order.size(); ++k)
    if (!callback(order[k])) return false;
  return true;
}

template <typename TFactory, typename TObject>
tqcore::CExpected<TObject*> CHDFactoryRegistry<TFactory, TObject>::createFor(const char* pStrFSPath,
                                                                            const char* pStrDataType,
                                                                            const tqcore::CProperties& pro) {
  TQACC_HD_REGISTRY_SCOPE("createFor");
  if (nullptr == pStrFSPath) return TQ_ERROR("Path is NULL");
  tqcore::CProperties copy(pro);
  auto expName = tqcore::PSet<std::string>(copy, "filename", pStrFSPath);
  if (expName.isError()) return expName.error();
  auto expType = tqcore::PSet<std::string>(copy, "filename-type", pStrDataType == nullptr ? "" : pStrDataType);
  if (expType.isError()) return expType.error();
  const std::string path(pStrFSPath);
  TFactory* pChosen = nullptr;
  (void)enumerate([&](const uint32_t& id) {
    TFactory* pFactory = item(id);
    if (pFactory != nullptr && pFactory->accepts(path)) pChosen = pFactory;
    return pChosen == nullptr;
  });
  if (nullptr == pChosen) return TQ_ERROR(SHDFactoryRegistryTraits<TFactory>::kUNSUPPORTED);
  TObject* pObject = pChosen->create(copy);
  if (nullptr == pObject) return TQ_ERROR("Could not create");
  return pObject;
}

template <typename TFactory, typename TObject>
void CHDFactoryRegistry<TFactory, TObject>::destroy(TObject* pObject) {
  TQACC_HD_REGISTRY_SCOPE("destroy");
  if (nullptr == pObject) {
    TQ_BUG("nullptr == pObject", "Pointer to object is NULL");
    return;
  }
  if (nullptr == pObject->factory()) {
    TQ_BUG("nullptr == pObject->factory()", "NULL factory pointer");
    return;
  }
  pObject->factory()->destroy(pObject);
}

}  // namespace tqacc

// One registry of the family, in its own source (after its TQ_TRACE_MODULE).
#define TQACC_HD_FACTORY_REGISTRY(Registry, Factory, Object, unsupported)            \
  namespace tqacc {                                                                 \
  template <>                                                                       \
  struct SHDFactoryRegistryTraits<Factory> {                                        \
    static const char* Type() { return Registry::Type(); }                          \
    static constexpr const char* kUNSUPPORTED = unsupported;                        \
    static ::tqcore::CCoreTraceModule& Module() { return ___cm; }                   \
  };                                                                                \
  template class CHDFactoryRegistry<Factory, Object>;                               \
  Registry::Registry() = default;                                                   \
  Registry::~Registry() = default;                                                  \
  }
