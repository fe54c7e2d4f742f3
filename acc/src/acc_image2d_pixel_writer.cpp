// The typed writers of every pixel record, compiled once for every library that uses them (the
// typed readers are compiled with the scanline reader).
#include "acc_image2d_pixel_accessors.h"

namespace tqacc {

#define TQACC_INSTANTIATE_PIXEL_WRITER(T, code) template class CImage2DPixelWriter<T>;
TQACC_PIXEL_RECORDS(TQACC_INSTANTIATE_PIXEL_WRITER)
#undef TQACC_INSTANTIATE_PIXEL_WRITER

}  // namespace tqacc
