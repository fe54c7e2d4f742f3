#pragma once
// The steps that the handles of the three hierarchical-data plug-in families (inspectors, node
// converters, writers) share: creation through the family's factory registry and the return of
// the object to the factory that made it.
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

// Hands a held object back to its factory through the registry; the pointer is null afterwards.
template <typename TRegistry, typename TObject>
void ReleaseThroughRegistry(TObject*& pObject) {
  if (nullptr == pObject) return;
  TObject* p = pObject;
  pObject = nullptr;
  tqcore::CCoreServiceManager::GetInstance().service<TRegistry>().destroy(p);
}

// Move assignment of an owning handle: its own object goes first.
template <typename TRegistry, typename TObject>
void MoveOwned(TObject*& pMine, TObject*& pTheirs) {
  if (&pMine == &pTheirs) return;
  ReleaseThroughRegistry<TRegistry>(pMine);
  pMine = pTheirs;
  pTheirs = nullptr;
}

}  // namespace tqacc::detail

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
