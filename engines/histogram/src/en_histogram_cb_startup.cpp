// The start-up handler of "HISTOGRAM" and its continuations: "STATS" gives the value range,
// "STDDEV" the standard deviations, then the histogram pass runs with the completed statistics
// as its parameters; its slot sets and slot histograms are merged and presented.
#include <cfloat>
#include <string>
#include <vector>

#include "acc_image2d_model.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_histogram.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tq_en_histogram {

namespace {

TQ_TRACE_MODULE("en_histogram_cb_startup");

using Vec3f = tqmath::Vec<float, 3>;
using tqacc::CImage2DAnalyzer;

tqacc::CCSImage2DAnalyzerRegistry& Analyzers() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
}

// True when the write was done; a failed one is inspected and dropped.
template <typename T>
bool Put(tqcore::CProperties& p, const char* key, const T& value) {
  auto written = tqcore::PSet<T>(p, key, value);
  if (!written.isError()) return true;
  (void)written.error();
  return false;
}

// What every link of the chain carries on: the caller's completion, the buffer size and the
// piece selectors. Analyzers are looked up by name at each link, so that a link never uses an
// analyzer that was removed while the chain ran.
struct SChain {
  Emitter done;
  uint64_t bufferSize = 0;
  CImage2DAnalyzer::TileSelector tsh;
  CImage2DAnalyzer::SubImageSelector ssh;
};

// The last link: the histogram pass is over.
void OnHistogram(const SChain& chain, tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& slots,
                 const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images) {
  merge(model, slots, buffers, images, chain.done);
}

// The second link: the deviations complete the statistics, which become the parameters of
// the histogram pass.
void OnDeviation(const SChain& chain, const std::vector<tqcore::CProperties>& statistics, tqacc::CImage2DModel& model,
                 const std::vector<tqcore::CProperties>& deviations) {
  TQ_TRACE_SCOPE("tq_en_histogram::startup::onDeviation");
  // The pass's parameters are copied out first: clearing the executor empties the vectors
  // this call received.
  tqcore::CProperties parameters = statistics.empty() ? tqcore::CProperties() : statistics.front();
  const tqcore::CProperties deviation = deviations.empty() ? tqcore::CProperties() : deviations.front();
  bool stored = Put<float>(parameters, "StdDev", tqcore::PGet<float>(deviation, "StdDev", 0.0f));
  stored &= Put<Vec3f>(parameters, "vRGBStdDev", tqcore::PGet<Vec3f>(deviation, "vRGBStdDev", Vec3f{0.0f, 0.0f, 0.0f}));
  // The pass counts its own pixels: every slot starts at 0.
  stored &= Put<int32_t>(parameters, "NPx", 0);
  if (!stored) ___ct.logE(nullptr, "HISTOGRAM: could not complete the parameters");
  model.analysisExecutorStatusClear();
  // "STDDEV" leaves its completion installed: the histogram request replaces it, and a
  // refused request removes it, so that the model does not call this link again.
  tqacc::CImage2DAnalyzer* pAMain = Analyzers().itemByName("HISTOGRAM");
  if (nullptr == pAMain) {
    model.analysisExecutorStopChain();
    ___ct.logE(nullptr, "HISTOGRAM: analyzer removed, no histogram pass");
    return;
  }
  auto onHistogram = [chain](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>& slots,
                             const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images) {
    OnHistogram(chain, m, slots, buffers, images);
  };
  tqcore::CExpected<uint64_t> requested =
      model.requestAnalysis(pAMain, onHistogram, parameters, chain.bufferSize, chain.tsh, chain.ssh);
  if (requested.isError()) {
    model.analysisExecutorStopChain();
    ___ct.logE(nullptr, "HISTOGRAM: histogram pass refused: %s", requested.error().message());
  }
}

// The first link: the statistics start "STDDEV".
void OnStatistics(const SChain& chain, tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& results) {
  TQ_TRACE_SCOPE("tq_en_histogram::startup::onStatistics");
  const std::vector<tqcore::CProperties> statistics(results);
  tqacc::CImage2DAnalyzer* pAPre1 = Analyzers().itemByName("STDDEV");
  if (nullptr == pAPre1 || !pAPre1->startUpHandler() || statistics.empty()) {
    ___ct.logE(nullptr, "HISTOGRAM: STDDEV missing or no statistics, no histogram pass");
    return;
  }
  auto onDeviation = [chain, statistics](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>& deviations,
                                         const std::vector<tqcore::CBuffer>&, const std::vector<tqacc::CImage2D>&) {
    OnDeviation(chain, statistics, m, deviations);
  };
  tqcore::CExpected<uint64_t> started =
      pAPre1->startUpHandler()(model, onDeviation, statistics.front(), chain.bufferSize, chain.tsh, chain.ssh);
  if (started.isError()) ___ct.logE(nullptr, "HISTOGRAM: STDDEV refused to start: %s", started.error().message());
}

}  // namespace

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const Emitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const CImage2DAnalyzer::TileSelector& tsh,
                                    const CImage2DAnalyzer::SubImageSelector& ssh) {
  TQ_TRACE_SCOPE("tq_en_histogram::startup");
  tqacc::CCSImage2DAnalyzerRegistry& registry = Analyzers();
  if (nullptr == registry.itemByName("HISTOGRAM")) {
    TQ_BUG("nullptr == pAMain", "Internal inconsistency");
    return TQ_ERROR("Internal inconsistency");
  }
  tqacc::CImage2DAnalyzer* pAPre0 = registry.itemByName("STATS");
  if (nullptr == pAPre0) return TQ_ERROR("STATS Analyzer missing");
  if (nullptr == registry.itemByName("STDDEV")) return TQ_ERROR("STDDEV Analyzer missing");
  const CImage2DAnalyzer::StartUpHandler statsStartUp = pAPre0->startUpHandler();
  if (!statsStartUp) {
    TQ_BUG("!pAPre0->startUpHandler()", "No startup handler");
    return TQ_ERROR("No startup handler");
  }
  const SChain chain{done, bufferSize, tsh, ssh};
  auto onStatistics = [chain](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>& results,
                              const std::vector<tqcore::CBuffer>&, const std::vector<tqacc::CImage2D>&) {
    OnStatistics(chain, m, results);
  };
  return statsStartUp(model, onStatistics, parameters, 0, tsh, ssh);
}

void merge(tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& slots,
           const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images,
           const Emitter& done) {
  TQ_TRACE_SCOPE("tq_en_histogram::startup::merge");
  if (buffers.empty()) {
    TQ_BUG("0 == vBH.size()", "Buffer vector empty");
    return;
  }
  if (slots.empty()) {
    TQ_BUG("0 == vPH.size()", "Property vector empty");
    return;
  }
  const uint64_t capacity = buffers.front().capacityInBytes();
  if (0 == capacity) {
    TQ_BUG("0 == vBH.at(0).capacityInBytes()", "Invalid buffer capacity");
    return;
  }

  // Sums of the int32 slot counts, stopping at the int32 limit.
  int64_t n = 0;
  int32_t nChannels = 0;
  float fMin = FLT_MAX, fMax = -FLT_MAX, fAvg = 0.0f, fDev = 0.0f;
  const Vec3f zero{0.0f, 0.0f, 0.0f};
  Vec3f rgbMin{FLT_MAX, FLT_MAX, FLT_MAX}, rgbMax{-FLT_MAX, -FLT_MAX, -FLT_MAX}, rgbAvg = zero, rgbDev = zero;
  for (const tqcore::CProperties& slot : slots) {
    bool valid = true;
    for (const char* key : {"NPx", "Min", "Max", "NChannels", "Avg"}) valid = valid && slot.contains(key);
    if (!valid) {
      ___ct.logE(nullptr, "INVALID CProperties");
      continue;
    }
    n += tqcore::PGet<int32_t>(slot, "NPx", 0);
    const float slotMin = tqcore::PGet<float>(slot, "Min", 0.0f);
    const float slotMax = tqcore::PGet<float>(slot, "Max", 0.0f);
    nChannels = tqcore::PGet<int32_t>(slot, "NChannels", 0);
    fAvg = tqcore::PGet<float>(slot, "Avg", 0.0f);
    fDev = tqcore::PGet<float>(slot, "StdDev", 0.0f);
    if (slotMin < fMin) fMin = slotMin;
    if (slotMax > fMax) fMax = slotMax;
    const Vec3f slotRgbMin = tqcore::PGet<Vec3f>(slot, "vRGBMin", zero);
    const Vec3f slotRgbMax = tqcore::PGet<Vec3f>(slot, "vRGBMax", zero);
    for (size_t c = 0; c < 3; ++c) {
      if (slotRgbMin.m_v[c] < rgbMin.m_v[c]) rgbMin.m_v[c] = slotRgbMin.m_v[c];
      if (slotRgbMax.m_v[c] > rgbMax.m_v[c]) rgbMax.m_v[c] = slotRgbMax.m_v[c];
    }
    rgbAvg = tqcore::PGet<Vec3f>(slot, "vRGBAvg", zero);
    rgbDev = tqcore::PGet<Vec3f>(slot, "vRGBStdDev", zero);
  }
  tqcore::CProperties result;
  bool stored = Put<int32_t>(result, "NChannels", nChannels);
  stored &= Put<int32_t>(result, "NPx", n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
  stored &= Put<float>(result, "Min", fMin);
  stored &= Put<float>(result, "Max", fMax);
  stored &= Put<float>(result, "Avg", fAvg);
  stored &= Put<float>(result, "StdDev", fDev);
  stored &= Put<Vec3f>(result, "vRGBMin", rgbMin);
  stored &= Put<Vec3f>(result, "vRGBMax", rgbMax);
  stored &= Put<Vec3f>(result, "vRGBAvg", rgbAvg);
  stored &= Put<Vec3f>(result, "vRGBStdDev", rgbDev);
  if (!stored) ___ct.logE(nullptr, "HISTOGRAM: could not store the merged statistics");

  tqcore::CHeapBuffer merged = tqcore::CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
  tqcore::CUnsafeBufferWriter writer(merged);
  writer.nopWrite(capacity);
  writer.zeroize();
  uint32_t* pHistDst = reinterpret_cast<uint32_t*>(writer.unsafeBytePtrAt(0));
  if (nullptr == pHistDst) {
    TQ_BUG("nullptr == pHistDst", "Destination histogram pointer is NULL");
    return;
  }
  const uint64_t counters = capacity / sizeof(uint32_t);
  for (const tqcore::CBuffer& buffer : buffers) {
    // Every slot buffer of a request has the first one's capacity; a shorter one adds only
    // what it holds.
    const uint64_t available = buffer.capacityInBytes() / sizeof(uint32_t);
    const uint64_t count = available < counters ? available : counters;
    if (0 == count) continue;
    const uint32_t* pHistSrc = reinterpret_cast<const uint32_t*>(tqcore::CUnsafeBufferReader(buffer).unsafeBytePtrAt(0));
    if (nullptr == pHistSrc) {
      TQ_BUG("nullptr == pHistSrc", "Source histagram pointer is NULL");
      return;
    }
    for (uint64_t i = 0; i < count; ++i) pHistDst[i] += pHistSrc[i];
  }
  presentation(model, {result}, {merged}, images, done);
  model.analysisExecutorStopChain();
}

}  // namespace tq_en_histogram
