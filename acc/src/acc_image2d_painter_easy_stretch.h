#pragma once
// What the two variants of the 8-bit stretch share inside the library: the statistics run, the
// messages of the checks and the dispatch by the source's record.
#include "acc_image2d.h"
#include "acc_image2d_painter_easy_parallel.h"
#include "acc_pixel_types.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"

namespace tqacc {
namespace detail {

inline constexpr const char* kOnlyUint8Inputs =
    "Only GRAY8, GRAY16, REAL32, REAL64, CPXF32, CPXF64 input real images allowed.";
inline constexpr const char* kMustGray8 = "Destination images pixel type must be real GRAY8.";

inline bool AcceptsUint8Input(PixelType t) {
  return t == GRAY8 || t == GRAY16 || t == REAL32 || t == REAL64 || t == CPXF32 || t == CPXF64;
}

// "STATS" over the image, then "STDDEV" over its tiles; the statistics with the second's "StdDev".
tqcore::CExpected<bool> GatherStretchStatistics(const CImage2D& src, tqcore::CProperties& stats,
                                               const tqcore::CCoreTrace& ___ct);

template <typename P>
struct SUint8RecordTag {
  using type = P;
};
// f(tag) for the source's record among the six, else "Unsupported pixel type".
template <typename F>
tqcore::CExpected<bool> ByUint8Record(PixelType type, F f, const tqcore::CCoreTrace& ___ct) {
  switch (type) {
    case GRAY8: return f(SUint8RecordTag<SPixelGray8>());
    case GRAY16: return f(SUint8RecordTag<SPixelGray16>());
    case REAL32: return f(SUint8RecordTag<SPixelF32>());
    case REAL64: return f(SUint8RecordTag<SPixelF64>());
    case CPXF32: return f(SUint8RecordTag<SPixelComplexF32>());
    case CPXF64: return f(SUint8RecordTag<SPixelComplexF64>());
    default: return TQ_ERROR("Unsupported pixel type");
  }
}

}  // namespace detail
}  // namespace tqacc
