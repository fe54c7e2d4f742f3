// The whole-image copy and comparison of every pixel record, compiled once.
#include "acc_image2d_painter_easy.h"

namespace tqacc {

#define TQACC_INSTANTIATE_COPY(T) template tqcore::CExpected<bool> Image2DCopy<T>(CImage2D&, const CImage2D&);
TQACC_COPY_RECORDS(TQACC_INSTANTIATE_COPY)
#undef TQACC_INSTANTIATE_COPY

#define TQACC_INSTANTIATE_COMPARE(T) TQACC_COMPARE_PAINTERS(, T)
TQACC_ARITH_RECORD_LIST(TQACC_INSTANTIATE_COMPARE)
#undef TQACC_INSTANTIATE_COMPARE

}  // namespace tqacc
