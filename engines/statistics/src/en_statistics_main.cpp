// Entry points of the statistics engine: init registers the analyzer "STATS" and the operation
// STATISTICS::IMG2DCOMPARE, teardown removes both. Only these two symbols are exported.
#include <string>

#include "acc_image2d_analyzer_builder.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_statistics.h"

#define TQ_EN_STATISTICS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TQ_TRACE_MODULE("en_statistics_main");

// The id the analyzer registry gave "STATS": the one thing teardown needs from init.
std::string g_strAnalyzerID;

}  // namespace

TQ_EN_STATISTICS_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  using H = tq_en_statistics::CImage2DHandlers;
  tqcore::CExpected<tqacc::CImage2DAnalyzer*> exp =
      tqacc::CImage2DAnalyzerBuilder()
          .setName("STATS")
          .set(tqacc::UNDEF, &H::UNDEF)
          .set(tqacc::ABGR, &H::ABGR)
          .set(tqacc::RGBA, &H::RGBA)
          .set(tqacc::CPXF32, &H::CPF32)
          .set(tqacc::CPXF64, &H::CPF64)
          .set(tqacc::CPXI16, &H::CPI16)
          .set(tqacc::CPXU16, &H::CPU16)
          .set(tqacc::CPXI32, &H::CPI32)
          .set(tqacc::CPXU32, &H::CPU32)
          .set(tqacc::GRAY16, &H::GRAY16)
          .set(tqacc::GRAY8, &H::GRAY8)
          .set(tqacc::REAL32, &H::REAL32)
          .set(tqacc::REAL64, &H::REAL64)
          .set(tqacc::RGB16, &H::RGB16)
          .set(tqacc::RGB24, &H::RGB24)
          .set(tqacc::BGR24, &H::BGR24)
          .set(tqacc::RGBF32, &H::RGBF32)
          .onStartUp(&tq_en_statistics::startup)
          .onEachThread([](tqacc::CImage2DModel&, tqacc::ThreadHookPhase, tqacc::CImage2D&,
                           const tqcore::CProperties&, const tqcore::CBuffer&, tqacc::CImage2D&) {})
          .build();
  // An analyzer of that name is registered already (a second init): nothing more is added.
  if (exp.isError()) {
    ___ct.logE(nullptr, "Could not register Analyzer: %s", exp.error().message());
    return;
  }
  if (nullptr == exp.get()) {
    TQ_BUG("nullptr == exp.get()", "Shall not happen");
    return;
  }
  g_strAnalyzerID = exp.get()->id();
  tq_en_statistics::fastlet_image2d_compare();
}

TQ_EN_STATISTICS_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  if (registry.contains(g_strAnalyzerID)) {
    tqcore::CExpected<bool> removed = registry.itemRemove(g_strAnalyzerID);
    if (removed.isError()) ___ct.logE(nullptr, "Could not unregister Analyzer: %s", removed.error().message());
  }
  tq_en_statistics::remove_fastlet_image2d_compare();
}
