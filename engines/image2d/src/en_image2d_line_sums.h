#pragma once
// Column and row sums of an image region: the dispatchers behind IMAGE2D::SUM_COL_* and
// IMAGE2D::SUM_ROW_*, one instance per result type (float, double, uint32_t, uint64_t).
#include <cstdint>

#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_expected.h"

namespace tq_en_image2d {

// The three buffers are zeroed over their whole capacity (counts kept), then the image's pixel
// record picks the kernel; "Unsupported pixel type." otherwise. A buffer without storage gives
// the capacity message of the first such buffer (module, real, complex) before any is touched.
template <typename R>
tqcore::CExpected<bool> sumCol(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                               uint64_t yEnd, bool skipNanInf, tqcore::CBuffer& moduleSums, tqcore::CBuffer& realSums,
                               tqcore::CBuffer& complexSums);
template <typename R>
tqcore::CExpected<bool> sumRow(const tqacc::CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                               uint64_t yEnd, bool skipNanInf, tqcore::CBuffer& moduleSums, tqcore::CBuffer& realSums,
                               tqcore::CBuffer& complexSums);

// The operation of one row of the registration table: the dispatcher with the arguments as given.
#define TQ_EN_IMAGE2D_LINE_SUM_OPERATION(name, dispatcher)                                                       \
  template <typename R>                                                                                         \
  tqcore::CExpected<bool> name(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,     \
                               const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNanInf,           \
                               tqcore::CBuffer& moduleSums, tqcore::CBuffer& realSums,                          \
                               tqcore::CBuffer& complexSums) {                                                  \
    return dispatcher<R>(image, xStart, xEnd, yStart, yEnd, skipNanInf, moduleSums, realSums, complexSums);     \
  }

}  // namespace tq_en_image2d
