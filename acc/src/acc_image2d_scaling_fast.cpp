// Fast down-scaling: one input sample per output pixel, dispatched by the input's pixel type.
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

TQ_TRACE_MODULE("acc_image2d_scaling_fast");

namespace {

using FnScaling = std::function<void(const CImage2D&, CImage2D&, size_t, size_t)>;

template <typename P, typename Acc>
void ScaleFastFor(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  auto exp = CScalingFastHelper<P, Acc, P, Acc>{}.scale(imgIn, imgOut, szRx, szRy);
  detail::PrintScalingError("E=%s\n", exp);
}

void UndefinedFast(const CImage2D& imgIn, CImage2D&, size_t, size_t) {
  tqcore::CConsole::GetInstance().perr("[FAST]: UNDEFINED FOR %s\n", PixelTypeToString(imgIn.info().type));
}

// Indexed by the pixel type code; LYNF32 and HSI stay empty.
const FnScaling TqAFN[22] = {
    UndefinedFast,                                  // UNDEF
    ScaleFastFor<SPixelRGB16, unsigned int>,        // RGB16
    ScaleFastFor<SPixelGray8, unsigned int>,        // GRAY8
    ScaleFastFor<SPixelGray16, unsigned int>,       // GRAY16
    ScaleFastFor<SPixelRGB24, unsigned int>,        // RGB24
    ScaleFastFor<SPixelBGR24, unsigned int>,        // BGR24
    ScaleFastFor<SPixelRGBA, unsigned int>,         // RGBA
    ScaleFastFor<SPixelABGR, unsigned int>,         // ABGR
    ScaleFastFor<SPixelF32, float>,                 // REAL32
    ScaleFastFor<SPixelComplexF32, float>,          // CPXF32
    ScaleFastFor<SPixelComplexI16, int>,            // CPXI16
    ScaleFastFor<SPixelComplexU16, unsigned int>,   // CPXU16
    ScaleFastFor<SPixelComplexI32, int>,            // CPXI32
    ScaleFastFor<SPixelComplexU32, unsigned int>,   // CPXU32
    UndefinedFast,                                  // CPXF64
    ScaleFastFor<SPixelF64, double>,                // REAL64
    UndefinedFast,                                  // RGBF32
    UndefinedFast,                                  // CH4F32
    UndefinedFast,                                  // LYNU08
    UndefinedFast,                                  // LYNU16
    FnScaling(),                                    // LYNF32
    FnScaling(),                                    // HSI
};

}  // namespace

void Image2DScalingFast(const CImage2D& imgIn, CImage2D& imgOut, size_t szRx, size_t szRy) {
  TQ_TRACE_SCOPE("tqacc::Image2DScalingFast");
  if (!detail::ScalingEntryChecks(TqAFN, imgIn, imgOut, szRx, szRy, false, ___ct)) return;
  TqAFN[static_cast<size_t>(imgIn.info().type)](imgIn, imgOut, szRx, szRy);
}

}  // namespace tqacc
