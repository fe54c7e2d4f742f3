#pragma once
// tqacc::CCSFastletRegistry: the process's one store of fastlets, named operations that a
// plug-in adds and any module calls by name through a signature-checked lookup, without
// linking against the plug-in. fastletAdd<T> and __fastlet<T> compile into the calling module.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "acc_fastlet_abstract.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_service.h"
#include "core_trace.h"
#include "core_type_name.h"

namespace tqacc {

// The one kind of fastlet the system makes: T is a std::function of the operation's signature.
template <typename T>
class CLambdaFastlet : public CAbstractFastlet {
 public:
  CLambdaFastlet(const std::string& name, const T& callable, const std::string& module)
      : CAbstractFastlet(name, tqcore::GetTypeNameHelper<T>::GetTypeName(), module), m_callable(callable) {}
  ~CLambdaFastlet() override = default;
  void* address() override { return &m_callable; }

 private:
  T m_callable;
};

class TQACC_API CCSFastletRegistry : public tqcore::CCoreService {
 public:
  CCSFastletRegistry();
  ~CCSFastletRegistry() override;
  CCSFastletRegistry(const CCSFastletRegistry&) = delete;
  CCSFastletRegistry& operator=(const CCSFastletRegistry&) = delete;

  static const char* Type() { return "tqacc::CCSFastletRegistry"; }
  const char* type() const override { return Type(); }

  bool contains(const std::string& name) const;
  // Every name bound (checked in order, stops at the first unbound one); an empty list is true.
  bool contains(const std::vector<std::string>& names) const;
  uint64_t count() const;
  // Calls callback with (name, type text) per fastlet until it returns false.
  void enumerate(const std::function<bool(const std::pair<std::string, std::string>&)>& callback) const;
  tqcore::CExpected<bool> fastletRemove(const std::string& name);
  std::string moduleForFastlet(const std::string& name) const;
  std::string typeForFastlet(const std::string& name) const;

  template <typename T>
  tqcore::CExpected<bool> fastletAdd(const std::string& name, const T& callable, const std::string& module);
  // A copy of the callable bound to name; an unbound name or another signature is a bug report.
  template <typename T>
  T __fastlet(const std::string& name, const tqcore::CCoreTrace& caller) const;

 protected:
  bool contains(const uint32_t& id) const;
  bool enumerate(const std::function<bool(const uint32_t&)>& callback) const;
  const CAbstractFastlet* item(const uint32_t& id) const;
  CAbstractFastlet* item(const uint32_t& id);
  tqcore::CExpected<bool> itemAdd(CAbstractFastlet* pF);
  CAbstractFastlet* itemByName(const std::string& name, const std::string& requester) const;
  tqcore::CExpected<bool> itemRemove(const uint32_t& id);
  tqcore::CExpected<bool> removeItemByName(const std::string& name);
  tqcore::CExpected<bool> storeItemByName(const std::string& name, CAbstractFastlet* pItem);

  // The traces of numeric keys 1023 (additions) and 1022 (lookups), written to the console's
  // error stream through the calling thread's buffer.
  static void TraceAdd(const std::string& module, const std::string& name);
  static void TraceUse(const std::string& name, const CAbstractFastlet& fastlet, const tqcore::CCoreTrace& caller);

 private:
  struct Impl;
  Impl* m_pImpl;
};

template <typename T>
tqcore::CExpected<bool> CCSFastletRegistry::fastletAdd(const std::string& name, const T& callable,
                                                       const std::string& module) {
  TQ_TRACE_MODULE("acc_service_registry_fastlet_inlines");
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::fastletAdd");
  if (name.empty()) return TQ_ERROR("Name is empty");
  if (contains(name)) {
    char text[512];
    std::snprintf(text, sizeof text, "A fastlet with that name already here [%s]", name.c_str());
    return TQ_ERROR(text);
  }
  auto* pFastlet = new (std::nothrow) CLambdaFastlet<T>(name, callable, module);
  if (pFastlet == nullptr) return TQ_ERROR("Could not allocate memory");
  auto expAdd = itemAdd(pFastlet);
  if (expAdd.isError()) {
    delete pFastlet;
    return expAdd.error();
  }
  auto expName = storeItemByName(name, pFastlet);
  if (expName.isError()) {
    // The object must not outlive a failed addition, nor stay reachable by its id.
    auto expUndo = itemRemove(pFastlet->id());
    if (expUndo.isError()) (void)expUndo.error();
    delete pFastlet;
    return expName.error();
  }
  TraceAdd(module, name);
  return true;
}

template <typename T>
T CCSFastletRegistry::__fastlet(const std::string& name, const tqcore::CCoreTrace& caller) const {
  TQ_TRACE_MODULE("acc_service_registry_fastlet_inlines");
  TQ_TRACE_SCOPE("tqacc::CCSFastletRegistry::__fastlet");
  char text[512];
  if (!contains(name)) {
    // The caller's text is made only for the report: lookups are on hot paths.
    char context[512];
    std::snprintf(context, sizeof context, "[%s/%s]", caller.modName() ? caller.modName() : "",
                  caller.funName() ? caller.funName() : "");
    const std::string report = std::string("[") + context + "]: No fastlet with that name [" + name + "]";
    TQ_BUG("!contains(strName)", report.c_str());
    return T();
  }
  CAbstractFastlet* pFastlet = itemByName(name, caller.funName() ? caller.funName() : "");
  if (nullptr == pFastlet) {
    TQ_BUG("nullptr == pFastlet", "Impossible");
    return T();
  }
  if (nullptr == pFastlet->address()) {
    TQ_BUG("nullptr == pFastlet->address()", "Invalid fastlet");
    return T();
  }
  const char* pStrWanted = tqcore::GetTypeNameHelper<T>::GetTypeName();
  const std::string strHeld = pFastlet->type();
  if (strHeld != pStrWanted) {
    std::snprintf(text, sizeof text, "Type mismatch for fastlet [%s] [%s]!=[%s]", name.c_str(), strHeld.c_str(),
                  pStrWanted);
    TQ_BUG("pFastlet->type() != tqcore::GetTypeName<T>()", text);
    return T();
  }
  TraceUse(name, *pFastlet, caller);
  return *static_cast<const T*>(pFastlet->address());
}

}  // namespace tqacc
