// Entry points of the histogram engine: init registers the analyzer "HISTOGRAM", teardown
// removes it.
#include <string>

#include "acc_image2d_analyzer_builder.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_histogram.h"

#define TQ_EN_HISTOGRAM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TQ_TRACE_MODULE("en_histogram_main");

// The id the analyzer registry gave "HISTOGRAM": the one thing teardown needs from init.
std::string g_strAnalyzerID;

}  // namespace

TQ_EN_HISTOGRAM_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  using H = tq_en_histogram::CImage2DHandlers;
  tqcore::CExpected<tqacc::CImage2DAnalyzer*> exp =
      tqacc::CImage2DAnalyzerBuilder()
          .setName("HISTOGRAM")
          .set(tqacc::UNDEF, &H::UNDEF)
          .set(tqacc::ABGR, &H::BGR32)
          .set(tqacc::RGBA, &H::RGB32)
          .set(tqacc::CPXF32, &H::CPF32)
          .set(tqacc::CPXI16, &H::CPI16)
          .set(tqacc::CPXU16, &H::CPU16)
          .set(tqacc::CPXI32, &H::CPI32)
          .set(tqacc::CPXU32, &H::CPU32)
          .set(tqacc::GRAY16, &H::GRY16)
          .set(tqacc::GRAY8, &H::GRY08)
          .set(tqacc::REAL32, &H::REAL4)
          .set(tqacc::REAL64, &H::REAL8)
          .set(tqacc::RGB16, &H::RGB16)
          .set(tqacc::RGB24, &H::RGB24)
          .set(tqacc::BGR24, &H::BGR24)
          .set(tqacc::RGBF32, &H::COF32)
          .onStartUp(&tq_en_histogram::startup)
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
}

TQ_EN_HISTOGRAM_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  if (registry.contains(g_strAnalyzerID)) {
    tqcore::CExpected<bool> removed = registry.itemRemove(g_strAnalyzerID);
    if (removed.isError()) ___ct.logE(nullptr, "Could not unregister Analyzer: %s", removed.error().message());
  }
}
