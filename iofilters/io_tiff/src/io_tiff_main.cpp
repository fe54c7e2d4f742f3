// Entry points of the TIFF plug-in: the file types and the loader and saver operations it
// registers with the image loader and saver, its hierarchical-data factories and its
// coordinate-converter factory "TIFF".
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image2d_loader.h"
#include "acc_service_coord_conv_factory_registry.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_tiff_common.h"
#include "io_tiff_coordconv.h"
#include "io_tiff_hd.h"

TQ_TRACE_MODULE("io_tiff_main");

#define TQIOTIFF_EXPORT extern "C" __attribute__((visibility("default")))

namespace tqiotiffex {

tqiotiffhd::CHDInspectorFactoryTIFF* gpFacInspector = nullptr;
tqiotiffhd::CHDNCFactoryTIFF* gpFacNodeConv = nullptr;
tqiotiffhd::CCoordConvTIFFFactory* gpFacCoordConv = nullptr;

namespace {

// Registered as they stand (the framework compares extensions exactly); operations exist for
// the lower-case words, which the upper-case ones resolve to.
const std::vector<std::string> kFileTypes = {"tif", "tiff", "TIF", "TIFF"};
const char* const kOperationWords[] = {"tif", "tiff"};
const char* const kModule = "io_tiff";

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
  gpFacInspector = new (std::nothrow) tqiotiffhd::CHDInspectorFactoryTIFF();
  gpFacNodeConv = new (std::nothrow) tqiotiffhd::CHDNCFactoryTIFF();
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

// A failed addition or removal of the converter factory is dropped without a message.
void AddCoordConvFactory() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSCoordConvFactoryRegistry::Type())) return;
  gpFacCoordConv = new (std::nothrow) tqiotiffhd::CCoordConvTIFFFactory("TIFF");
  if (nullptr == gpFacCoordConv) return;
  auto exp = manager.service<tqacc::CCSCoordConvFactoryRegistry>().itemAdd(*gpFacCoordConv);
  if (exp.isError()) (void)exp.error();
}

void RemoveCoordConvFactory() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (nullptr == gpFacCoordConv) return;
  if (manager.exists(tqacc::CCSCoordConvFactoryRegistry::Type())) {
    auto exp = manager.service<tqacc::CCSCoordConvFactoryRegistry>().itemRemove(gpFacCoordConv->id());
    if (exp.isError()) (void)exp.error();
  }
  delete gpFacCoordConv;
  gpFacCoordConv = nullptr;
}

}  // namespace
}  // namespace tqiotiffex

TQIOTIFF_EXPORT void tq_acc_plugin_init() {
  using namespace tqiotiffex;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::RegisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords)
    AddOperation<tqacc::Image2DLoaderFastlet>(
        *pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word),
        [](const char* pStrFN, const tqacc::CImage2DOptions&) { return TqTIFF_Load(pStrFN); });
  tqacc::CImage2DSaver::RegisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords)
    AddOperation<tqacc::Image2DSaverFastlet>(*pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word), &TqTIFF_Save);
  AddHDFactories(___ct);
  AddCoordConvFactory();
}

TQIOTIFF_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqiotiffex;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = Operations(___ct);
  if (nullptr == pRegistry) return;
  tqacc::CImage2DLoader::UnregisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords) RemoveOperation(*pRegistry, tqacc::CImage2DLoader::ExternalLoaderID(word));
  tqacc::CImage2DSaver::UnregisterFileTypes(kFileTypes);
  for (const char* word : kOperationWords) RemoveOperation(*pRegistry, tqacc::CImage2DSaver::ExternalSaverID(word));
  RemoveHDFactories(___ct);
  RemoveCoordConvFactory();
}
