#pragma once
// The steps that the handles of the three hierarchical-data plug-in families (inspectors, node
// converters, writers) share: creation through the family's factory registry and the members of
// the owning handle CHDObjectRef (instantiated once in each family's handle source).
#include "acc_hd_object_ref.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace tqacc::detail {

// The object that the earliest accepting factory makes for the path, or null after logging
// "<callText> E=<error>" in the caller's scope.
template <typename TRegistry, typename TObject>
TObject* CreateThroughRegistry(const tqcore::CCoreTrace& ___ct, const char* callText, const char* pStrFSPath,
                               const char* pStrDataType, const tqcore::CProperties& pro) {
  TRegistry& registry = tqcore::CCoreServiceManager::GetInstance().service<TRegistry>();
  tqcore::CExpected<TObject*> exp = registry.createFor(pStrFSPath, pStrDataType, pro);
  if (exp.isError()) {
    ___ct.logE(nullptr, "%s E=%s", callText, exp.error().message());
    return nullptr;
  }
  return exp.get();
}

}  // namespace tqacc::detail

namespace tqacc {

template <typename TObject, typename TRegistry>
CHDObjectRef<TObject, TRegistry>& CHDObjectRef<TObject, TRegistry>::operator=(CHDObjectRef&& oth) noexcept {
  if (this == &oth) return *this;
  release();
  m_pObject = oth.m_pObject;
  oth.m_pObject = nullptr;
  return *this;
}

template <typename TObject, typename TRegistry>
CHDObjectRef<TObject, TRegistry>::~CHDObjectRef() {
  release();
}

template <typename TObject, typename TRegistry>
void CHDObjectRef<TObject, TRegistry>::release() {
  if (nullptr == m_pObject) return;
  TObject* p = m_pObject;
  m_pObject = nullptr;
  tqcore::CCoreServiceManager::GetInstance().service<TRegistry>().destroy(p);
}

}  // namespace tqacc

#include <functional>
#include <future>
#include <string>

#include "core_property_io.h"

namespace tqacc::detail {

// Sets a text property of an image's (or stack's) collection; a failure only loses the label.
template <typename TImage>
void SetTextProperty(TImage& image, const char* key, const std::string& value) {
  auto exp = tqcore::PSet<std::string>(image.properties(), key, value);
  if (exp.isError()) (void)exp.error();
}

// Runs a task on the library's bounded pool of hierarchical-data workers (conversions and
// writes; started on first use, joined at exit) and gives its result through the future.
std::future<bool> RunOnHDPool(std::function<bool()> task);

}  // namespace tqacc::detail
