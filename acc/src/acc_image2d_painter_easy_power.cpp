// The magnitude and power painters of every input record, compiled once.
#include "acc_image2d_painter_easy.h"

namespace tqacc {

#define TQACC_INSTANTIATE_POWER(T) TQACC_POWER_PAINTERS(, T)
TQACC_ARITH_RECORD_LIST(TQACC_INSTANTIATE_POWER)
#undef TQACC_INSTANTIATE_POWER

}  // namespace tqacc
