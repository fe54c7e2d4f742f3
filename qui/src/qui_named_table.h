#pragma once
// What the feature registry and the provider registry share: entries filed under a name that
// the entry gives at registration, ordered by QString comparison (UTF-16 code units,
// case-sensitive), never owned. Each registry's operation opens its own trace scope and passes
// it in, so errors and reports name the registry's operation.
#include <QString>
#include <functional>
#include <map>
#include <new>

#include "core_abort.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_service.h"
#include "core_trace.h"

namespace tqqui::detail {

template <typename Entry>
struct CNamedTable {
  std::map<QString, Entry*> entries;

  tqcore::CExpected<bool> add(const QString& name, Entry& entry, const tqcore::CCoreTrace& ___ct) {
    if (entries.count(name) != 0) return TQ_ERROR("Already registered");
    entries[name] = &entry;
    return true;
  }

  tqcore::CExpected<bool> remove(const QString& name, const tqcore::CCoreTrace& ___ct) {
    if (entries.erase(name) == 0) return TQ_ERROR("Not registered");
    return true;
  }

  Entry* find(const QString& name) const {
    const auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
  }

  // On a snapshot: a callee may register or remove entries while it is called.
  void enumerate(const std::function<void(Entry&)>& fn, const tqcore::CCoreTrace& ___ct) const {
    if (!fn) return;
    const auto snapshot = entries;
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
      if (nullptr == it->second) {
        TQ_BUG("nullptr == it->second", "Impossible");
        continue;
      }
      fn(*it->second);
    }
  }
};

}  // namespace tqqui::detail

// The members both registries define alike: construction, destruction, count and enumerate.
#define TQQUI_NAMED_REGISTRY_COMMON(Class, Entry)                                 \
  struct Class::Impl : detail::CNamedTable<Entry> {};                             \
  Class::Class() : m_pImpl(new (std::nothrow) Impl) {                             \
    TQ_TRACE_SCOPE("tqqui::" #Class "::" #Class);                                 \
    TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");                     \
  }                                                                               \
  Class::~Class() { delete m_pImpl; }                                             \
  uint64_t Class::count() const {                                                 \
    TQ_TRACE_SCOPE("tqqui::" #Class "::count");                                   \
    TQ_SERVICE_NEED_IMPL(0);                                                      \
    return m_pImpl->entries.size();                                               \
  }                                                                               \
  void Class::enumerate(const std::function<void(Entry&)>& fn) {                  \
    TQ_TRACE_SCOPE("tqqui::" #Class "::enumerate");                               \
    TQ_SERVICE_NEED_IMPL();                                                       \
    m_pImpl->enumerate(fn, ___ct);                                                \
  }
