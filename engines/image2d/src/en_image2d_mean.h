#pragma once
// The means and deviations of the plug-in between the registry and the kernels
// (improc_statistics_mean.h, improc_computation4mosaic.h): the dispatchers over the image's pixel
// type for each result type R (unsigned int, float, double, uint64). Each zeroes its output
// buffer's whole capacity first (its count kept; a buffer without storage is left alone) and
// writes three values of R behind the buffer's content.
#include <cstdint>

#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_buffer_writer.h"
#include "core_expected.h"

namespace tq_en_image2d {

// The three means of the region: real part, imaginary part, magnitude.
template <typename R>
tqcore::CExpected<bool> meanImage(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                  uint64_t yEnd, bool skipNonFinite, tqcore::CBuffer& output);
// The population deviations about the first three values of R in means (a NIL means reads as a
// buffer without content).
template <typename R>
tqcore::CExpected<bool> stdImage(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                 uint64_t yEnd, bool skipNonFinite, const tqcore::CBuffer& means,
                                 tqcore::CBuffer& output);
// The mosaic mean of a REAL32 image as three floats.
tqcore::CExpected<bool> meanImage4Mosaic(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd,
                                         uint64_t yStart, uint64_t yEnd, bool skipNonFinite, bool skipZero,
                                         tqcore::CBuffer& output);

// A buffer that cannot take the zeroing: NIL, or without capacity.
inline bool WithoutStorage(const tqcore::CBuffer& buffer) { return buffer.isNIL() || 0 == buffer.capacityInBytes(); }
// The whole capacity set to 0, the count kept (nothing to do for a buffer without storage).
inline void ZeroCapacity(tqcore::CBuffer& buffer) {
  if (WithoutStorage(buffer)) return;
  tqcore::CBufferWriter writer(buffer);
  writer.zeroize();
}

#define TQ_EN_IMAGE2D_MEAN_TYPES(X, kw) X(kw, unsigned int) X(kw, float) X(kw, double) X(kw, uint64_t)
#define TQ_EN_IMAGE2D_MEAN_INSTANCE(kw, R)                                                                     \
  kw template tqcore::CExpected<bool> meanImage<R>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t,        \
                                                   uint64_t, bool, tqcore::CBuffer&);
#define TQ_EN_IMAGE2D_STD_INSTANCE(kw, R)                                                                      \
  kw template tqcore::CExpected<bool> stdImage<R>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t,         \
                                                  uint64_t, bool, const tqcore::CBuffer&, tqcore::CBuffer&);
TQ_EN_IMAGE2D_MEAN_TYPES(TQ_EN_IMAGE2D_MEAN_INSTANCE, extern)
TQ_EN_IMAGE2D_MEAN_TYPES(TQ_EN_IMAGE2D_STD_INSTANCE, extern)

}  // namespace tq_en_image2d
