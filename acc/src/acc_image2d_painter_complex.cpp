// The painters of the complex pixel records, compiled apart from the others.
#include "acc_image2d_painter.h"

namespace tqacc {

#define TQACC_INSTANTIATE_PAINTER(T, C) template class CPainter<T, C, uint64_t>;
TQACC_PAINTER_INSTANCES_COMPLEX(TQACC_INSTANTIATE_PAINTER)
#undef TQACC_INSTANTIATE_PAINTER

}  // namespace tqacc
