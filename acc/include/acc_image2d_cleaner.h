#pragma once
// tqacc::CImage2DCleaner<T, W>: fills every pixel of a single-layer image of pixel record T with
// the pixel that PixelFromScalar<T> builds from a scalar of type W, line by line within the
// image's own view. Reports under the image utilities' trace module.
#include <cstdint>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

template <typename T, typename W>
class CImage2DCleaner {
 public:
  // "Pixel type mismatch" for an image of another pixel type; the first failing line request
  // is the result (the lines before it stay filled). A read-only image is the pixel writer's
  // bug report.
  tqcore::CExpected<bool> operator()(CImage2D& image, const W& value) const {
    static ::tqcore::CCoreTraceModule& ___cm = ::tqcore::Module("acc_image2d_utility");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DCleaner", "operator()");
    if (image.info().type != PixelTypeFor<T>()) return TQ_ERROR("Pixel type mismatch");
    CImage2DPixelWriter<T> writer(image);
    const T pixel = PixelFromScalar<T>(value);
    const uint64_t width = image.info().szWidthInPixel;
    const uint64_t height = image.info().szHeightInPixel;
    for (uint64_t y = 0; y < height; ++y) {
      auto exp = writer.scanlineAt(0, y);
      if (exp.isError()) return exp.error();
      T* pRow = exp.get();
      for (uint64_t x = 0; x < width; ++x) pRow[x] = pixel;
    }
    return true;
  }
};

}  // namespace tqacc
