#pragma once
// The 8-bit stretch of one-channel images (GRAY8, GRAY16, REAL32, REAL64, CPXF32, CPXF64) into
// a GRAY8 image of the same size, destination first: each value (the magnitude of complex
// pixels) is mapped linearly from the window that the image's own statistics give ("STATS"
// and "STDDEV" analyzers) onto 0..255; GRAY8 is copied and GRAY16 keeps its low byte.
// - realImg2uint8<T>: checks sizes and types, then converts row by row on the calling thread;
// - realImg2uint8Anal<T>: converts tile by tile on the analysis workers through the temporary
//   analyzer "REALIMG2UINT8", registered for the call only.
// The waits for the analyses end with an error when nothing is left that could complete, and
// after the limit in "acc.uint8.wait_limit_ms" (globals, then configuration; default ten
// minutes).
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqacc {

inline constexpr const char* kUINT8_WAIT_LIMIT_KEY = "acc.uint8.wait_limit_ms";
inline constexpr uint64_t kUINT8_WAIT_LIMIT_DEFAULT_MS = 600000;

template <typename T>
tqcore::CExpected<bool> realImg2uint8(CImage2D& dst, const CImage2D& src);
template <typename T>
tqcore::CExpected<bool> realImg2uint8Anal(CImage2D& dst, const CImage2D& src);

#define TQACC_UINT8_RECORDS(X) \
  X(SPixelComplexF32) X(SPixelComplexF64) X(SPixelF32) X(SPixelF64) X(SPixelGray16) X(SPixelGray8)
#define TQACC_UINT8_PAINTERS(kw, T)                                                        \
  kw template TQACC_API tqcore::CExpected<bool> realImg2uint8<T>(CImage2D&, const CImage2D&); \
  kw template TQACC_API tqcore::CExpected<bool> realImg2uint8Anal<T>(CImage2D&, const CImage2D&);
#define TQACC_EXTERN_UINT8(T) TQACC_UINT8_PAINTERS(extern, T)
TQACC_UINT8_RECORDS(TQACC_EXTERN_UINT8)
#undef TQACC_EXTERN_UINT8

}  // namespace tqacc
