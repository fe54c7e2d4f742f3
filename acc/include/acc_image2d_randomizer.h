#pragma once
// tqacc::CImage2DNoiseMaker<T, W>: fills a single-layer image of pixel record T with random
// values drawn in the working scalar W. normal() draws Gaussian noise: each call seeds a new
// Mersenne Twister from the system's random device, so results are not reproducible.
#include <cmath>
#include <cstdint>
#include <random>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

template <typename T, typename W>
class CImage2DNoiseMaker {
 public:
  // Every pixel becomes mean + sigma * z (z a standard normal deviate), or, with replace false,
  // gains it. "Invalid pixel type" for an image of another pixel type; a failing line request is
  // the result. A read-only image is the pixel writer's bug report.
  tqcore::CExpected<bool> normal(CImage2D& image, W mean, W sigma, bool replace) const {
    TQ_TRACE_MODULE("acc_image2d_randomizer");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DNoiseMaker", "normal");
    std::random_device device;
    std::mt19937 engine(device());
    CImage2DPixelWriter<T> writer(image);
    if (image.info().type != PixelTypeFor<T>()) return TQ_ERROR("Invalid pixel type");
    const uint64_t width = image.info().szWidthInPixel;
    const uint64_t height = image.info().szHeightInPixel;
    for (uint64_t y = 0; y < height; ++y) {
      auto exp = writer.scanlineAt(0, y);
      if (exp.isError()) return exp.error();
      T* pRow = exp.get();
      for (uint64_t x = 0; x < width; ++x) {
        const W value = mean + sigma * static_cast<W>(StandardNormal(engine));
        pRow[x] = replace ? PixelFromScalar<T, W>(value)
                          : PixelFromScalar<T, W>(PixelToScalar<T, W>(pRow[x]) + value);
      }
    }
    return true;
  }

 private:
  // The polar method: a point of the square [-1, 1)^2 drawn until it lies inside the unit
  // circle and off its centre; the second deviate it yields is not kept.
  static double StandardNormal(std::mt19937& engine) {
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    do {
      u = 2.0 * std::generate_canonical<double, 53>(engine) - 1.0;
      v = 2.0 * std::generate_canonical<double, 53>(engine) - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    return u * std::sqrt(-2.0 * std::log(s) / s);
  }
};

}  // namespace tqacc
