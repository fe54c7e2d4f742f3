#pragma once
// Column and row sums of an image region: for every line of one axis (a column or a row) the
// sum of the pixel magnitudes, of the real parts and of the imaginary parts, converted to the
// result type R and written into three caller buffers.
//
// One accumulator serves both axes and both regions: the rectangle walks its rows once and keeps
// one triple of double sums per line; the shape walks its merged spans. The pixel walks are
// compiled once per pixel record (TQ_IMPROC_LINE_SUM_INSTANCES); the checks and the writes,
// which depend on R, stay header code.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core_buffer_writer.h"
#include "improc_reduction.h"

namespace tqimproc {
namespace reduction {

enum class EAxis { kCOLUMN, kROW };

// The three running sums of every line of the window's axis, line i at index i - base. For the
// records without an imaginary part only the module sum is kept; `last bad` marks a line whose
// last counted pixel was non-finite (its imaginary sum then equals the module sum, else 0).
struct SLineSums {
  uint64_t base = 0;
  std::vector<double> module, real, imag;
  std::vector<uint8_t> lastBad;
  void reset(uint64_t first, uint64_t n) {
    base = first;
    module.assign(n, 0.0);
    real.assign(n, 0.0);
    imag.assign(n, 0.0);
    lastBad.assign(n, 0);
  }
};

// The shape's part of a call: the merged spans to walk (image grid, window-clipped), the lines
// that get an element (ascending) and the element count the capacity check asks for.
struct SShapeLines {
  std::vector<tqacc::SLine> spans;
  std::vector<uint64_t> lines;
  uint64_t needed = 0;
};

inline const char* const kCapacityMessages[3] = {
    "Error. The input array for module sums is not big enough to contain the result.",
    "Error. The input array for real sums is not big enough to contain the result.",
    "Error. The input array for complex sums is not big enough to contain the result."};

// The five window checks with the messages of the line sums (no values in the text).
inline tqcore::CExpected<bool> CheckLineWindow(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                               const SWindow& w) {
  if (image.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (w.x1 >= image.widthInPixel()) return TQ_ERROR("Error, the xEnd value must be less of image width.");
  if (w.y1 >= image.heightInPixel()) return TQ_ERROR("Error, the yEnd value must be less of image height.");
  if (w.x0 > w.x1) return TQ_ERROR("Error, the xEnd value must be higher than xStart.");
  if (w.y0 > w.y1) return TQ_ERROR("Error, the yEnd value must be higher than yStart.");
  return true;
}

// Reads "x", "y" (0 when unreadable) and "shape" (the getter's own error, unchanged), then
// checks the raw runs and lists the lines that get an element:
// - columns: a run above the image, or a run of a window row starting left of it, is "Shape
//   outside image."; the element count is the columns from the first to the last covered one;
// - rows: runs before the origin fall outside (unsigned wrap); every window row a run lies on
//   gets an element, also when its columns miss the window.
// The spans to walk are clipped to the window and merged per row, so each pixel counts once.
tqcore::CExpected<SShapeLines> ShapeLines(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis);

// The walk of one pixel record: sums of every line of the window (rectangle) or of the spans.
template <typename P>
tqcore::CExpected<bool> RectangleLineSums(const tqcore::CCoreTrace& trace, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis, bool skipNonFinite, SLineSums& sums);
template <typename P>
tqcore::CExpected<bool> ShapeLineSums(const tqcore::CCoreTrace& trace, const tqacc::CImage2D& image,
                                      const SWindow& w, EAxis axis, bool skipNonFinite,
                                      const std::vector<tqacc::SLine>& spans, SLineSums& sums);

#define TQ_IMPROC_LINE_SUM_INSTANCES(kw, P)                                                                     \
  kw template tqcore::CExpected<bool> tqimproc::reduction::RectangleLineSums<P>(                              \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&,                 \
      tqimproc::reduction::EAxis, bool, tqimproc::reduction::SLineSums&);                                      \
  kw template tqcore::CExpected<bool> tqimproc::reduction::ShapeLineSums<P>(                                  \
      const tqcore::CCoreTrace&, const tqacc::CImage2D&, const tqimproc::reduction::SWindow&,                 \
      tqimproc::reduction::EAxis, bool, const std::vector<tqacc::SLine>&, tqimproc::reduction::SLineSums&);

using TRectangleWalk = tqcore::CExpected<bool> (*)(const tqcore::CCoreTrace&, const tqacc::CImage2D&, const SWindow&,
                                                  EAxis, bool, SLineSums&);
using TShapeWalk = tqcore::CExpected<bool> (*)(const tqcore::CCoreTrace&, const tqacc::CImage2D&, const SWindow&,
                                              EAxis, bool, const std::vector<tqacc::SLine>&, SLineSums&);

// A finished double sum as R: U32 through a signed 64-bit truncation (low 32 bits; NaN, inf and
// |s| >= 2^63 give 0), U64 truncated with negative sums wrapping (NaN, inf, s >= 2^64 and
// s <= -2^63 give 2^63), float to nearest (inf beyond the range), double as is.
template <typename R>
inline R LineSumAs(double s) {
  if constexpr (std::is_same_v<R, uint32_t>) {
    if (!(std::fabs(s) < 0x1p63)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(s)));
  } else if constexpr (std::is_same_v<R, uint64_t>) {
    if (!(s < 0x1p64 && s > -0x1p63)) return uint64_t{1} << 63;
    if (s >= 0x1p63) return static_cast<uint64_t>(s - 0x1p63) + (uint64_t{1} << 63);
    if (s >= 0) return static_cast<uint64_t>(s);
    return static_cast<uint64_t>(static_cast<int64_t>(s));
  } else if constexpr (std::is_same_v<R, float>) {
    return ToFloat(s);
  } else {
    return s;
  }
}

// The three outputs in parameter order: module, real, imaginary.
struct SLineOutputs {
  tqcore::CBufferWriter* out[3];
};

template <typename R>
tqcore::CExpected<bool> CheckLineCapacity(const tqcore::CCoreTrace& ___ct, const SLineOutputs& o, uint64_t n) {
  for (int i = 0; i < 3; ++i)
    if (o.out[i]->capacityInBytes() / sizeof(R) < n) return TQ_ERROR(kCapacityMessages[i]);
  return true;
}

// One element at a byte offset; the writer's own error on failure.
template <typename R>
inline tqcore::CExpected<bool> WriteElement(tqcore::CBufferWriter& out, uint64_t offset, double s) {
  const R v = LineSumAs<R>(s);
  unsigned char bytes[sizeof(R)];
  std::memcpy(bytes, &v, sizeof(R));
  tqcore::CExpected<uint64_t> written = out.writeBytesAt(offset, bytes, sizeof(R));
  if (written.isError()) return written.error();
  return true;
}

// The three sums of line `line` (real, imaginary, module: the written order) at `offset` of
// each output, or at each output's count when `append`.
template <typename R>
tqcore::CExpected<bool> WriteLine(const SLineOutputs& o, const SLineSums& sums, uint64_t line, bool complex,
                                  bool append) {
  const uint64_t i = line - sums.base;
  const double module = sums.module[i];
  const double real = complex ? sums.real[i] : module;
  const double imag = complex ? sums.imag[i] : (sums.lastBad[i] ? module : 0.0);
  const double values[3] = {real, imag, module};
  tqcore::CBufferWriter* order[3] = {o.out[1], o.out[2], o.out[0]};
  for (int k = 0; k < 3; ++k) {
    tqcore::CExpected<bool> w =
        WriteElement<R>(*order[k], append ? order[k]->countInBytes() : line * sizeof(R), values[k]);
    if (w.isError()) return w.error();
  }
  return true;
}

// Over the rectangle: room for the last line + 1 elements, one leading zero append at each
// output's count (real, imaginary, module; the first failure is the result), then every line's
// sums at its own index. A failed row fetch leaves the outputs with the zero appends only.
// The pixel record enters only through its walk and whether it is complex.
template <typename R>
tqcore::CExpected<bool> LineSumsOverRectangle(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                              const SWindow& w, EAxis axis, bool skipNonFinite, const SLineOutputs& o,
                                              TRectangleWalk walk, bool complex) {
  tqcore::CExpected<bool> ok = CheckLineWindow(___ct, image, w);
  if (ok.isError()) return ok.error();
  const uint64_t first = EAxis::kCOLUMN == axis ? w.x0 : w.y0, last = EAxis::kCOLUMN == axis ? w.x1 : w.y1;
  ok = CheckLineCapacity<R>(___ct, o, last + 1);
  if (ok.isError()) return ok.error();
  const unsigned char zero[sizeof(R)] = {};
  tqcore::CExpected<uint64_t> appended[3] = {o.out[1]->writeBytesAt(o.out[1]->countInBytes(), zero, sizeof(R)),
                                             o.out[2]->writeBytesAt(o.out[2]->countInBytes(), zero, sizeof(R)),
                                             o.out[0]->writeBytesAt(o.out[0]->countInBytes(), zero, sizeof(R))};
  tqcore::CError firstFailure;
  bool failed = false;
  for (tqcore::CExpected<uint64_t>& a : appended) {
    if (!a.isError()) continue;
    if (!failed) firstFailure = a.error();
    else (void)a.error();
    failed = true;
  }
  if (failed) return firstFailure;
  SLineSums sums;
  ok = walk(___ct, image, w, axis, skipNonFinite, sums);
  if (ok.isError()) return ok.error();
  // Each output's elements first..last in one write (real, imaginary, module, as line by line):
  // the same bytes and counts as one write per element, without a writer call per element.
  std::vector<R> values(last - first + 1);
  tqcore::CBufferWriter* order[3] = {o.out[1], o.out[2], o.out[0]};
  for (int k = 0; k < 3; ++k) {
    for (uint64_t line = first; line <= last; ++line) {
      const uint64_t i = line - sums.base;
      const double module = sums.module[i];
      const double value = 2 == k ? module
                           : 0 == k ? (complex ? sums.real[i] : module)
                                    : (complex ? sums.imag[i] : (sums.lastBad[i] ? module : 0.0));
      values[line - first] = LineSumAs<R>(value);
    }
    tqcore::CExpected<uint64_t> written = order[k]->writeBytesAt(
        first * sizeof(R), reinterpret_cast<const unsigned char*>(values.data()), values.size() * sizeof(R));
    if (written.isError()) return written.error();
  }
  return true;
}

// Over the image's shape: one element appended per covered line, ascending. Every element must
// fit whole behind each output's count; otherwise nothing is written and the writer's "Request
// outside boundaries" is the result.
template <typename R>
tqcore::CExpected<bool> LineSumsOverShape(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis, bool skipNonFinite, const SLineOutputs& o,
                                          TShapeWalk walk, bool complex) {
  tqcore::CExpected<bool> ok = CheckLineWindow(___ct, image, w);
  if (ok.isError()) return ok.error();
  tqcore::CExpected<SShapeLines> shape = ShapeLines(___ct, image, w, axis);
  if (shape.isError()) return shape.error();
  const SShapeLines& lines = shape.get();
  ok = CheckLineCapacity<R>(___ct, o, lines.needed);
  if (ok.isError()) return ok.error();
  const uint64_t bytes = lines.lines.size() * sizeof(R);
  for (tqcore::CBufferWriter* out : {o.out[1], o.out[2], o.out[0]}) {
    if (bytes > out->capacityInBytes() - std::min(out->countInBytes(), out->capacityInBytes())) {
      const unsigned char zero[sizeof(R)] = {};
      tqcore::CExpected<uint64_t> refused = out->writeBytesAt(out->capacityInBytes(), zero, sizeof(R));
      if (refused.isError()) return refused.error();
      return TQ_ERROR("Request outside boundaries");
    }
  }
  SLineSums sums;
  ok = walk(___ct, image, w, axis, skipNonFinite, lines.spans, sums);
  if (ok.isError()) return ok.error();
  for (uint64_t line : lines.lines) {
    ok = WriteLine<R>(o, sums, line, complex, true);
    if (ok.isError()) return ok.error();
  }
  return true;
}

}  // namespace reduction

// The named kernels and region drivers share one signature: (image, xStart, xEnd, yStart, yEnd,
// skipNanInf, moduleSums, realSums, complexSums), bounds included; each instance has its own trace
// module "improc_tool".
#define TQ_IMPROC_LINE_SUM_FUNCTION(name)                                                                       \
  template <typename P, typename R>                                                                             \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNanInf, tqcore::CBufferWriter& moduleSums,              \
                               tqcore::CBufferWriter& realSums, tqcore::CBufferWriter& complexSums) {          \
    TQ_TRACE_MODULE("improc_tool");                                                                             \
    TQ_TRACE_SCOPE("tqimproc::" #name);
#define TQ_IMPROC_LINE_SUM_KERNEL(name, form, walk, axis)                                                       \
  TQ_IMPROC_LINE_SUM_FUNCTION(name)                                                                             \
  return reduction::form<R>(___ct, image, {xStart, xEnd, yStart, yEnd}, reduction::EAxis::axis, skipNanInf,    \
                            {{&moduleSums, &realSums, &complexSums}}, &reduction::walk<P>, reduction::kComplex<P>); \
  }
TQ_IMPROC_LINE_SUM_KERNEL(colSum, LineSumsOverRectangle, RectangleLineSums, kCOLUMN)
TQ_IMPROC_LINE_SUM_KERNEL(rowSum, LineSumsOverRectangle, RectangleLineSums, kROW)
TQ_IMPROC_LINE_SUM_KERNEL(colSumShape, LineSumsOverShape, ShapeLineSums, kCOLUMN)
TQ_IMPROC_LINE_SUM_KERNEL(rowSumShape, LineSumsOverShape, ShapeLineSums, kROW)
#undef TQ_IMPROC_LINE_SUM_KERNEL

// The region drivers: the shape kernel when "is_roi" is 1, the rectangle kernel otherwise.
#define TQ_IMPROC_LINE_SUM_ENTRY(name, rectangle, shape)                                                        \
  TQ_IMPROC_LINE_SUM_FUNCTION(name)                                                                             \
  return reduction::ByRegion(                                                                                   \
      image,                                                                                                    \
      [&] {                                                                                                     \
        return rectangle<P, R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, moduleSums, realSums, complexSums); \
      },                                                                                                        \
      [&] { return shape<P, R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, moduleSums, realSums, complexSums); }); \
  }
TQ_IMPROC_LINE_SUM_ENTRY(imageColSum, colSum, colSumShape)
TQ_IMPROC_LINE_SUM_ENTRY(imageRowSum, rowSum, rowSumShape)
#undef TQ_IMPROC_LINE_SUM_ENTRY
#undef TQ_IMPROC_LINE_SUM_FUNCTION

}  // namespace tqimproc
