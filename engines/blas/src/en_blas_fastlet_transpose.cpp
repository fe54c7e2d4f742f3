// BLAS::TRANSPOSE: output pixel (column y, row x) = input pixel (column x, row y), copied whole
// for every one-layer pixel type; the input is read row by row, the output filled column by
// column.
#include <string>

#include "acc_image2d_reader.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_transpose");

namespace tq_en_blas {

namespace {

using Analyzer = Result (*)(const tqacc::CImage2D&, tqacc::CImage2D&);

// The byte run [first, last) that row y of the image spans.
std::pair<const unsigned char*, const unsigned char*> RowSpan(tqacc::CImage2DReader& reader, const tqacc::CImage2D& image,
                                                              uint64_t y) {
  auto exp = reader.scanlineAt(0, y);
  if (exp.isError()) {
    (void)exp.error();
    return {nullptr, nullptr};
  }
  const unsigned char* first = exp.get();
  return {first, first + image.widthInPixel() * image.depthInBytes()};
}

// Whether any row of one image overlaps any row of the other (the same image, a sub-image of
// it, or windows of one parent that cross): the rows of each lie at increasing addresses, so
// one sweep over both row lists decides it.
bool SharePixels(const tqacc::CImage2D& a, const tqacc::CImage2D& b) {
  tqacc::CImage2DReader ra(a), rb(b);
  uint64_t i = 0, j = 0;
  while (i < a.heightInPixel() && j < b.heightInPixel()) {
    const auto sa = RowSpan(ra, a, i);
    const auto sb = RowSpan(rb, b, j);
    if (sa.first == nullptr || sb.first == nullptr) return false;
    if (sa.first < sb.second && sb.first < sa.second) return true;
    if (sa.second <= sb.first) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

template <typename P>
Result transposeAnalyzer(const tqacc::CImage2D& in, tqacc::CImage2D& out) {
  TQ_TRACE_SCOPE("tq_en_blas::transposeAnalyzer");
  tqacc::CImage2DPixelReader<P> reader(in);
  tqacc::CImage2DPixelWriter<P> writer(out);
  const uint64_t width = in.widthInPixel(), height = in.heightInPixel();
  for (uint64_t y = 0; y < height; ++y) {
    auto expRow = reader.scanlineAt(0, y);
    if (expRow.isError()) return expRow.error();
    const P* row = expRow.get();
    for (uint64_t x = 0; x < width; ++x) {
      auto expOut = writer.scanlineAt(y, x);
      if (expOut.isError()) return expOut.error();
      *expOut.get() = row[x];
    }
  }
  return true;
}

namespace {

Analyzer AnalyzerFor(tqacc::PixelType type) {
  switch (type) {
#define TQ_EN_BLAS_TRANSPOSE_CASE(P, code) \
  case tqacc::code:                        \
    return &transposeAnalyzer<tqacc::P>;
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelRGB16, RGB16)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelGray8, GRAY8)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelGray16, GRAY16)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelRGB24, RGB24)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelBGR24, BGR24)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelRGBA, RGBA)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelABGR, ABGR)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelF32, REAL32)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexF32, CPXF32)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexI16, CPXI16)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexU16, CPXU16)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexI32, CPXI32)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexU32, CPXU32)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelComplexF64, CPXF64)
    TQ_EN_BLAS_TRANSPOSE_CASE(SPixelF64, REAL64)
#undef TQ_EN_BLAS_TRANSPOSE_CASE
    default:
      return nullptr;
  }
}

}  // namespace

Result transpose(const tqacc::CImage2D& in, tqacc::CImage2D& out) {
  TQ_TRACE_SCOPE("tq_en_blas::transpose");
  if (in.isNIL()) return TQ_ERROR("Input image is NIL.");
  if (out.isNIL()) return TQ_ERROR("Output image is NIL.");
  if (in.widthInPixel() != out.heightInPixel()) return TQ_ERROR("Wrong output image height dimension.");
  if (in.heightInPixel() != out.widthInPixel()) return TQ_ERROR("Wrong output image width dimension.");
  if (in.info().type != out.info().type) return TQ_ERROR("Wrong output image pixel type.");
  const Analyzer analyzer = AnalyzerFor(in.info().type);
  if (analyzer == nullptr) return TQ_ERROR("Unsupported pixel type");
  // Copying into a read-only output would break the pixel writer's contract, and into the
  // input's own pixels would overwrite them before they are read.
  if (out.isReadOnly()) return TQ_ERROR("Output image is read-only.");
  if (SharePixels(in, out)) return TQ_ERROR("Output image shares pixels with the input.");
  return analyzer(in, out);
}

void fastlet_transpose() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_transpose");
  const FnTranspose callable = [](const tqacc::CImage2D& in, tqacc::CImage2D& out) -> Result {
    return transpose(in, out);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_TRANSPOSE, callable, ___ct);
}

void remove_fastlet_transpose() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_transpose");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_TRANSPOSE, "fsr.fastletRemove(TQ_FASTLET_BLAS_TRANSPOSE)", ___ct);
}

}  // namespace tq_en_blas
