// The column and row sum walks of the real and grey records, and the shape's lines.
#include "improc_line_sums_walk.h"

TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelF32)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelF64)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelGray16)
TQ_IMPROC_LINE_SUM_INSTANCES(, ::tqacc::SPixelGray8)

namespace tqimproc {
namespace reduction {

tqcore::CExpected<SShapeLines> ShapeLines(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image,
                                          const SWindow& w, EAxis axis) {
  const tqcore::CProperties properties = image.properties();
  const uint64_t originX = tqcore::PGet<uint64_t>(properties, "x", 0);
  const uint64_t originY = tqcore::PGet<uint64_t>(properties, "y", 0);
  tqcore::CError failure;
  bool failed = false;
  const tqacc::CShape shape = tqcore::PGet<tqacc::CShape>(
      properties, "shape", tqacc::CShape(), [&failure, &failed](const std::string&, const tqcore::CError& error) {
        failure = error;
        failed = true;
      });
  if (failed) return failure;
  std::vector<tqacc::SLine> runs;
  shape.scanlines(runs, 1000000);

  SShapeLines out;
  const bool columns = EAxis::kCOLUMN == axis;
  std::vector<uint8_t> covered(columns ? w.x1 - w.x0 + 1 : w.y1 - w.y0 + 1, 0);
  uint64_t lo = image.widthInPixel() - 1, hi = 0;
  bool inRows = false;
  for (const tqacc::SLine& run : runs) {
    if (columns && run.szRow < originY) return TQ_ERROR("Shape outside image.");
    const uint64_t r = run.szRow - originY;  // a row above the origin wraps out of the window
    if (r < w.y0 || r > w.y1) continue;
    if (!columns) {
      covered[r - w.y0] = 1;
      continue;
    }
    if (run.szFirstColumn < originX) return TQ_ERROR("Shape outside image.");
    if (run.szFirstColumn > run.szLastColumn) continue;
    const uint64_t first = run.szFirstColumn - originX, last = run.szLastColumn - originX;
    inRows = true;
    lo = std::min(lo, first);
    hi = std::max(hi, last);
    for (uint64_t m = std::max(first, w.x0); m <= std::min(last, w.x1); ++m) covered[m - w.x0] = 1;
  }
  const uint64_t base = columns ? w.x0 : w.y0;
  for (uint64_t i = 0; i < covered.size(); ++i)
    if (covered[i]) out.lines.push_back(base + i);
  if (!columns) {
    out.needed = out.lines.size();
  } else if (inRows) {
    const uint64_t first = std::max(w.x0, lo), last = std::min(w.x1, hi);
    out.needed = last < first ? 0 : last - first + 1;
  }
  // The same property read again gives the window's merged spans (each pixel once).
  tqcore::CExpected<std::vector<tqacc::SLine>> spans = ShapeSpans(___ct, image, w);
  if (spans.isError()) return spans.error();
  out.spans = std::move(spans.get());
  return out;
}

}  // namespace reduction
}  // namespace tqimproc
