// Entry points of the COSMO-SkyMed geometry engine: the "CSG" converter factory is added to the
// factory registry at init and removed at teardown.
#include "acc_service_coord_conv_factory_registry.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_coordconv_cosmo_csg.h"

TQ_TRACE_MODULE("en_coordconv_cosmo_main");

namespace {

tq_en_coordconv_cosmo::CCSGFactory& Factory() {
  static tq_en_coordconv_cosmo::CCSGFactory factory;
  return factory;
}

}  // namespace

#define TQ_EN_COSMO_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_COSMO_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_en_coordconv_cosmo::tq_acc_plugin_init");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoordConvFactoryRegistry>();
  if (Factory().id() != tqacc::CCoordConvFactory::kINVALID_ID && registry.contains(Factory().id())) return;
  auto expAdd = registry.itemAdd(Factory());
  if (expAdd.isError()) TQ_BUG("expAdd.isError()", expAdd.error().message());
}

TQ_EN_COSMO_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_en_coordconv_cosmo::tq_acc_plugin_teardown");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoordConvFactoryRegistry>();
  if (Factory().id() == tqacc::CCoordConvFactory::kINVALID_ID || !registry.contains(Factory().id())) return;
  auto expRemove = registry.itemRemove(Factory().id());
  if (expRemove.isError()) ___ct.logE(nullptr, "%s E=%s", "ccfr.itemRemove(factory.id())", expRemove.error().message());
}
