#include "acc_service_engine_loader.h"

#include <array>
#include <map>
#include <new>

#include "acc_impl_check.h"
#include "acc_service_algorithm_controller.h"
#include "acc_service_coord_conv_factory_registry.h"
#include "acc_service_coord_conv_registry.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_image2d_cache.h"
#include "acc_service_inference_manager.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_registry_image2d_handler.h"
#include "acc_service_registry_image3d.h"
#include "acc_service_registry_properties.h"
#include "acc_service_scripting_engine.h"
#include "core_console.h"
#include "core_error.h"
#include "core_service_configuration.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_engine_loader");

namespace tqacc {

namespace {

const tqcore::CCSGenericLoader::DSO kPLUGIN_DSO{"tq_acc_plugin_init", "tq_acc_plugin_teardown"};
const std::vector<std::string> kNAME_MARKERS{"tq_orvantis_cs", "tq_orvantis_en", "tq_orvantis_io"};
const char* const kDEFAULT_FOLDERS[] = {"engines", "iofilters", "services"};
constexpr const char* kCALLBACK_PREFIX = "tq_orvantis_";
// Passes of the main-thread scheduler around an unload, so that tasks a plug-in queued run
// while its code is still mapped.
constexpr int kSCHEDULER_PASSES = 10000;

// One table per process, shared by every loader: plug-ins register without knowing which
// loader loaded them.
std::map<std::string, std::function<void()>>& UnloadCallbacks() {
  static std::map<std::string, std::function<void()>> table;
  return table;
}

void PumpMainThreadScheduler() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqcore::CCSMainThreadTaskScheduler::Type())) return;
  auto& scheduler = manager.service<tqcore::CCSMainThreadTaskScheduler>();
  for (int i = 0; i < kSCHEDULER_PASSES; ++i) scheduler.monitor();
}

// The module stem of a path: the file name (after the last "/" or "\") up to its first dot.
std::string ModuleStem(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = std::string::npos == slash ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}

}  // namespace

// The services by value, declared in their construction order, so that they are destroyed in
// the reverse (the generic loader first).
struct CCSEngineLoader::Impl {
  CCSImage2DAnalyzerRegistry m_analyzers;
  CCSImage2DHandlerRegistry m_handlers;
  CCSImage2DRegistry m_images;
  CCSImage3DRegistry m_images3d;
  CCSCoreBufferRegistry m_buffers;
  CCSPropertiesRegistry m_properties;
  CCSFastletRegistry m_fastlets;
  CCSHDLoaderRegistry m_hdLoaders;
  CCSHDInspectorFactoryRegistry m_inspectorFactories;
  CCSHDNodeConverterFactoryRegistry m_nodeConverterFactories;
  CCSHDWriterFactoryRegistry m_writerFactories;
  CCSCoordConvRegistry m_coordConvs;
  CCSCoordConvFactoryRegistry m_coordConvFactories;
  CCSScriptingEngine m_scripting;
  CCSImage2DCache m_cache;
  CCSInferenceManager m_inference;
  CCSAlgorithmController m_controller;
  tqcore::CCSGenericLoader m_loader;

  // The services this loader registered itself, in registration order; only these are
  // unregistered again, so a second loader leaves the first one's services in place.
  std::vector<tqcore::CCoreService*> m_registered;

  std::vector<tqcore::CCoreService*> registrationOrder() {
    return {&m_analyzers, &m_handlers, &m_images, &m_images3d, &m_buffers, &m_properties,
            &m_fastlets, &m_hdLoaders, &m_inspectorFactories, &m_nodeConverterFactories,
            &m_writerFactories, &m_scripting, &m_controller, &m_coordConvs, &m_coordConvFactories, &m_cache,
            &m_inference};
  }
  std::vector<tqcore::CCoreService*> unregistrationOrder() {
    return {&m_analyzers, &m_handlers, &m_images, &m_images3d, &m_buffers, &m_properties,
            &m_fastlets, &m_hdLoaders, &m_inspectorFactories, &m_nodeConverterFactories,
            &m_writerFactories, &m_scripting, &m_controller, &m_coordConvFactories, &m_coordConvs, &m_cache,
            &m_inference};
  }
};

CCSEngineLoader::CCSEngineLoader() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::CCSEngineLoader");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  // A failed registration (that type is registered already, by another loader) is logged and
  // that service left out; the process goes on with the registered one.
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  for (tqcore::CCoreService* pService : m_pImpl->registrationOrder()) {
    tqcore::CExpected<bool> registered = manager.registerService(*pService);
    if (registered.isError()) {
      const tqcore::CError error = registered.error();
      ___ct.logE(nullptr, "%s E=%s", pService->type(), error.messageOnly());
      continue;
    }
    m_pImpl->m_registered.push_back(pService);
  }
}

CCSEngineLoader::~CCSEngineLoader() {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::~CCSEngineLoader");
  if (nullptr == m_pImpl) return;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  for (tqcore::CCoreService* pService : m_pImpl->unregistrationOrder()) {
    bool mine = false;
    for (const tqcore::CCoreService* pRegistered : m_pImpl->m_registered) mine = mine || pRegistered == pService;
    if (!mine) continue;
    tqcore::CExpected<bool> unregistered = manager.unregisterService(pService->type());
    if (unregistered.isError()) {
      const tqcore::CError error = unregistered.error();
      ___ct.logE(nullptr, "%s E=%s", pService->type(), error.messageOnly());
    }
  }
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSEngineLoader::RegisterUnloadCallback(const std::string& name, const std::function<void()>& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::RegisterUnloadCallback");
  auto& table = UnloadCallbacks();
  const std::string key = kCALLBACK_PREFIX + name;
  if (table.count(key)) {
    tqcore::CConsole::GetInstance().perr("[ENGINE-LOADER]: An unload-callback already found for %s.\n", name.c_str());
    return;
  }
  table.emplace(key, callback);
  tqcore::CConsole::GetInstance().perr("[ENGINE-LOADER]: For %s, registred the specified unload-callback.\n",
                                       name.c_str());
}

void CCSEngineLoader::enumerate(ModuleList& modules) const {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::enumerate");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_loader.enumerate(modules);
}

tqcore::CExpected<bool> CCSEngineLoader::isValidEngine(const std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::isValidEngine");
  TQACC_NEEDS_IMPL(false);
  return m_pImpl->m_loader.isValidModule(path, kPLUGIN_DSO);
}

tqcore::CExpected<bool> CCSEngineLoader::loadEngine(const std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::loadEngine");
  TQACC_NEEDS_IMPL(false);
  return m_pImpl->m_loader.loadModule(path, kPLUGIN_DSO);
}

tqcore::CExpected<bool> CCSEngineLoader::scanPath(const std::string& folder, const std::set<std::string>& include,
                                                  const std::set<std::string>& exclude) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::scanPath");
  TQACC_NEEDS_IMPL(false);
  return m_pImpl->m_loader.scanPath(folder, kNAME_MARKERS, kPLUGIN_DSO, include, exclude);
}

void CCSEngineLoader::scanSystemDefaultPaths(const std::set<std::string>& include,
                                             const std::set<std::string>& exclude) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::scanSystemDefaultPaths");
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  std::string root = configuration.get<std::string>("system.plugins", ".");
  for (char& c : root)
    if ('\\' == c) c = '/';
  std::vector<std::string> folders;
  for (const char* name : kDEFAULT_FOLDERS) folders.push_back(root + "/" + name);
  for (const std::string& folder : folders) {
    tqcore::CExpected<bool> scanned = scanPath(folder, include, exclude);
    if (scanned.isError()) (void)scanned.error();
  }
}

tqcore::CExpected<bool> CCSEngineLoader::unloadEngine(const std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::unloadEngine");
  TQACC_NEEDS_IMPL(false);
  auto& table = UnloadCallbacks();
  auto found = table.find(ModuleStem(path));
  if (found != table.end()) {
    // A copy: the callback may register or drop callbacks itself.
    const std::function<void()> callback = found->second;
    if (callback) callback();
    PumpMainThreadScheduler();
    table.erase(ModuleStem(path));
  }
  return m_pImpl->m_loader.unloadModule(path);
}

tqcore::CExpected<bool> CCSEngineLoader::unloadAllEngines() {
  TQ_TRACE_SCOPE("tqacc::CCSEngineLoader::unloadAllEngines");
  TQACC_NEEDS_IMPL(false);
  // The registered engine holds the keywords the plug-ins added; with a second loader that is
  // the first loader's engine.
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  CCSScriptingEngine& engine = manager.exists(CCSScriptingEngine::Type()) ? manager.service<CCSScriptingEngine>()
                                                                          : m_pImpl->m_scripting;
  engine.reset();
  engine.removeAllKeywords();
  PumpMainThreadScheduler();

  ModuleList modules;
  enumerate(modules);
  std::string failures;
  for (const auto& module : modules) {
    PumpMainThreadScheduler();
    tqcore::CExpected<bool> unloaded = unloadEngine(module.first);
    if (unloaded.isError()) {
      const tqcore::CError error = unloaded.error();
      if (!failures.empty()) failures += "\n";
      failures += module.first + "-->" + error.messageOnly();
    }
    PumpMainThreadScheduler();
  }
  if (failures.empty()) return true;
  if (failures.size() >= 8192) failures.resize(8191);
  return TQ_ERROR(failures.c_str());
}

}  // namespace tqacc
