// Entry points of the HDF5 plug-in: the three factories and the file types it registers with
// the hierarchical-data framework, and the recognition test the factories share.
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_h5_common.h"
#include "io_h5_factories.h"

TQ_TRACE_MODULE("io_h5_main");

#define TQIOH5_EXPORT extern "C" __attribute__((visibility("default")))

namespace tqioh5 {

CHDIFactoryHDF5* gpFacInspector = nullptr;
CHDNCFactoryHDF5* gpFacNodeConv = nullptr;
CHDWFactoryHDF5* gpFacWriter = nullptr;

std::vector<std::string> ExtensionWords() { return {kExtensions.begin(), kExtensions.end()}; }

std::vector<std::string> DottedExtensions() {
  std::vector<std::string> out;
  for (const char* word : kExtensions) out.push_back(std::string(".") + word);
  return out;
}

bool AcceptsPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  for (const char* word : kExtensions)
    if (extension == word) return true;
  return false;
}

namespace {

bool RegistriesPresent() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  return manager.exists(tqacc::CCSHDInspectorFactoryRegistry::Type()) &&
         manager.exists(tqacc::CCSHDWriterFactoryRegistry::Type()) &&
         manager.exists(tqacc::CCSHDNodeConverterFactoryRegistry::Type());
}

template <typename TRegistry, typename TFactory>
void AddFactory(const tqcore::CCoreTrace& ___ct, TRegistry& registry, TFactory* pFactory, const char* text) {
  if (nullptr == pFactory) return;
  auto exp = registry.itemAdd(*pFactory);
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", text, exp.error().message());
}

// Removal is attempted, the factory deleted and the global cleared whatever the answer.
template <typename TRegistry, typename TFactory>
void RemoveFactory(const tqcore::CCoreTrace& ___ct, TRegistry& registry, TFactory*& pFactory, const char* text) {
  if (nullptr == pFactory) return;
  auto exp = registry.itemRemove(pFactory->id());
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", text, exp.error().message());
  delete pFactory;
  pFactory = nullptr;
}

}  // namespace
}  // namespace tqioh5

TQIOH5_EXPORT void tq_acc_plugin_init() {
  using namespace tqioh5;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  if (!RegistriesPresent()) {
    ___ct.logC(nullptr, "Could not load: missing registries !");
    return;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& reg_HDI = manager.service<tqacc::CCSHDInspectorFactoryRegistry>();
  auto& reg_HDW = manager.service<tqacc::CCSHDWriterFactoryRegistry>();
  auto& reg_HDN = manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>();
  gpFacInspector = new (std::nothrow) CHDIFactoryHDF5();
  gpFacNodeConv = new (std::nothrow) CHDNCFactoryHDF5();
  gpFacWriter = new (std::nothrow) CHDWFactoryHDF5();
  AddFactory(___ct, reg_HDI, gpFacInspector, "reg_HDI.itemAdd(*gpFacInspector)");
  AddFactory(___ct, reg_HDN, gpFacNodeConv, "reg_HDN.itemAdd(*gpFacNodeConv)");
  AddFactory(___ct, reg_HDW, gpFacWriter, "reg_HDW.itemAdd(*gpFacWriter)");
  tqacc::CHDLoaderRef::RegisterFileTypes(ExtensionWords());
}

TQIOH5_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqioh5;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  if (!RegistriesPresent()) {
    ___ct.logC(nullptr, "Could not teardown: missing registries !");
    return;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  RemoveFactory(___ct, manager.service<tqacc::CCSHDInspectorFactoryRegistry>(), gpFacInspector,
                "reg_HDI.itemRemove(gpFacInspector->id())");
  RemoveFactory(___ct, manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>(), gpFacNodeConv,
                "reg_HDN.itemRemove(gpFacNodeConv->id())");
  RemoveFactory(___ct, manager.service<tqacc::CCSHDWriterFactoryRegistry>(), gpFacWriter,
                "reg_HDW.itemRemove(gpFacWriter->id())");
  tqacc::CHDLoaderRef::UnregisterFileTypes(ExtensionWords());
}
