// The start-up handler of "STATS" and its merging completion: the run is requested on the
// model with the image's own "hasNilPixel", and the slot result sets are merged into the one
// result set the caller receives.
#include <cfloat>
#include <vector>

#include "acc_image2d_model.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "math_type_system.h"

namespace tq_en_statistics {

namespace {

TQ_TRACE_MODULE("en_statistic_cb_startup");

constexpr const char* kMinKeys[3] = {"Min", "MinR", "MinI"};
constexpr const char* kMaxKeys[3] = {"Max", "MaxR", "MaxI"};
constexpr const char* kAvgKeys[3] = {"Avg", "AvgR", "AvgI"};
constexpr const char* kAccKeys[3] = {"Acc", "AccR", "AccI"};

// Folds the slots' result sets into the one result of a run.
class CMerge {
 public:
  CMerge(const tqacc::CImage2DModel& model, const tqcore::CProperties& parameters)
      : m_result(parameters),
        m_bFloatChannels(tqacc::RGBF32 == model.managedImage().info().type),
        m_vChannelMin(ChannelMinStart(m_bFloatChannels)),
        m_vChannelMax(ChannelMaxStart(m_bFloatChannels)) {
    // The area of the image itself: the model's tile grid may reach past its edges.
    m_f8Area = static_cast<double>(model.managedImage().widthInPixel() * model.managedImage().heightInPixel());
  }

  void add(const tqcore::CProperties& slot, const tqcore::CCoreTrace& ___ct) {
    for (const char* key : {"NPx", "NPxNull", "NPxSat", "Min", "Max", "Acc"}) {
      if (!slot.contains(key)) {
        ___ct.logE(nullptr, "STATS: INVALID CProperties");
        return;
      }
    }
    m_nPx += tqcore::PGet<int32_t>(slot, "NPx", 0);
    m_nNull += tqcore::PGet<int32_t>(slot, "NPxNull", 0);
    m_nSat += tqcore::PGet<int32_t>(slot, "NPxSat", 0);
    for (size_t k = 0; k < 3; ++k) {
      const float min = tqcore::PGet<float>(slot, kMinKeys[k], 0.0f);
      const float max = tqcore::PGet<float>(slot, kMaxKeys[k], 0.0f);
      if (min < m_vMin.m_v[k]) m_vMin.m_v[k] = min;
      if (max > m_vMax.m_v[k]) m_vMax.m_v[k] = max;
      m_vAcc.m_v[k] += tqcore::PGet<double>(slot, kAccKeys[k], 0.0);
    }
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    const Vec3f channelMin = tqcore::PGet<Vec3f>(slot, "vRGBMin", zero);
    const Vec3f channelMax = tqcore::PGet<Vec3f>(slot, "vRGBMax", zero);
    const Vec3f channelAcc = tqcore::PGet<Vec3f>(slot, "vRGBAcc", zero);
    for (size_t k = 0; k < 3; ++k) {
      if (channelMin.m_v[k] < m_vChannelMin.m_v[k]) m_vChannelMin.m_v[k] = channelMin.m_v[k];
      if (channelMax.m_v[k] > m_vChannelMax.m_v[k]) m_vChannelMax.m_v[k] = channelMax.m_v[k];
      m_vChannelAcc.m_v[k] += channelAcc.m_v[k];
    }
  }

  tqcore::CProperties result() {
    const int32_t nPx = SaturatedCount(m_nPx);
    const int32_t nNull = SaturatedCount(m_nNull);
    const int32_t nSat = SaturatedCount(m_nSat);
    // The count is taken in single precision first, as the slots' readers always did.
    const double divisor = static_cast<double>(static_cast<float>(nPx));
    Vec3f avg{};
    Vec3f channelAvg{};
    for (size_t k = 0; k < 3; ++k) {
      avg.m_v[k] = static_cast<float>(m_vAcc.m_v[k] / divisor);
      channelAvg.m_v[k] = m_vChannelAcc.m_v[k] / static_cast<float>(nPx);
    }
    PutKey<int32_t>(m_result, "NPx", nPx);
    PutKey<int32_t>(m_result, "NPxNull", nNull);
    PutKey<int32_t>(m_result, "NPxSat", nSat);
    PutKey<double>(m_result, "PercPxNull", static_cast<double>(nNull) * 100.0 / m_f8Area);
    PutKey<double>(m_result, "PercPxSatu", static_cast<double>(nSat) * 100.0 / m_f8Area);
    for (size_t k = 0; k < 3; ++k) {
      PutKey<float>(m_result, kMinKeys[k], m_vMin.m_v[k]);
      PutKey<float>(m_result, kMaxKeys[k], m_vMax.m_v[k]);
      PutKey<float>(m_result, kAvgKeys[k], avg.m_v[k]);
      PutKey<double>(m_result, kAccKeys[k], m_vAcc.m_v[k]);
    }
    PutKey<Vec3f>(m_result, "vRGBMin", m_vChannelMin);
    PutKey<Vec3f>(m_result, "vRGBMax", m_vChannelMax);
    PutKey<Vec3f>(m_result, "vRGBAvg", channelAvg);
    PutKey<Vec3f>(m_result, "vRGBAcc", m_vChannelAcc);
    return m_result;
  }

 private:
  tqcore::CProperties m_result;
  double m_f8Area = 0.0;
  // 64-bit sums of the int32 slot counts: the result stops at the int32 limit.
  int64_t m_nPx = 0, m_nNull = 0, m_nSat = 0;
  Vec3f m_vMin{FLT_MAX, FLT_MAX, FLT_MAX};
  Vec3f m_vMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  Vec3d m_vAcc{0.0, 0.0, 0.0};
  bool m_bFloatChannels;
  Vec3f m_vChannelMin;
  Vec3f m_vChannelMax;
  Vec3f m_vChannelAcc{0.0f, 0.0f, 0.0f};
};

}  // namespace

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh) {
  TQ_TRACE_SCOPE("tq_en_statistics::startup");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  tqacc::CImage2DAnalyzer* pAMain = registry.itemByName("STATS");
  if (nullptr == pAMain) {
    TQ_BUG("nullptr == pAMain", "IMPOSSIBLE");
    return TQ_ERROR("IMPOSSIBLE");
  }
  tqcore::CProperties run(parameters);
  const uint8_t hasNilPixel = tqcore::PGet<uint8_t>(model.managedImage().properties(), "hasNilPixel", 0);
  PutKey<uint8_t>(run, "hasNilPixel", hasNilPixel);
  model.analysisExecutorStatusClear();
  tqacc::CImage2DModel* pModel = &model;
  auto merge = [pModel, done, run](tqacc::CImage2DModel&, const std::vector<tqcore::CProperties>& slots,
                                   const std::vector<tqcore::CBuffer>&, const std::vector<tqacc::CImage2D>&) {
    TQ_TRACE_SCOPE("tq_en_statistics::startup::merge");
    CMerge merged(*pModel, run);
    for (const tqcore::CProperties& slot : slots) merged.add(slot, ___ct);
    const std::vector<tqcore::CProperties> results{merged.result()};
    // The model would call its completion again at each later step: the run reports once. A
    // caller that chains its own analysis behind this one installs its completion afresh.
    pModel->analysisExecutorStopChain();
    if (done) done(*pModel, results, std::vector<tqcore::CBuffer>(), std::vector<tqacc::CImage2D>());
  };
  return model.requestAnalysis(pAMain, merge, run, bufferSize, tsh, ssh);
}

}  // namespace tq_en_statistics
