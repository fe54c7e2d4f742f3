// The 8-bit stretch tile by tile on the analysis workers, and the statistics (the "STATS" and
// "STDDEV" analyzers) that both variants stretch with.
#include "acc_image2d_painter_easy_parallel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_painter_easy_stretch.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_pixel2uint8.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_error.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace tqacc {

namespace {

uint64_t WaitLimitMs() {
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  std::string text = services.service<tqcore::CCSGlobals>().get<std::string>(kUINT8_WAIT_LIMIT_KEY, "");
  if (text.empty()) text = services.service<tqcore::CCSConfiguration>().get<std::string>(kUINT8_WAIT_LIMIT_KEY, "");
  if (text.empty()) return kUINT8_WAIT_LIMIT_DEFAULT_MS;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  return (end == text.c_str() || *end != '\0') ? kUINT8_WAIT_LIMIT_DEFAULT_MS : uint64_t(value);
}

// Runs the analyzer on the selector's target and polls the manager, yielding, until its first
// completion has handed the result to take (later completions are ignored). It gives up when the
// manager's model has nothing left that could bring the completion, and after the limit.
tqcore::CExpected<bool> RunAndWait(CI2DOperationManager& manager, CI2DOperationSelector& selector, const char* analyzer,
                                   const tqcore::CProperties& parameters,
                                   const std::function<void(const CImage2DAsyncResult&)>& take,
                                   const tqcore::CCoreTrace& ___ct) {
  // Shared with the callback, which the selector keeps after this call.
  auto pending = std::make_shared<int>(1);
  tqcore::CExpected<uint64_t> run = selector.scheduleAnalyzer(analyzer, parameters, 0)
                                        .onCompletion([pending, take](const CImage2DAsyncResult& result) {
                                          if (0 == *pending) return;
                                          *pending = 0;
                                          take(result);
                                        })
                                        .run();
  if (run.isError()) return run.error();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
  char text[160];
  while (0 != *pending) {
    manager.monitor(0);
    if (0 == *pending) break;
    const CImage2DModel* model = manager.imageModel();
    if (nullptr == model || !model->analysisExecutorPending()) {
      tqcore::TqF(text, sizeof(text), "Analysis %s ended without a result", analyzer);
      return TQ_ERROR(text);
    }
    if (std::chrono::steady_clock::now() > limit) {
      tqcore::TqF(text, sizeof(text), "Analysis %s timed out", analyzer);
      return TQ_ERROR(text);
    }
    std::this_thread::yield();
  }
  return true;
}

// The first property set of an analysis result (an empty set when there is none).
tqcore::CProperties FirstSet(const CImage2DAsyncResult& result) {
  return 0 == result.propertiesCount() ? tqcore::CProperties() : result.propertiesAt(0);
}

// The part of a tile at (x, y) of the given size that lies inside both the source and the
// destination; empty when its origin is outside either.
struct STileSpan {
  uint64_t cols;
  uint64_t rows;
};
STileSpan ClipTile(uint64_t x, uint64_t y, uint64_t w, uint64_t h, uint64_t limitW, uint64_t limitH) {
  if (x >= limitW || y >= limitH) return {0, 0};
  return {w < limitW - x ? w : limitW - x, h < limitH - y ? h : limitH - y};
}

// One tile of the source into its rectangle of the destination.
template <typename T>
tqcore::CExpected<bool> ConvertTile(CImage2DAnalyzer::DataPackage& package, CImage2D& dst, uint64_t limitW,
                                    uint64_t limitH, const SStretchStats& stats) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy_parallel");
  TQ_TRACE_SCOPE("tqacc::realImg2uint8Anal::tile");
  CImage2D tile = package.imgInput;
  const uint64_t tileX = tile.tileX(), tileY = tile.tileY();
  const STileSpan span =
      ClipTile(tileX, tileY, tile.info().szWidthInPixel, tile.info().szHeightInPixel, limitW, limitH);
  if (0 == span.cols || 0 == span.rows) return true;
  CImage2DPixelReader<T> reader(tile);
  CImage2DPixelWriter<SPixelGray8> writer(dst);
  // Two arrays of 16384 addresses: kept off the worker's stack.
  auto inputs = std::make_unique<tqcore::CArray<const T*, kSCANLINE_ARRAY_SIZE>>();
  auto outputs = std::make_unique<tqcore::CArray<SPixelGray8*, kSCANLINE_ARRAY_SIZE>>();
  tqcore::CExpected<uint64_t> exp = reader.scanlineArrayAt(0, 0, span.rows, *inputs);
  if (exp.isError()) {
    TQ_BUG("exp.isError()", exp.error().message());
    return exp.error();
  }
  const uint64_t inputRows = exp.get();
  exp = writer.scanlineArrayAt(tileX, tileY, tileY + span.rows, *outputs);
  if (exp.isError()) {
    TQ_BUG("exp.isError()", exp.error().message());
    return exp.error();
  }
  if (inputRows != exp.get()) return TQ_ERROR("Image height mismatch");
  for (uint64_t i = 0; i < inputRows; ++i) {
    const T* pInput = inputs->at(i);
    SPixelGray8* pOutput = outputs->at(i);
    if (nullptr == pInput) {
      TQ_BUG("nullptr == pInput", "Input scan-line is NULL");
      return TQ_ERROR("Input scan-line is NULL");
    }
    if (nullptr == pOutput) {
      TQ_BUG("nullptr == pOutput", "Output scan-line is NULL");
      return TQ_ERROR("Output scan-line is NULL");
    }
    for (uint64_t x = 0; x < span.cols; ++x) pOutput[x] = Pixel2uint8<SPixelGray8>(pInput[x], stats);
  }
  return true;
}

// The result of the tile conversion: the first failure that a worker recorded.
std::string FirstFailure(const CImage2DAsyncResult& result) {
  for (uint64_t i = 0; i < result.propertiesCount(); ++i) {
    const tqcore::CProperties& set = result.propertiesAt(i);
    if ("FAILURE" == tqcore::PGet<std::string>(set, "result", ""))
      return tqcore::PGet<std::string>(set, "error", "FAILURE");
  }
  return std::string();
}

// Unregisters the temporary analyzer when the conversion ends, whichever way.
class CTemporaryAnalyzer {
 public:
  CTemporaryAnalyzer(CCSImage2DAnalyzerRegistry& registry, std::string id, const tqcore::CCoreTrace& scope)
      : m_registry(registry), m_id(std::move(id)), m_scope(scope) {}
  CTemporaryAnalyzer(const CTemporaryAnalyzer&) = delete;
  CTemporaryAnalyzer& operator=(const CTemporaryAnalyzer&) = delete;
  ~CTemporaryAnalyzer() {
    if (!m_registry.contains(m_id)) return;
    tqcore::CExpected<bool> removed = m_registry.itemRemove(m_id);
    if (removed.isError()) m_scope.logE(nullptr, "Could not unregister Analyzer: %s", removed.error().message());
  }

 private:
  CCSImage2DAnalyzerRegistry& m_registry;
  std::string m_id;
  const tqcore::CCoreTrace& m_scope;
};

}  // namespace

namespace detail {
// "STATS" over the image, then "STDDEV" over its tiles with those statistics as parameters;
// the statistics with the "StdDev" of the second run.
tqcore::CExpected<bool> GatherStretchStatistics(const CImage2D& src, tqcore::CProperties& stats,
                                               const tqcore::CCoreTrace& ___ct) {
  stats = tqcore::CProperties();
  // Declared before the manager, which hooks itself into the model, so that it ends last.
  CImage2DModel model;
  CI2DOperationManager manager("Default");
  tqcore::CExpected<bool> done =
      RunAndWait(manager, manager.forImage(src), "STATS", tqcore::CProperties(),
                 [&stats](const CImage2DAsyncResult& result) { stats = FirstSet(result); }, ___ct);
  if (done.isError()) return done.error();

  tqcore::CExpected<bool> bound = model.setImage(src, 0, 0);
  if (bound.isError()) return bound.error();
  manager.setImageModel(&model);
  tqcore::CProperties copy = stats;
  done = RunAndWait(manager, manager.forAllTiles(), "STDDEV", copy,
                    [&copy](const CImage2DAsyncResult& result) { copy = FirstSet(result); }, ___ct);
  if (done.isError()) return done.error();
  const float deviation = tqcore::PGet<float>(copy, "StdDev", std::numeric_limits<float>::quiet_NaN());
  (void)tqcore::PSet<float>(stats, "StdDev", deviation);
  return true;
}

}  // namespace detail

template <typename T>
tqcore::CExpected<bool> realImg2uint8Anal(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_painter_easy_parallel");
  TQ_TRACE_SCOPE("tqacc::realImg2uint8Anal");
  CCSImage2DAnalyzerRegistry& registry =
      tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
  if (dst.info().type != GRAY8) return TQ_ERROR(detail::kMustGray8);
  tqcore::CProperties stats;
  tqcore::CExpected<bool> gathered = detail::GatherStretchStatistics(src, stats, ___ct);
  if (gathered.isError()) return gathered.error();

  // The step owns what it reads, so a worker never outlives its data.
  auto target = std::make_shared<CImage2D>(dst);
  auto window = std::make_shared<const SStretchStats>(SStretchStats::FromProperties(stats));
  const uint64_t limitW = std::min(dst.info().szWidthInPixel, src.info().szWidthInPixel);
  const uint64_t limitH = std::min(dst.info().szHeightInPixel, src.info().szHeightInPixel);
  const CImage2DAnalyzer::Handler step = [target, window, limitW, limitH](CImage2DAnalyzer::DataPackage& package) {
    return ConvertTile<T>(package, *target, limitW, limitH, *window);
  };
  tqcore::CExpected<std::string> made = CAnalyzerFromLambda<CImage2DAnalyzer::Handler>::make("REALIMG2UINT8", step);
  if (made.isError()) return made.error();
  // Declared first: the analyzer goes after the model and the manager that run it.
  CTemporaryAnalyzer temporary(registry, made.get(), ___ct);

  CImage2DModel model;
  tqcore::CExpected<bool> bound = model.setImage(src, 0, 0);
  if (bound.isError()) return bound.error();
  CI2DOperationManager manager("Default");
  manager.setImageModel(&model);
  std::string failure;
  tqcore::CExpected<bool> done =
      RunAndWait(manager, manager.forAllTiles(), "REALIMG2UINT8", tqcore::CProperties(),
                 [&failure](const CImage2DAsyncResult& result) { failure = FirstFailure(result); }, ___ct);
  if (done.isError()) return done.error();
  if (!failure.empty()) return TQ_ERROR(failure.c_str());
  return true;
}

#define TQACC_INSTANTIATE_UINT8_ANAL(T) template TQACC_API tqcore::CExpected<bool> realImg2uint8Anal<T>(CImage2D&, const CImage2D&);
TQACC_UINT8_RECORDS(TQACC_INSTANTIATE_UINT8_ANAL)
#undef TQACC_INSTANTIATE_UINT8_ANAL


tqcore::CExpected<bool> CImage2DUtility::ImgTouint8Anal(CImage2D& dst, const CImage2D& src) {
  TQ_TRACE_MODULE("acc_image2d_utility");
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ImgTouint8Anal");
  return detail::ByUint8Record(
      src.info().type, [&](auto tag) { return realImg2uint8Anal<typename decltype(tag)::type>(dst, src); }, ___ct);
}

}  // namespace tqacc
