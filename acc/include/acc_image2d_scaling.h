#pragma once
// Down-scaling by integer factors into an output image the caller has already created with
// the input's pixel type (the image tiler's quick-looks and scaled tiles). The entry functions
// return nothing: a call either scales or leaves the output untouched; failures show as bug
// reports and console lines.
#include <cstddef>
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_abort.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

// Each output pixel (i, j) is the input pixel (i*R, j*R); the output must measure
// ceil(W / R) by ceil(H / R).
TQACC_API void Image2DScalingFast(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy);

// Per-type work of the fast method. It copies whole pixels, so the accumulator types have no
// effect; they keep the helpers of the methods alike.
template <typename Pin, typename AccIn, typename Pout, typename AccOut>
class CScalingFastHelper {
 public:
  tqcore::CExpected<bool> scale(const CImage2D& in, CImage2D& out, size_t szRx, size_t szRy);
};

template <typename Pin, typename AccIn, typename Pout, typename AccOut>
tqcore::CExpected<bool> CScalingFastHelper<Pin, AccIn, Pout, AccOut>::scale(const CImage2D& in, CImage2D& out,
                                                                             size_t szRx, size_t szRy) {
  TQ_TRACE_MODULE("acc_image2d_scaling");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CScalingFastHelper", "scale");
  if (in.info().type != PixelTypeFor<Pin>()) return TQ_ERROR("Input type mismatch");
  if (out.info().type != PixelTypeFor<Pout>()) return TQ_ERROR("Output type mismatch");
  if (szRx != szRy) return TQ_ERROR("Rx must be equal to Ry");
  const uint64_t szR = szRx;
  // Outside the caller's contract (the entry reports it as a bug); never divided by.
  if (0 == szR) return TQ_ERROR("Invalid scaling factor");
  const uint64_t szW = in.info().szWidthInPixel;
  const uint64_t szH = in.info().szHeightInPixel;
  const uint64_t szWO = szW / szR + ((szW % szR) ? 1 : 0);
  const uint64_t szHO = szH / szR + ((szH % szR) ? 1 : 0);
  CImage2DPixelWriter<Pout> writer(out);
  if (UNDEF == writer.pixelType()) return TQ_ERROR("Cannot write to read-only image");
  CImage2DPixelReader<Pin> reader(in);
  if (szWO != writer.widthInPixel()) {
    TQ_BUG("szWO != out.widthInPixel()", "Invalid output width !");
    return TQ_ERROR("Invalid output width !");
  }
  if (szHO != writer.heightInPixel()) {
    TQ_BUG("szHO != out.heightInPixel()", "Invalid output height !");
    return TQ_ERROR("Invalid output height !");
  }
  for (uint64_t y = 0, j = 0; y < szH; y += szR, ++j) {
    auto expIn = reader.scanlineAt(0, y);
    if (expIn.isError()) return expIn.error();
    auto expOut = writer.scanlineAt(0, j);
    if (expOut.isError()) return expOut.error();
    const Pin* pIn = expIn.get();
    Pout* pOut = expOut.get();
    for (uint64_t x = 0; x < szW; x += szR) *pOut++ = pIn[x];
  }
  return true;
}

}  // namespace tqacc
