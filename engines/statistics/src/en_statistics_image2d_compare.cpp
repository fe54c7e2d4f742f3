// The comparison templates, one instance per comparable pixel record: the tile function that
// compares one tile of image A with image B, the run that schedules it over every tile and
// merges the slots into the verdict, and the set-up of one comparison.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_diff.h"
#include "acc_pixel_query.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_array.h"
#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "en_statistics_compare.h"

namespace tq_en_statistics {

namespace {

// The running values of one slot: read at the start of a tile, written back at its end.
struct SSlotValues {
  bool result = true;
  uint64_t count = 0;
  double realDiffErr = 0.0, cpxDiffErr = 0.0, realDiff = 0.0, cpxDiff = 0.0;

  // A tile starts from what the slot's earlier tiles left (the start values on its first
  // tile); the run's merge reads a slot without numbers as different (999).
  static SSlotValues Read(const tqcore::CProperties& p, bool merge) {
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
  // Only memory exhaustion makes a store fail; the result set is then lost anyway.
  void write(tqcore::CProperties& p) const {
    (void)tqcore::PSet<bool>(p, "result", result).isError();
    (void)tqcore::PSet<uint64_t>(p, "cntDiffPxErr", count).isError();
    (void)tqcore::PSet<double>(p, "realDiffErr", realDiffErr).isError();
    (void)tqcore::PSet<double>(p, "cpxDiffErr", cpxDiffErr).isError();
    (void)tqcore::PSet<double>(p, "realDiff", realDiff).isError();
    (void)tqcore::PSet<double>(p, "cpxDiff", cpxDiff).isError();
  }
};

// Error of one part of a pixel pair: 0 when the part is NaN in both.
inline double PartError(double a, double b) { return (std::isnan(a) && std::isnan(b)) ? 0.0 : std::fabs(a - b); }

// The extent of a tile at (x0, y0) of size n along one axis inside image B of size nB.
inline uint64_t Extent(uint64_t x0, uint64_t n, uint64_t nB) {
  if (x0 >= nB) return 0;
  return (x0 + n <= nB) ? n : nB - x0;
}

template <typename T>
Result CompareTile(const SCompareContext& ctx, Package& package) {
  TQ_TRACE_MODULE("en_statistics_image2d_compare");
  TQ_TRACE_SCOPE("tq_en_statistics::compareImgAnal::tile");
  SSlotValues v = SSlotValues::Read(package.properties, false);
  const tqacc::CImage2D tile = package.imgInput;
  const uint64_t x0 = tile.tileX(), y0 = tile.tileY();
  const uint64_t rowExtent = Extent(y0, tile.heightInPixel(), ctx.imgB.heightInPixel());
  const uint64_t colExtent = (0 == rowExtent) ? 0 : Extent(x0, tile.widthInPixel(), ctx.imgB.widthInPixel());
  const uint64_t bL = tile.borderSizeL(), bR = tile.borderSizeR(), bT = tile.borderSizeT(), bB = tile.borderSizeB();
  const double threshold = static_cast<double>(ctx.fThreshold);

  tqacc::CImage2DPixelReader<T> readerA(tile);
  tqacc::CImage2DPixelReader<T> readerB(ctx.imgB);
  tqcore::CArray<const T*, tqacc::kSCANLINE_ARRAY_SIZE> rowsA;
  tqcore::CArray<const T*, tqacc::kSCANLINE_ARRAY_SIZE> rowsB;
  tqacc::CImage2D diff = ctx.imgDiff;
  std::unique_ptr<tqacc::CImage2DPixelWriter<T>> writer;
  const std::pair<char*, std::size_t> line = tqcore::CConsole::GetThreadLocalBuffer();

  // The row tables hold a run of rows at a time: a tile of any height is walked whole.
  for (uint64_t first = 0; first < rowExtent && colExtent > 0;) {
    tqcore::CExpected<uint64_t> expA = readerA.scanlineArrayAt(0, first, rowExtent, rowsA);
    if (expA.isError()) return expA.error();
    tqcore::CExpected<uint64_t> expB = readerB.scanlineArrayAt(x0, y0 + first, y0 + rowExtent, rowsB);
    if (expB.isError()) return expB.error();
    const uint64_t n = expA.get();
    if (n != expB.get()) return TQ_ERROR_AT(___ct, 259, "Image height mismatch");
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t r = first + i;
      if (r < bT || r + bB >= rowExtent) continue;
      const T* rowA = rowsA.at(i);
      if (nullptr == rowA) return TQ_ERROR_AT(___ct, 264, "Aput scan-line is NULL");
      const T* rowB = rowsB.at(i);
      if (nullptr == rowB) return TQ_ERROR_AT(___ct, 267, "Bput scan-line is NULL");
      for (uint64_t c = bL; c + bR < colExtent; ++c) {
        const tqacc::SPixelQueryOut qa = tqacc::PixelQuery<T>(rowA[c]);
        const tqacc::SPixelQueryOut qb = tqacc::PixelQuery<T>(rowB[c]);
        double eRe = 0.0, eIm = 0.0;
        if (qa.u4Complex && qb.u4Complex) {
          eRe = PartError(qa.f8Value, qb.f8Value);
          eIm = PartError(qa.f8Imag, qb.f8Imag);
        } else if (!qa.u4Complex && !qb.u4Complex) {
          eRe = PartError(qa.f8Value, qb.f8Value);
        } else {
          v.result = false;
        }
        if (!std::isnan(eRe)) v.realDiff += eRe;
        if (!std::isnan(eIm)) v.cpxDiff += eIm;
        if (!(std::isnan(eRe) || std::isnan(eIm) || eRe > threshold || eIm > threshold)) continue;
        ++v.count;
        v.realDiffErr += std::fabs(qa.f8Value - qb.f8Value);
        v.cpxDiffErr += std::fabs(qa.f8Imag - qb.f8Imag);
        if (ctx.bPrint) {
          tqcore::TqF(line.first, line.second,
                      "[imgCompare]: diff pixel at row=%zu col=%zu realErr=%f cpxErr=%f PixelA[%f,%f] PixelB[%f,%f]\n",
                      size_t(y0 + r), size_t(x0 + c), eRe, eIm, qa.f8Value, qa.f8Imag, qb.f8Value, qb.f8Imag);
          tqcore::CConsole::GetInstance().err(line.first);
        }
        if (!diff.isNIL()) {
          if (!writer) writer = std::make_unique<tqacc::CImage2DPixelWriter<T>>(diff);
          tqcore::CExpected<T*> at = writer->scanlineAt(ctx.szOffsetX + x0 + c, ctx.szOffsetY + y0 + r);
          if (at.isError()) return at.error();
          *at.get() = tqacc::PixelDiff<T>(rowA[c], rowB[c]);
        }
      }
    }
    first += n;
  }
  v.write(package.properties);
  return true;
}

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

}  // namespace

template <typename T>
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

template <typename T>
tqcore::CExpected<bool> compareImgAnal(const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                       const tqcore::CProperties& parameters) {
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
  const tqacc::CImage2DAnalyzer::Handler tileFunction = [&ctx](Package& package) {
    return CompareTile<T>(ctx, package);
  };
  tqcore::CExpected<std::string> made =
      tqacc::CAnalyzerFromLambda<tqacc::CImage2DAnalyzer::Handler>::make("IMG2DCOMPARE", tileFunction);
  if (made.isError()) return made.error();
  const std::string id = made.get();
  tqcore::CExpected<bool> verdict = compareImgAnal_invocation<T>(workA, maxCount);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  if (registry.contains(id)) {
    tqcore::CExpected<bool> removed = registry.itemRemove(id);
    if (removed.isError()) ___ct.logE(nullptr, "Could not unregister Analyzer: %s", removed.error().message());
  }
  return verdict;
}

#define TQ_EN_STATISTICS_COMPARE_INSTANCE(T)                                                                      \
  template tqcore::CExpected<bool> compareImgAnal<tqacc::T>(const tqacc::CImage2D&, const tqacc::CImage2D&, \
                                                             const tqcore::CProperties&);
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGB16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelGray8)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelGray16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGB24)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelBGR24)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelRGBA)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelABGR)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelF32)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexF32)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexI16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexU16)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexI32)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexU32)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelComplexF64)
TQ_EN_STATISTICS_COMPARE_INSTANCE(SPixelF64)
#undef TQ_EN_STATISTICS_COMPARE_INSTANCE

}  // namespace tq_en_statistics
