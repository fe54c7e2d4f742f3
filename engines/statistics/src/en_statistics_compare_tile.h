#pragma once
// The per-tile pixel comparison: the tile function compares the tile's own pixels with image B
// at the same image coordinates, counts and sums the differing pairs, prints them and writes
// their difference pixels. Included by the three sources that instantiate it, five pixel
// records each, to keep every source quick to compile.
#include <cmath>
#include <memory>

#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_diff.h"
#include "acc_pixel_query.h"
#include "core_array.h"
#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "en_statistics_compare.h"

namespace tq_en_statistics {

namespace {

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

}  // namespace

template <typename T>
tqacc::CImage2DAnalyzer::Handler MakeTileFunction(const SCompareContext& context) {
  return [&context](Package& package) { return CompareTile<T>(context, package); };
}

}  // namespace tq_en_statistics

#define TQ_EN_STATISTICS_COMPARE_INSTANCE(T)         \
  template tqacc::CImage2DAnalyzer::Handler          \
  tq_en_statistics::MakeTileFunction<tqacc::T>(const tq_en_statistics::SCompareContext&);
