// The whole-pixel mover: circular shift, left-right and top-bottom flips and horizontal append
// are one row walk over the pixel record P (en_image2d_pixel_move.h). Each output row is fetched
// once, each source row it takes pixels from once, and pixels move by plain pointer copies. The
// typed entry points (tqimproc::circShift, fliplr, flipud, horizzontally_append_matrices) make
// the checks of their operation and create their trace module on first use. This module holds
// the checks, the flips and the append; the shift is in en_image2d_pixel_mover_shift.cpp.
#include "en_image2d_pixel_mover.h"

#include <type_traits>
#include <utility>

#include "acc_image2d_reader.h"
#include "en_image2d_pixel_move.h"

namespace tq_en_image2d::mover {

namespace {
constexpr const char* kWIDTH = "Error, the input and output images must have the same width dimension.";
constexpr const char* kHEIGHT = "Error, the input and output images must have the same height dimension.";
}  // namespace

// The last checks before any pixel is touched: the output must be writable and share no pixel
// with an input (a move over shared pixels reads what it has already overwritten).
tqcore::CExpected<bool> CheckOutput(const tqcore::CCoreTrace& ___ct, const CImage2D& out, const CImage2D& in1,
                                    const CImage2D* in2) {
  if (out.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  if (SharePixels(in1, out) || (nullptr != in2 && SharePixels(*in2, out)))
    return TQ_ERROR("Input and output images share pixels");
  return true;
}

// The size and type checks of the shift and the flips, in their order.
tqcore::CExpected<bool> CheckSameShape(const tqcore::CCoreTrace& ___ct, const CImage2D& in, const CImage2D& out) {
  if (in.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (out.info().szWidthInPixel != in.info().szWidthInPixel) return TQ_ERROR(kWIDTH);
  if (out.info().szHeightInPixel != in.info().szHeightInPixel) return TQ_ERROR(kHEIGHT);
  if (out.info().type != in.info().type)
    return TQ_ERROR("Error, the input and output images must have the same pixel type.");
  return CheckOutput(___ct, out, in);
}

// A flip after its checks, in the typed entry point's scope.
template <EMove kKind, typename P>
tqcore::CExpected<uint64_t> Flipped(const tqcore::CCoreTrace& ___ct, const CImage2D& input, CImage2D& output) {
  auto checked = CheckSameShape(___ct, input, output);
  if (checked.isError()) return checked.error();
  return Move<kKind, P>(___ct, {input, nullptr, output, nullptr, nullptr});
}

}  // namespace tq_en_image2d::mover

namespace tqimproc {

using tq_en_image2d::CImage2D;

template <typename P>
tqcore::CExpected<uint64_t> fliplr(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::mover::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::fliplr");
  return tq_en_image2d::mover::Flipped<tq_en_image2d::mover::EMove::kFLIP_LR, P>(___ct, input, output);
}

template <typename P>
tqcore::CExpected<uint64_t> flipud(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::mover::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::flipud");
  return tq_en_image2d::mover::Flipped<tq_en_image2d::mover::EMove::kFLIP_UD, P>(___ct, input, output);
}

// The checks of the append come first (AppendImages); this is its typed walk.
template <typename P>
tqcore::CExpected<uint64_t> horizzontally_append_matrices(const CImage2D& first, const CImage2D& second,
                                                          CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::mover::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::horizzontally_append_matrices");
  namespace ei = tq_en_image2d::mover;
  return ei::Move<ei::EMove::kAPPEND, P>(___ct, {first, &second, output, nullptr, nullptr});
}

}  // namespace tqimproc

namespace tq_en_image2d {

using namespace mover;

namespace {

// The flips mirror these types; REAL32 and REAL64 only top to bottom.
bool Flips(EFlip flip, tqacc::PixelType type) {
  switch (type) {
    case tqacc::GRAY8:
    case tqacc::GRAY16:
    case tqacc::RGB24:
    case tqacc::BGR24:
      return true;
    case tqacc::REAL32:
    case tqacc::REAL64:
      return EFlip::kUP_DOWN == flip;
    default:
      return false;
  }
}

template <typename P>
constexpr bool kFlipRecord =
    std::is_same_v<P, tqacc::SPixelGray8> || std::is_same_v<P, tqacc::SPixelGray16> ||
    std::is_same_v<P, tqacc::SPixelRGB24> || std::is_same_v<P, tqacc::SPixelBGR24> ||
    std::is_same_v<P, tqacc::SPixelF32> || std::is_same_v<P, tqacc::SPixelF64>;

// One image's pixels as memory: rows of rowBytes bytes, stride bytes apart from base.
struct SSpan {
  uintptr_t base;
  uint64_t stride;
  uint64_t rowBytes;
  uint64_t rows;
  uintptr_t end() const { return base + (rows - 1) * stride + rowBytes; }
};

bool SpanOf(const CImage2D& image, SSpan& span) {
  if (image.isNIL() || 0 == image.widthInPixel() || 0 == image.heightInPixel()) return false;
  tqacc::CImage2DReader reader(image);
  auto first = reader.scanlineAt(0, 0);
  if (first.isError()) {
    (void)first.error();
    return false;
  }
  span = {reinterpret_cast<uintptr_t>(first.get()), 0, image.widthInPixel() * image.depthInBytes(),
          image.heightInPixel()};
  span.stride = span.rowBytes;
  if (span.rows > 1) {
    auto second = reader.scanlineAt(0, 1);
    if (second.isError()) {
      (void)second.error();
      return false;
    }
    span.stride = reinterpret_cast<uintptr_t>(second.get()) - span.base;
  }
  return true;
}

}  // namespace

bool SharePixels(const CImage2D& a, const CImage2D& b) {
  SSpan sa{}, sb{};
  if (!SpanOf(a, sa) || !SpanOf(b, sb)) return false;
  if (sa.end() <= sb.base || sb.end() <= sa.base) return false;
  // A single row lies on the other image's grid.
  if (1 == sa.rows) sa.stride = sb.stride;
  if (1 == sb.rows) sb.stride = sa.stride;
  const uint64_t s = sa.stride;
  // Rows that do not lie on one grid of whole rows: the ranges overlap, so refuse.
  if (sb.stride != s || 0 == s || sa.rowBytes > s || sb.rowBytes > s) return true;
  if (sa.base > sb.base) std::swap(sa, sb);
  // b's row k starts q rows and m bytes after a's row 0: it meets a's row q + k in the bytes
  // [m, m + rowBytes), and when it runs past the end of that grid row also a's row q + k + 1.
  const uint64_t d = sb.base - sa.base, q = d / s, m = d % s;
  if (q < sa.rows && m < sa.rowBytes) return true;
  return q + 1 < sa.rows && m + sb.rowBytes > s;
}

tqcore::CExpected<uint64_t> FlipByType(EFlip flip, const tqcore::CCoreTrace& ___ct, const CImage2D& input,
                                       CImage2D& output) {
  if (!Flips(flip, input.info().type)) return TQ_ERROR("Unsupported pixel type");
  tqcore::CExpected<uint64_t> result = uint64_t{0};
  Visit(SingleLayerRecords{}, input.info().type, [&](auto tag) {
    using P = typename decltype(tag)::type;
    // Only the records of the types above get flip instances.
    if constexpr (kFlipRecord<P>)
      result = (EFlip::kLEFT_RIGHT == flip) ? tqimproc::fliplr<P>(input, output) : tqimproc::flipud<P>(input, output);
  });
  return result;
}

tqcore::CExpected<uint64_t> AppendImages(const CImage2D& first, const CImage2D& second, CImage2D& output) {
  TQ_TRACE_MODULE(kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::horizzontally_append_matrices");
  if (first.isNIL()) return TQ_ERROR("Error, the first image is NIL.");
  if (second.isNIL()) return TQ_ERROR("Error, the second image is NIL.");
  const CImage2D::Info &i1 = first.info(), &i2 = second.info(), &io = output.info();
  if (i2.szHeightInPixel != i1.szHeightInPixel) return TQ_ERROR("Error. The two images must have the same number of rows.");
  if (uint64_t(i1.szWidthInPixel) + i2.szWidthInPixel != io.szWidthInPixel) return TQ_ERROR(kWIDTH);
  if (io.szHeightInPixel != i1.szHeightInPixel)
    return TQ_ERROR("Error, the input and output images must have the same height  dimension.");
  if (i2.type != i1.type) return TQ_ERROR("Error, the first and second images must have the same pixel type.");
  if (io.type != i1.type)
    return TQ_ERROR("Error, the first, second and output images must have the same pixel type.");
  auto writable = CheckOutput(___ct, output, first, &second);
  if (writable.isError()) return writable.error();
  tqcore::CExpected<uint64_t> result = uint64_t{0};
  const bool known = Visit(SingleLayerRecords{}, i1.type, [&](auto tag) {
    result = tqimproc::horizzontally_append_matrices<typename decltype(tag)::type>(first, second, output);
  });
  if (!known) return TQ_ERROR("Unsupported pixel type");
  return result;
}

}  // namespace tq_en_image2d
