// Entry points of the JPEG 2000 plug-in: its 14 file types, a loader and a saver operation per
// lower-case name, and its hierarchical-data factories.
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
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_j2k_common.h"
#include "io_j2k_hd.h"

TQ_TRACE_MODULE("io_j2k_main");

#define TQIOJ2K_EXPORT extern "C" __attribute__((visibility("default")))

namespace tqioj2k {

tqioj2khd::CHDInspectorFactoryJ2K* gpFacInspector = nullptr;
tqioj2khd::CHDNCFactoryJ2K* gpFacNodeConv = nullptr;

namespace {

const char* const kModule = "io_j2k";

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
  gpFacInspector = new (std::nothrow) tqioj2khd::CHDInspectorFactoryJ2K();
  gpFacNodeConv = new (std::nothrow) tqioj2khd::CHDNCFactoryJ2K();
  AddFactory<tqacc::CCSHDInspectorFactoryRegistry>(___ct, gpFacInspector, "reg_HDI.itemAdd(*gpFacInspector)");
  AddFactory<tqacc::CCSHDNodeConverterFactoryRegistry>(___ct, gpFacNodeConv, "reg_HDN.itemAdd(*gpFacNodeConv)");
  tqacc::CHDLoaderRef::RegisterFileTypes(FileTypes());
}

void RemoveHDFactories(const tqcore::CCoreTrace& ___ct) {
  if (!HDRegistriesPresent()) {
    ___ct.logC(nullptr, "Could not teardown: missing registries !");
    return;
  }
  RemoveFactory<tqacc::CCSHDInspectorFactoryRegistry>(___ct, gpFacInspector, "reg_HDI.itemRemove(gpFacInspector->id())");
  RemoveFactory<tqacc::CCSHDNodeConverterFactoryRegistry>(___ct, gpFacNodeConv, "reg_HDN.itemRemove(gpFacNodeConv->id())");
  tqacc::CHDLoaderRef::UnregisterFileTypes(FileTypes());
}

}  // namespace
}  // namespace tqioj2k

TQIOJ2K_EXPORT void tq_acc_plugin_init() {
  using namespace tqioj2k;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  ___ct.logN(nullptr, "[J2K]: OPENJPEG VERSION: %s", opj_version());
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::RegisterFileTypes(FileTypes());
  for (const std::string& word : OperationWords())
    AddOperation<tqacc::Image2DLoaderFastlet>(
        *pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word.c_str()),
        [](const char* pStrFN, const tqacc::CImage2DOptions&) { return TqJ2K_Load(pStrFN); });
  tqacc::CImage2DSaver::RegisterFileTypes(FileTypes());
  for (const std::string& word : OperationWords())
    AddOperation<tqacc::Image2DSaverFastlet>(
        *pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word.c_str()),
        [](const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& properties) {
          const tqcore::CProperties copy = properties;
          return TqJ2K_Save(pStrFN, image, copy);
        });
  AddHDFactories(___ct);
}

TQIOJ2K_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqioj2k;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::UnregisterFileTypes(FileTypes());
  for (const std::string& word : OperationWords())
    RemoveOperation(*pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word.c_str()));
  tqacc::CImage2DSaver::UnregisterFileTypes(FileTypes());
  for (const std::string& word : OperationWords())
    RemoveOperation(*pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word.c_str()));
  RemoveHDFactories(___ct);
}
