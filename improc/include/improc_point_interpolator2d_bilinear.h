#pragma once
// Point interpolators: the value of a single-layer image at fractional pixel positions.
// Points are records of two doubles (x = column, y = row); pixel (c, r) lies at (c, r).
#include <cstdint>

#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "improc_export.h"
#include "math_vec_inlines.h"

namespace tqimproc {

class TQIMPROC_API CPointInterpolator2D {
 public:
  CPointInterpolator2D();
  ~CPointInterpolator2D();
  // N = points capacity / 16 points in, N doubles out (values capacity / 8 must equal N).
  virtual tqcore::CExpected<bool> solve(const tqacc::CImage2D& image, const tqcore::CBuffer& points,
                                        tqcore::CBuffer& values) = 0;
};

// Bilinear interpolation over the grey, real and complex pixel types (complex pixels by their
// modulus). Points outside [0, width) x [0, height) give 0; a point whose interpolation needs
// a pixel beyond the last column or line (or a NaN coordinate) is the error
// "Error, point out of image.", which stops the call with NaN at that point's place.
class TQIMPROC_API CBilinear : public CPointInterpolator2D {
 public:
  CBilinear();
  ~CBilinear();
  tqcore::CExpected<bool> solve(const tqacc::CImage2D& image, const tqcore::CBuffer& points,
                                tqcore::CBuffer& values) override;

 private:
  tqcore::CExpected<double> pixelValue(const tqacc::CImage2D& image, const tqmath::Vec<uint64_t, 2>& pixel);
  template <typename P>
  tqcore::CExpected<double> pixelVal(const tqacc::CImage2D& image, const tqmath::Vec<uint64_t, 2>& pixel);
};

}  // namespace tqimproc
