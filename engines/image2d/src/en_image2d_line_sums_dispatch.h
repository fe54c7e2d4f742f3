#pragma once
// The body of the column and row sum dispatchers (en_image2d_line_sums.h), stamped once per axis
// by en_image2d_image_col_sums.cpp and en_image2d_image_row_sums.cpp.
#include "en_image2d_line_sums.h"

#include "core_buffer_writer.h"
#include "en_image2d_pixel_dispatch.h"
#include "improc_line_sums.h"
#include "improc_statistics.h"

TQ_IMPROC_SCALAR_RECORDS(TQ_IMPROC_LINE_SUM_INSTANCES, extern)

namespace tq_en_image2d {

using tqimproc::reduction::EAxis;

template <EAxis A, typename R>
tqcore::CExpected<bool> Dispatch(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& image, uint64_t xStart,
                                 uint64_t xEnd, uint64_t yStart, uint64_t yEnd, bool skipNanInf,
                                 tqcore::CBuffer& moduleSums, tqcore::CBuffer& realSums, tqcore::CBuffer& complexSums) {
  tqcore::CBuffer* buffers[3] = {&moduleSums, &realSums, &complexSums};
  for (int i = 0; i < 3; ++i)
    if (buffers[i]->isNIL() || 0 == buffers[i]->capacityInBytes())
      return TQ_ERROR(tqimproc::reduction::kCapacityMessages[i]);
  for (tqcore::CBuffer* b : buffers) tqcore::CBufferWriter(*b).zeroize();
  return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type, [&]<typename P>() {
    tqcore::CUnsafeBufferWriter module(moduleSums), real(realSums), complex(complexSums);
    if constexpr (EAxis::kCOLUMN == A)
      return tqimproc::imageColSum<P, R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, module, real, complex);
    else
      return tqimproc::imageRowSum<P, R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, module, real, complex);
  });
}

#define TQ_EN_IMAGE2D_LINE_SUM_DISPATCHER(name, axis)                                                            \
  template <typename R>                                                                                         \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,  \
                               uint64_t yEnd, bool skipNanInf, tqcore::CBuffer& moduleSums,                     \
                               tqcore::CBuffer& realSums, tqcore::CBuffer& complexSums) {                       \
    TQ_TRACE_MODULE("en_image2d_image_tool");                                                                   \
    TQ_TRACE_SCOPE("tq_en_image2d::" #name);                                                                    \
    return Dispatch<EAxis::axis, R>(___ct, image, xStart, xEnd, yStart, yEnd, skipNanInf, moduleSums, realSums, \
                                    complexSums);                                                               \
  }
#define TQ_EN_IMAGE2D_LINE_SUM_RESULTS(name)                                                                     \
  template tqcore::CExpected<bool> name<float>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t, uint64_t,  \
                                               bool, tqcore::CBuffer&, tqcore::CBuffer&, tqcore::CBuffer&);     \
  template tqcore::CExpected<bool> name<double>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t, uint64_t, \
                                                bool, tqcore::CBuffer&, tqcore::CBuffer&, tqcore::CBuffer&);    \
  template tqcore::CExpected<bool> name<uint32_t>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t,         \
                                                  uint64_t, bool, tqcore::CBuffer&, tqcore::CBuffer&,           \
                                                  tqcore::CBuffer&);                                            \
  template tqcore::CExpected<bool> name<uint64_t>(const tqacc::CImage2D&, uint64_t, uint64_t, uint64_t,         \
                                                  uint64_t, bool, tqcore::CBuffer&, tqcore::CBuffer&,           \
                                                  tqcore::CBuffer&);
}  // namespace tq_en_image2d
