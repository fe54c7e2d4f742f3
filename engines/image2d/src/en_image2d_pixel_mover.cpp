// The whole-pixel mover: circular shift, left-right and top-bottom flips and horizontal append
// are one row walk over the pixel record P. Each output row is fetched once, each source row it
// takes pixels from once, and pixels move by plain pointer copies. The typed entry points
// (tqimproc::circShift, fliplr, flipud, horizzontally_append_matrices) make the checks of their
// operation and create their trace module on first use.
#include "en_image2d_pixel_mover.h"

#include <cstring>
#include <utility>

#include "acc_circular_shift.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_reader.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"

namespace tq_en_image2d {

namespace {

constexpr const char* kIMPROC_TOOL = "improc_tool";
constexpr const char* kWIDTH = "Error, the input and output images must have the same width dimension.";
constexpr const char* kHEIGHT = "Error, the input and output images must have the same height dimension.";

// How output row y is made.
enum class EMove { kSHIFT, kFLIP_LR, kFLIP_UD, kAPPEND };

struct SMove {
  EMove kind;
  const CImage2D& first;
  const CImage2D* second;  // the append's second image
  CImage2D& out;
  const int64_t* xTable;  // the shift's source column of each output column
  const int64_t* yTable;  // and source row of each output row
};

// Row walk of one move; an error ends it at that row, earlier rows stay written.
template <typename P>
tqcore::CExpected<uint64_t> Move(const tqcore::CCoreTrace& ___ct, const SMove& m) {
  tqacc::CImage2DPixelReader<P> r1(m.first);
  tqacc::CImage2DPixelReader<P> r2(nullptr != m.second ? *m.second : m.first);
  tqacc::CImage2DPixelWriter<P> w(m.out);
  const uint64_t W = m.out.widthInPixel(), H = m.out.heightInPixel();
  const uint64_t w1 = m.first.widthInPixel();
  for (uint64_t y = 0; y < H; ++y) {
    const P* s1 = nullptr;
    const P* s2 = nullptr;
    P* o = nullptr;
    if (EMove::kAPPEND == m.kind) {
      auto eo = w.scanlineAt(0, y);
      if (eo.isError()) return eo.error();
      if (nullptr == (o = eo.get())) return TQ_ERROR("Output scan-line is NULL");
      auto e2 = r2.scanlineAt(0, y);
      if (e2.isError()) return e2.error();
      if (nullptr == (s2 = e2.get())) return TQ_ERROR("Second input scan-line is NULL");
      auto e1 = r1.scanlineAt(0, y);
      if (e1.isError()) return e1.error();
      if (nullptr == (s1 = e1.get())) return TQ_ERROR("First input scan-line is NULL");
    } else {
      uint64_t sy = y;
      if (EMove::kSHIFT == m.kind) sy = static_cast<uint64_t>(m.yTable[y]);
      if (EMove::kFLIP_UD == m.kind) sy = H - 1 - y;
      auto e1 = r1.scanlineAt(0, sy);
      if (e1.isError()) return e1.error();
      if (nullptr == (s1 = e1.get())) return TQ_ERROR("Input scan-line is NULL");
      auto eo = w.scanlineAt(0, y);
      if (eo.isError()) return eo.error();
      if (nullptr == (o = eo.get())) return TQ_ERROR("Output scan-line is NULL");
    }
    switch (m.kind) {
      case EMove::kSHIFT:
        for (uint64_t x = 0; x < W; ++x) o[x] = s1[m.xTable[x]];
        break;
      case EMove::kFLIP_LR:
        for (uint64_t x = 0; x < W; ++x) o[x] = s1[W - 1 - x];
        break;
      case EMove::kFLIP_UD:
        std::memcpy(o, s1, W * sizeof(P));
        break;
      case EMove::kAPPEND:
        std::memcpy(o, s1, w1 * sizeof(P));
        std::memcpy(o + w1, s2, (W - w1) * sizeof(P));
        break;
    }
  }
  return W * H;
}

// The last checks before any pixel is touched: the output must be writable and share no pixel
// with an input (a move over shared pixels reads what it has already overwritten).
tqcore::CExpected<bool> CheckOutput(const tqcore::CCoreTrace& ___ct, const CImage2D& out, const CImage2D& in1,
                                    const CImage2D* in2 = nullptr) {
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

// The start of a table that holds n entries, or null.
const int64_t* TableOf(const tqcore::CBuffer& table, uint64_t n) {
  if (table.isNIL() || table.countInBytes() < n * sizeof(int64_t)) return nullptr;
  tqcore::CUnsafeBufferReader reader(table);
  auto start = reader.charPtrAt(0);
  if (start.isError()) {
    (void)start.error();
    return nullptr;
  }
  return reinterpret_cast<const int64_t*>(start.get());
}

}  // namespace
}  // namespace tq_en_image2d

namespace tqimproc {

using tq_en_image2d::CImage2D;

template <typename P>
tqcore::CExpected<bool> circShift(const CImage2D& input, CImage2D& output, const tqmath::Vec<int64_t, 2>& shift) {
  TQ_TRACE_MODULE(tq_en_image2d::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::circShift");
  namespace ei = tq_en_image2d;
  auto checked = ei::CheckSameShape(___ct, input, output);
  if (checked.isError()) return checked.error();
  const uint64_t W = input.widthInPixel(), H = input.heightInPixel();
  // Both tables exist before any pixel is written, or the call ends here.
  tqcore::CHeapBuffer xTable = tqcore::CHeapBuffer::Create(W * sizeof(int64_t), 0, ___ct, __LINE__);
  tqcore::CHeapBuffer yTable = tqcore::CHeapBuffer::Create(H * sizeof(int64_t), 0, ___ct, __LINE__);
  if (xTable.isNIL() || yTable.isNIL() || xTable.capacityInBytes() < W * sizeof(int64_t) ||
      yTable.capacityInBytes() < H * sizeof(int64_t))
    return TQ_ERROR("Could not allocate the shift tables");
  tqacc::CShift tables(shift.at(0), shift.at(1), W, H, xTable, yTable);
  const int64_t* xs = ei::TableOf(xTable, W);
  const int64_t* ys = ei::TableOf(yTable, H);
  if (nullptr == xs || nullptr == ys) return TQ_ERROR("Could not allocate the shift tables");
  auto moved = ei::Move<P>(___ct, {ei::EMove::kSHIFT, input, nullptr, output, xs, ys});
  if (moved.isError()) return moved.error();
  return true;
}

template <typename P>
tqcore::CExpected<uint64_t> fliplr(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::fliplr");
  namespace ei = tq_en_image2d;
  auto checked = ei::CheckSameShape(___ct, input, output);
  if (checked.isError()) return checked.error();
  return ei::Move<P>(___ct, {ei::EMove::kFLIP_LR, input, nullptr, output, nullptr, nullptr});
}

template <typename P>
tqcore::CExpected<uint64_t> flipud(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::flipud");
  namespace ei = tq_en_image2d;
  auto checked = ei::CheckSameShape(___ct, input, output);
  if (checked.isError()) return checked.error();
  return ei::Move<P>(___ct, {ei::EMove::kFLIP_UD, input, nullptr, output, nullptr, nullptr});
}

// The checks of the append come first (AppendImages); this is its typed walk.
template <typename P>
tqcore::CExpected<uint64_t> horizzontally_append_matrices(const CImage2D& first, const CImage2D& second,
                                                          CImage2D& output) {
  TQ_TRACE_MODULE(tq_en_image2d::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::horizzontally_append_matrices");
  namespace ei = tq_en_image2d;
  return ei::Move<P>(___ct, {ei::EMove::kAPPEND, first, &second, output, nullptr, nullptr});
}

}  // namespace tqimproc

namespace tq_en_image2d {

namespace {

template <typename P>
struct STag {
  using type = P;
};
template <typename... P>
struct STypes {};
// The fifteen single-layer pixel records, types 1 to 15: the one table of the three operations.
using SingleLayer = STypes<tqacc::SPixelRGB16, tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelRGB24,
                           tqacc::SPixelBGR24, tqacc::SPixelRGBA, tqacc::SPixelABGR, tqacc::SPixelF32,
                           tqacc::SPixelComplexF32, tqacc::SPixelComplexI16, tqacc::SPixelComplexU16,
                           tqacc::SPixelComplexI32, tqacc::SPixelComplexU32, tqacc::SPixelComplexF64, tqacc::SPixelF64>;

// Calls fn(STag<P>) for the record of the type; false when the type has none.
template <typename Fn, typename... P>
bool Visit(STypes<P...>, tqacc::PixelType type, Fn&& fn) {
  return ((type == tqacc::PixelTypeFor<P>() ? (fn(STag<P>{}), true) : false) || ...);
}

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

tqcore::CExpected<bool> CircShiftByType(const tqcore::CCoreTrace& ___ct, const CImage2D& input, CImage2D& output,
                                        const tqmath::Vec<int64_t, 2>& shift) {
  tqcore::CExpected<bool> result = true;
  const bool known = Visit(SingleLayer{}, input.info().type, [&](auto tag) {
    result = tqimproc::circShift<typename decltype(tag)::type>(input, output, shift);
  });
  if (!known) return TQ_ERROR("Unsupported pixel type.");
  return result;
}

tqcore::CExpected<uint64_t> FlipByType(EFlip flip, const tqcore::CCoreTrace& ___ct, const CImage2D& input,
                                       CImage2D& output) {
  if (!Flips(flip, input.info().type)) return TQ_ERROR("Unsupported pixel type");
  tqcore::CExpected<uint64_t> result = uint64_t{0};
  Visit(SingleLayer{}, input.info().type, [&](auto tag) {
    using P = typename decltype(tag)::type;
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
  const bool known = Visit(SingleLayer{}, i1.type, [&](auto tag) {
    result = tqimproc::horizzontally_append_matrices<typename decltype(tag)::type>(first, second, output);
  });
  if (!known) return TQ_ERROR("Unsupported pixel type");
  return result;
}

}  // namespace tq_en_image2d
