// Entry points of the ENVI plug-in: the file types and the loader and saver operations it
// registers with the image loader and saver, and its hierarchical-data factories.
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image2d_loader.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_envi_common.h"
#include "io_envi_hd.h"

TQ_TRACE_MODULE("io_envi_main");

#define TQIOENVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace tqioenviex {

tqioenvihd::CHDInspectorFactoryENVI* gpFacInspector = nullptr;
tqioenvihd::CHDNCFactoryENVI* gpFacNodeConv = nullptr;

namespace {

// Registered as they stand (the framework compares extensions exactly); operations exist for
// the lower-case words, which the upper-case ones resolve to.
const std::vector<std::string> kFileTypes = {"bsq", "bip", "bil", "BSQ", "BIP", "BIL"};
const char* const kOperationWords[] = {"bsq", "bip", "bil"};
const char* const kModule = "io_envi";

tqacc::CCSFastletRegistry* Operations(const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSFastletRegistry::Type())) {
    TQ_BUG("!exists(tqacc::CCSFastletRegistry)", "No such service: tqacc::CCSFastletRegistry");
    return nullptr;
  }
  return &manager.service<tqacc::CCSFastletRegistry>();
}

template <typename T>
void AddOperation(tqacc::CCSFastletRegistry& registry, const std::string& name, const T& operation) {
  auto exp = registry.fastletAdd<T>(name, operation, kModule);
  if (exp.isError()) (void)exp.error();  // an existing or empty name is dropped without a message
}

void RemoveOperation(tqacc::CCSFastletRegistry& registry, const std::string& name) {
  auto exp = registry.fastletRemove(name);
  if (exp.isError()) (void)exp.error();
}

bool HDRegistriesPresent() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  return manager.exists(tqacc::CCSHDInspectorFactoryRegistry::Type()) &&
         manager.exists(tqacc::CCSHDNodeConverterFactoryRegistry::Type());
}

template <typename TRegistry, typename TFactory>
void AddFactory(const tqcore::CCoreTrace& ___ct, TFactory* pFactory, const char* text) {
  if (nullptr == pFactory) return;
  auto exp = tqcore::CCoreServiceManager::GetInstance().service<TRegistry>().itemAdd(*pFactory);
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", text, exp.error().message());
}

// Removal is attempted, the factory deleted and the global cleared whatever the answer.
template <typename TRegistry, typename TFactory>
void RemoveFactory(const tqcore::CCoreTrace& ___ct, TFactory*& pFactory, const char* text) {
  if (nullptr == pFactory) return;
  auto exp = tqcore::CCoreServiceManager::GetInstance().service<TRegistry>().itemRemove(pFactory->id());
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", text, exp.error().message());
  delete pFactory;
  pFactory = nullptr;
}

void AddHDFactories(const tqcore::CCoreTrace& ___ct) {
  if (!HDRegistriesPresent()) {
    ___ct.logC(nullptr, "Could not load: missing registries !");
    return;
  }
  gpFacInspector = new (std::nothrow) tqioenvihd::CHDInspectorFactoryENVI();
  gpFacNodeConv = new (std::nothrow) tqioenvihd::CHDNCFactoryENVI();
  AddFactory<tqacc::CCSHDInspectorFactoryRegistry>(___ct, gpFacInspector, "reg_HDI.itemAdd(*gpFacInspector)");
  AddFactory<tqacc::CCSHDNodeConverterFactoryRegistry>(___ct, gpFacNodeConv, "reg_HDN.itemAdd(*gpFacNodeConv)");
  tqacc::CHDLoaderRef::RegisterFileTypes(kFileTypes);
}

void RemoveHDFactories(const tqcore::CCoreTrace& ___ct) {
  if (!HDRegistriesPresent()) {
    ___ct.logC(nullptr, "Could not teardown: missing registries !");
    return;
  }
  RemoveFactory<tqacc::CCSHDInspectorFactoryRegistry>(___ct, gpFacInspector, "reg_HDI.itemRemove(gpFacInspector->id())");
  RemoveFactory<tqacc::CCSHDNodeConverterFactoryRegistry>(___ct, gpFacNodeConv, "reg_HDN.itemRemove(gpFacNodeConv->id())");
  tqacc::CHDLoaderRef::UnregisterFileTypes(kFileTypes);
}

// The loader operation: the empty image (after a console line) on failure; the options are
// not used.
tqacc::CImage2D LoadOperation(const char* pStrFN, const tqacc::CImage2DOptions&) {
  auto exp = TqENVI_LoadImage(pStrFN);
  if (!exp.isError()) return exp.get();
  tqcore::CConsole::GetInstance().perr("%s E=%s\n", "TqENVI_LoadImage(pStrFN, opt)", exp.error().messageOnly());
  return tqacc::CImage2D();
}

// The saver operation: always a value, false (after a console line) on failure.
tqcore::CExpected<bool> SaveOperation(const char* pStrFN, const tqacc::CImage2D& imgIn, const tqcore::CProperties& properties) {
  const tqcore::CProperties pro(properties);
  auto exp = TqENVI_SaveImage(pStrFN, imgIn, pro);
  if (!exp.isError()) return exp.get();
  tqcore::CConsole::GetInstance().perr("%s E=%s\n", "TqENVI_SaveImage(pStrFN, imgIn, pro)", exp.error().messageOnly());
  return false;
}

}  // namespace
}  // namespace tqioenviex

TQIOENVI_EXPORT void tq_acc_plugin_init() {
  using namespace tqioenviex;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::RegisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords)
    AddOperation<tqacc::Image2DLoaderFastlet>(*pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word), &LoadOperation);
  tqacc::CImage2DSaver::RegisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords)
    AddOperation<tqacc::Image2DSaverFastlet>(*pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word), &SaveOperation);
  AddHDFactories(___ct);
}

TQIOENVI_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqioenviex;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::UnregisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords) RemoveOperation(*pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word));
  tqacc::CImage2DSaver::UnregisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords) RemoveOperation(*pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word));
  RemoveHDFactories(___ct);
}
