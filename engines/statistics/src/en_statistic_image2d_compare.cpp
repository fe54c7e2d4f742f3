// The operation STATISTICS::IMG2DCOMPARE: its registrar and remover, its body (checks of the
// two images and the dispatch on their pixel type), the set-up of one comparison, its run and
// verdict, and the maker of the temporary border-free images of a comparison.
#include <functional>
#include <string>

#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_types.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_os.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "en_statistics_compare.h"

#define TQ_FASTLET_STATISTICS_IMG2DCOMPARE "STATISTICS::IMG2DCOMPARE"

namespace tq_en_statistics {

namespace {

TQ_TRACE_MODULE("en_statistic_image2d_compare");

using CompareFn = tqcore::CExpected<bool>(const tqacc::CImage2D&, const tqacc::CImage2D&, const tqcore::CProperties&);

// The tile function of each pixel type by its code; null where the type is not comparable.
constexpr TileFunctionMaker kTileFunctionByType[16] = {nullptr,
                                                       &MakeTileFunction<tqacc::SPixelRGB16>,
                                                       &MakeTileFunction<tqacc::SPixelGray8>,
                                                       &MakeTileFunction<tqacc::SPixelGray16>,
                                                       &MakeTileFunction<tqacc::SPixelRGB24>,
                                                       &MakeTileFunction<tqacc::SPixelBGR24>,
                                                       &MakeTileFunction<tqacc::SPixelRGBA>,
                                                       &MakeTileFunction<tqacc::SPixelABGR>,
                                                       &MakeTileFunction<tqacc::SPixelF32>,
                                                       &MakeTileFunction<tqacc::SPixelComplexF32>,
                                                       &MakeTileFunction<tqacc::SPixelComplexI16>,
                                                       &MakeTileFunction<tqacc::SPixelComplexU16>,
                                                       &MakeTileFunction<tqacc::SPixelComplexI32>,
                                                       &MakeTileFunction<tqacc::SPixelComplexU32>,
                                                       &MakeTileFunction<tqacc::SPixelComplexF64>,
                                                       &MakeTileFunction<tqacc::SPixelF64>};

// The verdict of a run: true, false, or the difference report.
tqcore::CExpected<bool> Verdict(const SCompareTotals& totals, uint64_t maxCount, const tqacc::CImage2D& image,
                                const tqcore::CCoreTrace& ___ct) {
  // The limit holds for the image as a whole, however its tiles were spread over the slots.
  const bool result = totals.result && !(0 != maxCount && totals.szDiffPixels > maxCount);
  if (result) return true;
  if (0 == totals.szDiffPixels) return false;
  const double n = static_cast<double>(totals.szDiffPixels);
  const double p = static_cast<double>(image.widthInPixel() * image.heightInPixel());
  char report[256];
  tqcore::TqF(report, sizeof(report),
              "\n[imgCompare]: different pixels are %zu\n[imgCompare]: mean error       REAL = %f    IMG = %f\n"
              "[imgCompare]: total mean error REAL = %f    IMG = %f\n",
              size_t(totals.szDiffPixels), totals.f8RealErr / n, totals.f8CpxErr / n, totals.f8RealDiff / p,
              totals.f8CpxDiff / p);
  return TQ_ERROR_AT(___ct, 119, report);
}

// Longest wait of one monitor step (microseconds): the caller sleeps instead of spinning.
constexpr uint64_t kMONITOR_PAUSE_US = 50;


tqacc::CCSFastletRegistry& Fastlets() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

}  // namespace

void fastlet_image2d_compare() {
  TQ_TRACE_SCOPE("tq_en_statistics::fastlet_image2d_compare");
  tqacc::CCSFastletRegistry& registry = Fastlets();
  if (registry.contains(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)) return;
  const std::function<CompareFn> operation = [](const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                                const tqcore::CProperties& parameters) -> tqcore::CExpected<bool> {
    TQ_TRACE_SCOPE("tq_en_statistics::fastlet_image2d_compare::<lambda>");
    if (a.isNIL()) return TQ_ERROR_AT(___ct, 92, "Error, input image A is NIL.");
    if (b.isNIL()) return TQ_ERROR_AT(___ct, 93, "Error, input image B is NIL.");
    if (a.info().type != b.info().type) return TQ_ERROR_AT(___ct, 95, "Error, different pixel type.");
    if (a.widthInPixel() != b.widthInPixel()) return TQ_ERROR_AT(___ct, 97, "Error, different widthInPixel.");
    if (a.heightInPixel() != b.heightInPixel()) return TQ_ERROR_AT(___ct, 99, "Error, different heightInPixel.");
    const unsigned type = a.info().type;
    if (type < 16 && nullptr != kTileFunctionByType[type]) return compareImgAnal(a, b, parameters, kTileFunctionByType[type]);
    return TQ_ERROR_AT(___ct, 134, "Unsupported pixel type");
  };
  tqcore::CExpected<bool> expFAdd = registry.fastletAdd(TQ_FASTLET_STATISTICS_IMG2DCOMPARE, operation, "en_statistics");
  if (expFAdd.isError()) TQ_BUG("expFAdd.isError()", expFAdd.error().message());
}

void remove_fastlet_image2d_compare() {
  TQ_TRACE_SCOPE("tq_en_statistics::remove_fastlet_image2d_compare");
  tqacc::CCSFastletRegistry& registry = Fastlets();
  if (!registry.contains(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)) return;
  tqcore::CExpected<bool> removed = registry.fastletRemove(TQ_FASTLET_STATISTICS_IMG2DCOMPARE);
  if (removed.isError()) {
    ___ct.logE(nullptr, "%s E=%s", "fsr.fastletRemove(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)", removed.error().message());
  }
}

SSlotValues SSlotValues::Read(const tqcore::CProperties& p, bool merge) {
  const double f = merge ? 999.0 : 0.0;
  SSlotValues v;
  v.result = tqcore::PGet<bool>(p, "result", !merge);
  v.count = tqcore::PGet<uint64_t>(p, "cntDiffPxErr", merge ? 999 : 0);
  v.realDiffErr = tqcore::PGet<double>(p, "realDiffErr", f);
  v.cpxDiffErr = tqcore::PGet<double>(p, "cpxDiffErr", f);
  v.realDiff = tqcore::PGet<double>(p, "realDiff", f);
  v.cpxDiff = tqcore::PGet<double>(p, "cpxDiff", f);
  return v;
}

void SSlotValues::write(tqcore::CProperties& p) const {
  (void)tqcore::PSet<bool>(p, "result", result).isError();
  (void)tqcore::PSet<uint64_t>(p, "cntDiffPxErr", count).isError();
  (void)tqcore::PSet<double>(p, "realDiffErr", realDiffErr).isError();
  (void)tqcore::PSet<double>(p, "cpxDiffErr", cpxDiffErr).isError();
  (void)tqcore::PSet<double>(p, "realDiff", realDiff).isError();
  (void)tqcore::PSet<double>(p, "cpxDiff", cpxDiff).isError();
}

tqcore::CExpected<bool> compareImgAnal_invocation(const tqacc::CImage2D& image, uint64_t maxCount) {
  TQ_TRACE_MODULE("en_statistics_image2d_compare");
  TQ_TRACE_SCOPE("tq_en_statistics::compareImgAnal_invocation");
  SCompareTotals totals;
  // The model is declared first: the manager hooks itself into it and must end before it.
  tqacc::CImage2DModel model;
  tqacc::CI2DOperationManager manager("Default");
  tqcore::CExpected<bool> bound = model.setImage(image, 0, 0);
  if (bound.isError()) return bound.error();
  manager.setImageModel(&model);
  tqacc::CI2DOperationSelector& selector = manager.forAllTiles();
  selector.scheduleAnalyzer("IMG2DCOMPARE", tqcore::CProperties(), 0);
  selector.onCompletion([&totals](const tqacc::CImage2DAsyncResult& result) {
    if (0 == totals.running) return;
    for (uint64_t i = 0; i < result.propertiesCount(); ++i) {
      const SSlotValues v = SSlotValues::Read(result.propertiesAt(i), true);
      totals.result = totals.result && v.result;
      totals.szDiffPixels += v.count;
      totals.f8RealErr += v.realDiffErr;
      totals.f8CpxErr += v.cpxDiffErr;
      totals.f8RealDiff += v.realDiff;
      totals.f8CpxDiff += v.cpxDiff;
    }
    totals.running = 0;
  });
  tqcore::CExpected<uint64_t> run = selector.run();
  if (run.isError()) return run.error();
  while (1 == totals.running) {
    manager.monitor(kMONITOR_PAUSE_US);
    if (1 == totals.running && !model.analysisExecutorPending())
      return TQ_ERROR("Comparison ended without a result");
  }
  return Verdict(totals, maxCount, image, ___ct);
}

tqcore::CExpected<bool> compareImgAnal(const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                       const tqcore::CProperties& parameters, TileFunctionMaker makeTileFunction) {
  TQ_TRACE_MODULE("en_statistics_image2d_compare");
  TQ_TRACE_SCOPE("tq_en_statistics::compareImgAnal");
  const float threshold = tqcore::PGet<float>(parameters, "Threshold", 0.01f);
  const uint64_t bx = tqcore::PGet<uint64_t>(parameters, "DisableBorderX", 0);
  const uint64_t by = tqcore::PGet<uint64_t>(parameters, "DisableBorderY", 0);
  const bool print = tqcore::PGet<bool>(parameters, "PrintPixelDiff", false);
  const uint64_t maxCount = tqcore::PGet<uint64_t>(parameters, "MaxNumPixelDiff", 0);
  std::string diffPath = tqcore::PGet<std::string>(parameters, "ImgDiff", "");

  tqacc::CImage2D workA, workB, diff;
  if (!diffPath.empty()) {
    for (char& ch : diffPath) ch = ('\\' == ch) ? '/' : ch;
    // A stale difference image and its side file must not survive into this comparison.
    (void)tqcore::CCSOperatingSystem::RemoveFile(diffPath.c_str()).isError();
    (void)tqcore::CCSOperatingSystem::RemoveFile((diffPath + ".info").c_str()).isError();
    tqcore::CExpected<tqacc::CImage2D> created =
        tqacc::CImage2DCreator::Create(diffPath.c_str(), a.info(), tqacc::CGenericColor<unsigned char>{0, 0, 0, 0});
    if (created.isError()) return created.error();
    diff = created.get();
  }
  if (0 == bx && 0 == by) {
    workA = a;
    workB = b;
  } else {
    const tqacc::CImage2D* sources[2] = {&a, &b};
    tqacc::CImage2D* works[2] = {&workA, &workB};
    for (int k = 0; k < 2; ++k) {
      const uint64_t w = sources[k]->widthInPixel(), h = sources[k]->heightInPixel();
      tqcore::CExpected<tqacc::CImage2D> sub = sources[k]->subImage(bx, by, w - 2 * bx, h - 2 * by);
      if (sub.isError()) return sub.error();
      if (2 * bx >= w || 2 * by >= h) return TQ_ERROR("Border leaves no pixel to compare");
      tqcore::CExpected<bool> made = createImg(sub.get(), *works[k]);
      if (made.isError()) return made.error();
      tqcore::CExpected<bool> copied = tqacc::CImage2DUtility::PixelCopy(*works[k], sub.get());
      if (copied.isError()) return copied.error();
    }
  }
  const SCompareContext ctx{workB, threshold, print, diff, maxCount, bx, by};
  const tqacc::CImage2DAnalyzer::Handler tileFunction = makeTileFunction(ctx);
  tqcore::CExpected<std::string> made =
      tqacc::CAnalyzerFromLambda<tqacc::CImage2DAnalyzer::Handler>::make("IMG2DCOMPARE", tileFunction);
  if (made.isError()) return made.error();
  const std::string id = made.get();
  tqcore::CExpected<bool> verdict = compareImgAnal_invocation(workA, maxCount);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  if (registry.contains(id)) {
    tqcore::CExpected<bool> removed = registry.itemRemove(id);
    if (removed.isError()) ___ct.logE(nullptr, "Could not unregister Analyzer: %s", removed.error().message());
  }
  return verdict;
}

tqcore::CExpected<bool> createImg(const tqacc::CImage2D& input, tqacc::CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_statistics::createImg");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& configuration = manager.service<tqcore::CCSConfiguration>();
  auto& globals = manager.service<tqcore::CCSGlobals>();
  const std::string tmp = configuration.get<std::string>("system.tmp", ".");
  const std::string folder = globals.get<std::string>("working_dir", tmp);
  if (output.isNIL()) {
    tqcore::CArray<uint64_t, 2> size;
    size.at(0) = input.widthInPixel();
    size.at(1) = input.heightInPixel();
    std::string path;
    tqcore::CExpected<tqacc::CImage2D> made = tqacc::CImage2DUtility::NewTempImage(
        folder, "tmpImgWithoutBorder", tqacc::PixelTypeToString(input.info().type), size, false, path);
    if (made.isError()) return made.error();
    output = made.get();
    return true;
  }
  if (output.info().type != input.info().type)
    return TQ_ERROR_AT(___ct, 220, "[IMG2DCOMPARE] The output img must have the same pixel type of input img.");
  if (output.widthInPixel() != input.widthInPixel())
    return TQ_ERROR_AT(___ct, 224, "[IMG2DCOMPARE] The output img must have the same width of input img.");
  if (output.heightInPixel() != input.heightInPixel())
    return TQ_ERROR_AT(___ct, 228, "[IMG2DCOMPARE] The output img must have the same height of input img.");
  return true;
}

}  // namespace tq_en_statistics
