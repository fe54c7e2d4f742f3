// Gamma-2 down-scaling of every pixel type but RGBA and ABGR: block means for grey, real and
// 24-bit colour pixels, diagonal means for RGBF32 and complex pixels; RGB16 is left as it is.
#include <functional>
#include <iterator>

#include "acc_image2d_scaling.h"
#include "acc_image2d_scaling_walk.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"

namespace tqacc {

TQ_TRACE_MODULE("acc_image2d_scaling_gamma2_other");

namespace {

using FnScaling = std::function<void(const CImage2D&, CImage2D&, size_t, size_t, float)>;

template <typename P, typename A>
struct SMeanEntry {
  const char* name;
  const char* format;
  void operator()(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy, float) const {
    detail::ScaleBlockMean<P, A>(name, ___cm, format, imgIn, imgOut, szRx, szRy);
  }
};

template <typename P>
void WalkGamma2(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t, float gamma) {
  detail::DiagonalWalk<P>(imgIn, imgOut, szRx, detail::SGamma2Term<P>{gamma});
}

void UndefinedGamma2(const CImage2D& imgIn, CImage2D&, size_t, size_t, float) {
  tqcore::CConsole::GetInstance().perr("[GAMMA2-OTHER]: UNDEFINED FOR %s\n", PixelTypeToString(imgIn.info().type));
}

// RGB16 has no gamma-2 result: the output keeps what it held.
void KeepRgb16(const CImage2D&, CImage2D&, size_t, size_t, float) {}

// Indexed by the pixel type code; LYNF32 and HSI stay empty.
const FnScaling TqAFN[22] = {
    UndefinedGamma2,                                                                         // UNDEF
    KeepRgb16,                                                                               // RGB16
    SMeanEntry<SPixelGray8, unsigned char>{"TqSF_GRY08", "GRAY8-SCALING-GAMMA2: E=%s\n"},    // GRAY8
    SMeanEntry<SPixelGray16, unsigned short>{"TqSF_GRY16", "GRAY16-SCALING-GAMMA2: E=%s\n"}, // GRAY16
    SMeanEntry<SPixelRGB24, unsigned int>{"TqSF_RGB24", "RGB24-SCALING-GAMMA2: E=%s\n"},     // RGB24
    SMeanEntry<SPixelBGR24, unsigned int>{"TqSF_BGR24", "BGR24-SCALING-GAMMA2: E=%s\n"},     // BGR24
    UndefinedGamma2,                                                                         // RGBA
    UndefinedGamma2,                                                                         // ABGR
    SMeanEntry<SPixelF32, float>{"TqSF_REAL4", "REAL32-SCALING-GAMMA2: E=%s\n"},             // REAL32
    WalkGamma2<SPixelComplexF32>,                                                            // CPXF32
    WalkGamma2<SPixelComplexI16>,                                                            // CPXI16
    WalkGamma2<SPixelComplexU16>,                                                            // CPXU16
    WalkGamma2<SPixelComplexI32>,                                                            // CPXI32
    WalkGamma2<SPixelComplexU32>,                                                            // CPXU32
    UndefinedGamma2,                                                                         // CPXF64
    SMeanEntry<SPixelF64, double>{"TqSF_REAL8", "REAL64-SCALING-GAMMA2: E=%s\n"},            // REAL64
    WalkGamma2<SPixelRGBF32>,                                                                // RGBF32
    UndefinedGamma2,                                                                         // CH4F32
    UndefinedGamma2,                                                                         // LYNU08
    UndefinedGamma2,                                                                         // LYNU16
    FnScaling(),                                                                             // LYNF32
    FnScaling(),                                                                             // HSI
};

}  // namespace

void Image2DScalingGamma2Other(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  TQ_TRACE_SCOPE("tqacc::Image2DScalingGamma2Other");
  if (imgIn.isNIL() || imgOut.isNIL()) return;
  if (imgIn.info().type != imgOut.info().type) {
    TQ_BUG("imgIn.info().type != imgOut.info().type", "Input and output image pixel types do not match");
    return;
  }
  const size_t szIndex = static_cast<size_t>(imgIn.info().type);
  if (szIndex >= std::size(TqAFN)) {
    TQ_BUG("szIndex >= TQ_CORE_ARRAY_SIZE(TqAFN)", "Invalid array size");
    return;
  }
  if (RGBA == szIndex) {
    TQ_BUG("szIndex == static_cast<size_t>(PixelType::RGBA)", "Not with this array");
    return;
  }
  if (ABGR == szIndex) {
    TQ_BUG("szIndex == static_cast<size_t>(PixelType::ABGR)", "Not with this array");
    return;
  }
  if (szRx != szRy) {
    TQ_BUG("szRx != szRy", "Different scaling factors for X and Y");
    return;
  }
  if (nullptr == TqAFN[szIndex]) {
    TQ_BUG("nullptr == TqAFN[szIndex]", "Functor pointer is NULL");
    return;
  }
  if (0 == szRx) {
    TQ_BUG("0 == szRx", "Invalid scaling factor");
    return;
  }
  TqAFN[szIndex](imgIn, imgOut, szRx, szRy, 1.0f);
}

}  // namespace tqacc
