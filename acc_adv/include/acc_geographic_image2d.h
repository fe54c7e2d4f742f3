#pragma once
// tqacc::CGeographicImage2D: a value handle on an image placed on a map grid by the map position
// of its first pixel (x0, y0) and its pixel size (dx, dy), with a property set (for example
// "projectionId"). Values are read by nearest-pixel sampling at a map position.
#include <cstdint>
#include <utility>
#include <vector>

#include "acc_adv_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_properties.h"
#include "math_rect.h"

namespace tqacc {

class TQACCADV_API CGeographicImage2D {
 public:
  // The pixel rectangle a value was taken from, and the value.
  using Sample = std::pair<tqmath::Rect2D<uint64_t>, UGenericPixel>;

  CGeographicImage2D();
  CGeographicImage2D(const CImage2D& image, double x0, double y0, double dx, double dy);
  CGeographicImage2D(const CGeographicImage2D& other);
  CGeographicImage2D& operator=(const CGeographicImage2D& other);
  ~CGeographicImage2D();

  const tqcore::CProperties& properties() const { return m_properties; }
  tqcore::CProperties& properties() { return m_properties; }
  const CImage2D& image() const { return m_image; }

  // Appends (pixel rectangle, value as REAL32) of the pixel nearest to the map position (x, y):
  // column (x - x0) / dx and row |y0 - y| / dy (y0 - y when numeric key 13 is 1). Nothing is
  // appended outside [0, width - 1] x [0, height - 1]; a value that cannot be read is printed
  // "[GEOGRAPHICIMAGE2D]: ERROR=%s\n". x2, y2, a and b are not used.
  void valuesAtAsREAL32(double x, double y, double x2, double y2, double a, double b,
                        std::vector<Sample>& out) const;

 private:
  CImage2D m_image;
  tqcore::CProperties m_properties;
  double m_x0 = 0.0, m_y0 = 0.0, m_dx = 1.0, m_dy = 1.0;
};

}  // namespace tqacc
