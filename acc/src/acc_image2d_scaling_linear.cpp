// Linear down-scaling: block diagonals for grey, real, RGB16, RGBF32 and complex pixels, block
// means for the byte-colour types; dispatched by the input's pixel type.
#include <functional>
#include <iterator>

#include "acc_image2d_scaling.h"
#include "acc_image2d_scaling_walk.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"

namespace tqacc {

TQ_TRACE_MODULE("acc_image2d_scaling_linear");

namespace {

using FnScaling = std::function<void(const CImage2D&, CImage2D&, size_t, size_t)>;

template <typename P, typename A>
void ScaleLinearFor(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  auto exp = CScalingLinearHelper<P, A, P, A, detail::kSCALING_BLOCK_ROWS>::scale(imgIn, imgOut, szRx, szRy);
  detail::PrintScalingError("E=%s\n", exp);
}

void TqSF_RGB24(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  detail::ScaleBlockMean<SPixelRGB24, unsigned int>("TqSF_RGB24", ___cm, "RGB24-SCALING-LINEAR: E=%s\n", imgIn, imgOut,
                                                    szRx, szRy);
}
void TqSF_BGR24(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  detail::ScaleBlockMean<SPixelBGR24, unsigned int>("TqSF_BGR24", ___cm, "BGR24-SCALING-LINEAR: E=%s\n", imgIn, imgOut,
                                                    szRx, szRy);
}
void TqSF_RGB32(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  detail::ScaleBlockMean<SPixelRGBA, unsigned int>("TqSF_RGB32", ___cm, nullptr, imgIn, imgOut, szRx, szRy);
}
void TqSF_BGR32(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  detail::ScaleBlockMean<SPixelABGR, unsigned int>("TqSF_BGR32", ___cm, nullptr, imgIn, imgOut, szRx, szRy);
}

template <typename P>
void WalkLinear(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t) {
  detail::DiagonalWalk<P>(imgIn, imgOut, szRx, detail::SLinearTerm<P>{});
}

void UndefinedLinear(const CImage2D& imgIn, CImage2D&, size_t, size_t) {
  tqcore::CConsole::GetInstance().perr("[LINEAR]: UNDEFINED FOR %s\n", PixelTypeToString(imgIn.info().type));
}

// Indexed by the pixel type code; LYNF32 and HSI stay empty.
const FnScaling TqAFN[22] = {
    UndefinedLinear,                                // UNDEF
    WalkLinear<SPixelRGB16>,                        // RGB16
    ScaleLinearFor<SPixelGray8, unsigned int>,      // GRAY8
    ScaleLinearFor<SPixelGray16, unsigned int>,     // GRAY16
    TqSF_RGB24,                                     // RGB24
    TqSF_BGR24,                                     // BGR24
    TqSF_RGB32,                                     // RGBA
    TqSF_BGR32,                                     // ABGR
    ScaleLinearFor<SPixelF32, float>,               // REAL32
    WalkLinear<SPixelComplexF32>,                   // CPXF32
    WalkLinear<SPixelComplexI16>,                   // CPXI16
    WalkLinear<SPixelComplexU16>,                   // CPXU16
    WalkLinear<SPixelComplexI32>,                   // CPXI32
    WalkLinear<SPixelComplexU32>,                   // CPXU32
    UndefinedLinear,                                // CPXF64
    ScaleLinearFor<SPixelF64, double>,              // REAL64
    WalkLinear<SPixelRGBF32>,                       // RGBF32
    UndefinedLinear,                                // CH4F32
    UndefinedLinear,                                // LYNU08
    UndefinedLinear,                                // LYNU16
    FnScaling(),                                    // LYNF32
    FnScaling(),                                    // HSI
};

}  // namespace

void Image2DScalingLinear(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  TQ_TRACE_SCOPE("tqacc::Image2DScalingLinear");
  if (!detail::ScalingEntryChecks(TqAFN, imgIn, imgOut, szRx, szRy, true, ___ct)) return;
  TqAFN[static_cast<size_t>(imgIn.info().type)](imgIn, imgOut, szRx, szRy);
}

}  // namespace tqacc
