// Gamma-2 down-scaling entry: RGBA and ABGR block means here, every other type through
// Image2DScalingGamma2Other.
#include "acc_image2d_scaling.h"
#include "acc_image2d_scaling_walk.h"
#include "acc_image2d_utility.h"
#include "core_abort.h"
#include "core_trace.h"

namespace tqacc {

TQ_TRACE_MODULE("acc_image2d_scaling_gamma2_rgba");

namespace {

void TqSF_RGBA(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy, float) {
  detail::ScaleBlockMean<SPixelRGBA, unsigned int>("TqSF_RGBA", ___cm, "RGBA-SCALING-GAMMA2: E=%s\n", imgIn, imgOut,
                                                   szRx, szRy);
}
void TqSF_ABGR(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy, float) {
  detail::ScaleBlockMean<SPixelABGR, unsigned int>("TqSF_ABGR", ___cm, nullptr, imgIn, imgOut, szRx, szRy);
}

}  // namespace

void Image2DScalingGamma2(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  TQ_TRACE_SCOPE("tqacc::Image2DScalingGamma2");
  if (imgIn.isNIL() || imgOut.isNIL()) return;
  if (szRx != szRy) {
    TQ_BUG("szRx != szRy", "Different scaling factors for X and Y");
    return;
  }
  if (imgIn.info().type != imgOut.info().type) {
    TQ_BUG("imgIn.info().type != imgOut.info().type", "Input and output image pixel types do not match");
    return;
  }
  if (CImage2DUtility::IsZero(imgIn)) return;
  if (0 == szRx) {
    TQ_BUG("0 == szRx", "Invalid scaling factor");
    return;
  }
  if (ABGR == imgIn.info().type) TqSF_ABGR(imgIn, imgOut, szRx, szRy, 1.0f);
  else if (RGBA == imgIn.info().type) TqSF_RGBA(imgIn, imgOut, szRx, szRy, 1.0f);
  else Image2DScalingGamma2Other(imgIn, imgOut, szRx, szRy);
}

}  // namespace tqacc
