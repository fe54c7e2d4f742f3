// The typed accessors of every pixel record, compiled once for every library that uses them.
#include "acc_image2d_pixel_accessors.h"

namespace tqacc {

#define TQACC_INSTANTIATE_PIXEL_ACCESSORS(T, code) \
  template class CImage2DPixelReader<T>;           \
  template class CImage2DPixelWriter<T>;
TQACC_PIXEL_RECORDS(TQACC_INSTANTIATE_PIXEL_ACCESSORS)
#undef TQACC_INSTANTIATE_PIXEL_ACCESSORS

}  // namespace tqacc
