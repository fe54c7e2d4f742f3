// Entry points of the EPS page writer: the file types "eps" and "EPS" and one saver operation;
// no loader and no hierarchical-data factories.
#include <string>
#include <vector>

#include "acc_image2d_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_eps.h"

TQ_TRACE_MODULE("io_eps_main");

#define TQIOEPS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const std::vector<std::string> kFileTypes = {"eps", "EPS"};

tqacc::CCSFastletRegistry* Operations() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSFastletRegistry::Type())) return nullptr;
  return &manager.service<tqacc::CCSFastletRegistry>();
}

}  // namespace

TQIOEPS_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tqacc::CImage2DSaver::RegisterFileTypes(kFileTypes);
  tqacc::CCSFastletRegistry* pRegistry = Operations();
  if (nullptr == pRegistry) return;
  auto exp = pRegistry->fastletAdd<tqacc::Image2DSaverFastlet>(
      tqacc::CImage2DSaver::ExternalSaverID("eps"),
      [](const char* path, const tqacc::CImage2D& image, const tqcore::CProperties& properties) {
        const tqcore::CProperties copy = properties;
        return tqioeps::Save(path, image, copy);
      },
      "io_eps");
  if (exp.isError()) (void)exp.error();  // a refusal by the registry is dropped
}

TQIOEPS_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CImage2DSaver::UnregisterFileTypes(kFileTypes);
  tqacc::CCSFastletRegistry* pRegistry = Operations();
  if (nullptr == pRegistry) return;
  auto exp = pRegistry->fastletRemove(tqacc::CImage2DSaver::ExternalSaverID("eps"));
  if (exp.isError()) (void)exp.error();
}
