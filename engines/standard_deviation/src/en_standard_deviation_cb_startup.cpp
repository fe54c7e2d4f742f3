// The start-up handler of "STDDEV" and its merging completion: the slot sums are added up and
// turned into population standard deviations (divisor: the pixel count).
#include <cmath>
#include <vector>

#include "acc_image2d_model.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_standard_deviation.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tq_en_standard_deviation {

namespace {

TQ_TRACE_MODULE("en_standard_deviation_cb_startup");

using Vec3f = tqmath::Vec<float, 3>;
using Vec3d = tqmath::Vec<double, 3>;

template <typename T>
void Put(tqcore::CProperties& p, const char* key, const T& value, const tqcore::CCoreTrace& ___ct) {
  if (tqcore::PSet<T>(p, key, value).isError()) TQ_BUG("PSet(...).isError()", key);
}

// The result set of a run: the parameters with the summed deviations and their roots. A slot
// set counts only when a handler wrote "AccStd" into it; with none, N is 0 and every
// deviation is NaN.
tqcore::CProperties Merge(const tqcore::CProperties& parameters, const std::vector<tqcore::CProperties>& slots,
                          const tqcore::CCoreTrace& ___ct) {
  tqcore::CProperties result(parameters);
  double s = 0.0, sr = 0.0, si = 0.0;
  Vec3d c{0.0, 0.0, 0.0};
  int32_t n = 0;
  for (const tqcore::CProperties& slot : slots) {
    if (!slot.contains("AccStd")) {
      ___ct.logE(nullptr, "STDDEV: INVALID CProperties");
      continue;
    }
    n = tqcore::PGet<int32_t>(slot, "NPx", 0);
    s += tqcore::PGet<double>(slot, "AccStd", 0.0);
    sr += tqcore::PGet<double>(slot, "AccStdR", 0.0);
    si += tqcore::PGet<double>(slot, "AccStdI", 0.0);
    const Vec3d add = tqcore::PGet<Vec3d>(slot, "vRGBAccStd", Vec3d{0.0, 0.0, 0.0});
    for (size_t k = 0; k < 3; ++k) c.m_v[k] += add.m_v[k];
  }
  const double N = static_cast<double>(n);
  Put<double>(result, "AccStd", s, ___ct);
  Put<double>(result, "AccStdR", sr, ___ct);
  Put<double>(result, "AccStdI", si, ___ct);
  Put<float>(result, "StdDev", static_cast<float>(std::sqrt(s / N)), ___ct);
  Put<float>(result, "StdDevR", static_cast<float>(std::sqrt(sr / N)), ___ct);
  Put<float>(result, "StdDevI", static_cast<float>(std::sqrt(si / N)), ___ct);
  Vec3f deviations{};
  for (size_t k = 0; k < 3; ++k) deviations.m_v[k] = static_cast<float>(std::sqrt(c.m_v[k] / N));
  Put<Vec3f>(result, "vRGBStdDev", deviations, ___ct);
  Put<Vec3d>(result, "vRGBAccStd", c, ___ct);
  return result;
}

}  // namespace

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh) {
  TQ_TRACE_SCOPE("tq_en_standard_deviation::startup");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  tqacc::CImage2DAnalyzer* pAMain = registry.itemByName("STDDEV");
  if (nullptr == pAMain) {
    TQ_BUG("nullptr == pAMain", "IMPOSSIBLE");
    return TQ_ERROR("IMPOSSIBLE");
  }
  if (!parameters.contains("Avg") || !parameters.contains("NPx"))
    return TQ_ERROR(
        "Error. Set the input properties:\nAvg the mean image value float32_t\nNPx the count of image pixel int32_t\n");
  tqcore::CProperties run(parameters);
  model.analysisExecutorStatusClear();
  tqacc::CImage2DModel* pModel = &model;
  auto merge = [pModel, done, run](tqacc::CImage2DModel&, const std::vector<tqcore::CProperties>& slots,
                                   const std::vector<tqcore::CBuffer>&, const std::vector<tqacc::CImage2D>&) {
    TQ_TRACE_SCOPE("tq_en_standard_deviation::startup::merge");
    ___ct.logD(nullptr, "STDDEV: INTERNAL CALLBACK");
    ___ct.logD(nullptr, "STDDEV:  ch is %s", done ? "OK" : "NIL");
    const std::vector<tqcore::CProperties> results{Merge(run, slots, ___ct)};
    if (done) done(*pModel, results, std::vector<tqcore::CBuffer>(), std::vector<tqacc::CImage2D>());
  };
  return model.requestAnalysis(pAMain, merge, run, bufferSize, tsh, ssh);
}

}  // namespace tq_en_standard_deviation
