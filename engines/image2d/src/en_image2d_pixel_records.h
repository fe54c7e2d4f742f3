#pragma once
// The fifteen single-layer pixel records, types 1 to 15, as one type list: the table through
// which the operators that take any of them reach their typed code.
#include "acc_pixel_types.h"

namespace tq_en_image2d {

template <typename... P>
struct STypes {};

using SingleLayerRecords =
    STypes<tqacc::SPixelRGB16, tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelRGB24, tqacc::SPixelBGR24,
           tqacc::SPixelRGBA, tqacc::SPixelABGR, tqacc::SPixelF32, tqacc::SPixelComplexF32, tqacc::SPixelComplexI16,
           tqacc::SPixelComplexU16, tqacc::SPixelComplexI32, tqacc::SPixelComplexU32, tqacc::SPixelComplexF64,
           tqacc::SPixelF64>;

}  // namespace tq_en_image2d
