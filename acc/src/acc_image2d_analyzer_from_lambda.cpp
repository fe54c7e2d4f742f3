#include "acc_image2d_analyzer_from_lambda.h"

#include <vector>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_model.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace tqacc {

namespace {

// Starts the analyzer registered under the name on the model. Its completion runs once: the
// chain stops after the result has been handed on, so a waiting caller sees nothing pending.
CImage2DAnalyzer::StartUpHandler StartUpFor(const std::string& name) {
  return [name](CImage2DModel& model, const CImage2DAnalyzer::ResultEmitter& emit,
                const tqcore::CProperties& parameters, uint64_t tag, const CImage2DAnalyzer::TileSelector& tsh,
                const CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
    TQ_TRACE_MODULE("acc_image2d_analyzer_from_lambda");
    TQ_TRACE_SCOPE("tqacc::CAnalyzerFromLambda::startUp");
    CCSImage2DAnalyzerRegistry& registry =
        tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
    CImage2DAnalyzer* pAMain = registry.itemByName(name);
    if (nullptr == pAMain) {
      TQ_BUG("nullptr == pAMain", "IMPOSSIBLE");
      return TQ_ERROR("IMPOSSIBLE");
    }
    model.analysisExecutorStatusClear();
    auto done = [emit](CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                       const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>& images) {
      if (emit) emit(m, sets, buffers, images);
      m.analysisExecutorStopChain();
    };
    return model.requestAnalysis(pAMain, done, parameters, tag, tsh, ssh);
  };
}

}  // namespace

template <typename F>
tqcore::CExpected<std::string> CAnalyzerFromLambda<F>::make(const std::string& name, const F& function) {
  TQ_TRACE_MODULE("acc_image2d_analyzer_from_lambda");
  TQ_TRACE_SCOPE("tqacc::CAnalyzerFromLambda::make");
  CImage2DAnalyzerBuilder builder;
  builder.setName(name);
  for (int type = UNDEF; type <= REAL64; ++type) builder.set(static_cast<PixelType>(type), function);
  builder.onStartUp(StartUpFor(name));
  tqcore::CExpected<CImage2DAnalyzer*> built = builder.build();
  if (built.isError()) return built.error();
  return built.get()->id();
}

template TQACC_API tqcore::CExpected<std::string> CAnalyzerFromLambda<CImage2DAnalyzer::Handler>::make(
    const std::string&, const CImage2DAnalyzer::Handler&);

}  // namespace tqacc
