// Entry points of the VAVERU coordinate-conversion engine: the "PRS" converter factory and the
// three angle operations.
#include <new>

#include "acc_service_coord_conv_factory_registry.h"
#include "en_coordconv_vaveru_converters.h"
#include "en_coordconv_vaveru_private.h"

TQ_TRACE_MODULE("en_coordconv_vaveru_main");

namespace {
// The plug-in's one factory (the registry keeps only a pointer to it).
tq_en_coordconv_vaveru::CCoordConvVaveruFactory* gpFacCoordConvPRS = nullptr;

bool FactoryRegistryPresent() {
  return tqcore::CCoreServiceManager::GetInstance().exists(tqacc::CCSCoordConvFactoryRegistry::Type());
}
}  // namespace

#define TQ_EN_CCV_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_CCV_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  if (!FactoryRegistryPresent()) {
    ___ct.logC(nullptr, "Could not load: missing registries !");
  } else {
    auto& ccf = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoordConvFactoryRegistry>();
    gpFacCoordConvPRS = new (std::nothrow) tq_en_coordconv_vaveru::CCoordConvVaveruFactory("PRS");
    if (nullptr != gpFacCoordConvPRS) {
      auto exp = ccf.itemAdd(*gpFacCoordConvPRS);
      if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "ccf.itemAdd(*gpFacCoordConvPRS)", exp.error().message());
    }
  }
  tq_en_coordconv_vaveru::fastlet_look_angle();
  tq_en_coordconv_vaveru::fastlet_look_view_angles();
  tq_en_coordconv_vaveru::fastlet_sun_angles();
}

TQ_EN_CCV_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  if (FactoryRegistryPresent() && nullptr != gpFacCoordConvPRS) {
    auto& ccf = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoordConvFactoryRegistry>();
    auto exp = ccf.itemRemove(gpFacCoordConvPRS->id());
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "ccf.itemRemove(gpFacCoordConvPRS->id())", exp.error().message());
    delete gpFacCoordConvPRS;
    gpFacCoordConvPRS = nullptr;
  }
  tq_en_coordconv_vaveru::remove_fastlet_look_angle();
  tq_en_coordconv_vaveru::remove_fastlet_look_view_angles();
  tq_en_coordconv_vaveru::remove_fastlet_sun_angles();
}
