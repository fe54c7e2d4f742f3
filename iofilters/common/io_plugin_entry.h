#pragma once
// The registration steps that every raster reader plug-in's entry points share: file types
// and loader/saver operations with the image loader and saver, and the single-image
// hierarchical-data factories. Included by the entry-point source of each plug-in, which
// keeps its own globals, trace scopes and extras.
#include <new>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image2d_loader.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_hd_adapter.h"

namespace tqiohd {

// What a plug-in registers: its module name, its file types (registered as they stand, since
// the framework compares extensions exactly) and the words that get an operation (the
// upper-case file types resolve to the lower-case operations).
struct SPluginTypes {
  const char* module;
  std::vector<std::string> fileTypes;
  std::vector<std::string> operationWords;
};

// The operation registry; a bug report when the service is missing.
inline tqacc::CCSFastletRegistry* Operations(const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSFastletRegistry::Type())) {
    TQ_BUG("!exists(tqacc::CCSFastletRegistry)", "No such service: tqacc::CCSFastletRegistry");
    return nullptr;
  }
  return &manager.service<tqacc::CCSFastletRegistry>();
}

// An existing or empty name is dropped without a message.
template <typename T>
void AddOperation(tqacc::CCSFastletRegistry& registry, const std::string& name, const T& operation, const char* module) {
  auto exp = registry.fastletAdd<T>(name, operation, module);
  if (exp.isError()) (void)exp.error();
}

inline void RemoveOperation(tqacc::CCSFastletRegistry& registry, const std::string& name) {
  auto exp = registry.fastletRemove(name);
  if (exp.isError()) (void)exp.error();
}

// File types and operations with the image loader, then with the image saver.
inline void AddLoaderAndSaver(tqacc::CCSFastletRegistry& registry, const SPluginTypes& types,
                              const tqacc::Image2DLoaderFastlet& loader, const tqacc::Image2DSaverFastlet& saver) {
  tqacc::CImage2DLoader::RegisterFileTypes(types.fileTypes);
  for (const std::string& word : types.operationWords)
    AddOperation(registry, tqacc::CImage2DLoader::ExternalLoaderID(word.c_str()), loader, types.module);
  tqacc::CImage2DSaver::RegisterFileTypes(types.fileTypes);
  for (const std::string& word : types.operationWords)
    AddOperation(registry, tqacc::CImage2DSaver::ExternalSaverID(word.c_str()), saver, types.module);
}

inline void RemoveLoaderAndSaver(tqacc::CCSFastletRegistry& registry, const SPluginTypes& types) {
  tqacc::CImage2DLoader::UnregisterFileTypes(types.fileTypes);
  for (const std::string& word : types.operationWords)
    RemoveOperation(registry, tqacc::CImage2DLoader::ExternalLoaderID(word.c_str()));
  tqacc::CImage2DSaver::UnregisterFileTypes(types.fileTypes);
  for (const std::string& word : types.operationWords)
    RemoveOperation(registry, tqacc::CImage2DSaver::ExternalSaverID(word.c_str()));
}

inline bool HDRegistriesPresent() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  return manager.exists(tqacc::CCSHDInspectorFactoryRegistry::Type()) &&
         manager.exists(tqacc::CCSHDNodeConverterFactoryRegistry::Type());
}

// Creates both factories into the plug-in's globals and adds them; a refusal is logged.
inline void AddHDFactories(const tqcore::CCoreTrace& ___ct, const SPluginTypes& types, CInspectorFactory*& pInspectors,
                           CNodeConverterFactory*& pConverters) {
  if (!HDRegistriesPresent()) {
    ___ct.logC(nullptr, "Could not load: missing registries !");
    return;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  pInspectors = new (std::nothrow) CInspectorFactory();
  pConverters = new (std::nothrow) CNodeConverterFactory();
  if (nullptr != pInspectors) {
    auto exp = manager.service<tqacc::CCSHDInspectorFactoryRegistry>().itemAdd(*pInspectors);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "reg_HDI.itemAdd(*gpFacInspector)", exp.error().message());
  }
  if (nullptr != pConverters) {
    auto exp = manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>().itemAdd(*pConverters);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "reg_HDN.itemAdd(*gpFacNodeConv)", exp.error().message());
  }
  tqacc::CHDLoaderRef::RegisterFileTypes(types.fileTypes);
}

// Removal is attempted, the factory deleted and the global cleared whatever the answer.
inline void RemoveHDFactories(const tqcore::CCoreTrace& ___ct, const SPluginTypes& types,
                              CInspectorFactory*& pInspectors, CNodeConverterFactory*& pConverters) {
  if (!HDRegistriesPresent()) {
    ___ct.logC(nullptr, "Could not teardown: missing registries !");
    return;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (nullptr != pInspectors) {
    auto exp = manager.service<tqacc::CCSHDInspectorFactoryRegistry>().itemRemove(pInspectors->id());
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "reg_HDI.itemRemove(gpFacInspector->id())", exp.error().message());
    delete pInspectors;
    pInspectors = nullptr;
  }
  if (nullptr != pConverters) {
    auto exp = manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>().itemRemove(pConverters->id());
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "reg_HDN.itemRemove(gpFacNodeConv->id())", exp.error().message());
    delete pConverters;
    pConverters = nullptr;
  }
  tqacc::CHDLoaderRef::UnregisterFileTypes(types.fileTypes);
}

}  // namespace tqiohd

// The two entry points of a plug-in, the only symbols it exports.
#define TQIOHD_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
