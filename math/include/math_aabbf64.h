#pragma once
// tqmath::CAxisAlignedBoundingBox<T,3> (T = float or double): the bounding box of point
// sets, shapes and footprints. It keeps its eight corners (so it can be moved, placed,
// sliced and turned about the vertical axis) and the three (maximum, minimum) ranges that
// every query reads. All arithmetic stays in T.
//
// Corners of a box that has not been turned (x, y, z):
//   0 (min,min,min) 1 (min,max,min) 2 (max,max,min) 3 (max,min,min)
//   4 (min,min,max) 5 (min,max,max) 6 (max,max,max) 7 (max,min,max)
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core_trace.h"
#include "math_vec_inlines.h"

namespace tqmath {

template <typename T, std::size_t D>
class CAxisAlignedBoundingBox;

template <typename T>
class CAxisAlignedBoundingBox<T, 3> {
  static_assert(std::is_floating_point_v<T>, "float or double boxes only");

 public:
  using Point = Vec<T, 3>;
  using Range = Vec<T, 2>;  // (maximum, minimum)

  CAxisAlignedBoundingBox() { zero(); }
  // From three (maximum, minimum) ranges for x, y and z. The box counts as holding points,
  // so the next add grows the given extent instead of restarting at the added point.
  explicit CAxisAlignedBoundingBox(const std::array<Range, 3>& ranges) {
    setXMaxMin(ranges[0].m_v[0], ranges[0].m_v[1]);
    setYMaxMin(ranges[1].m_v[0], ranges[1].m_v[1]);
    setZMaxMin(ranges[2].m_v[0], ranges[2].m_v[1]);
    update();
  }
  // From eight corners, copied in the given order; counts as holding points, as above.
  explicit CAxisAlignedBoundingBox(const std::array<Point, 8>& corners) {
    for (std::size_t k = 0; k < 8; ++k) m_corners[k] = corners[k];
    update();
  }
  CAxisAlignedBoundingBox(const CAxisAlignedBoundingBox& other) { copyFrom(other); }
  CAxisAlignedBoundingBox& operator=(const CAxisAlignedBoundingBox& other) {
    copyFrom(other);
    return *this;
  }
  ~CAxisAlignedBoundingBox() {}

  void zero() {
    m_zAngle = 0.0;
    for (auto& c : m_corners) c = Point{0, 0, 0};
    for (auto& r : m_ranges) r = Range{0, 0};
    m_pointCount = 0;
  }

  // Grows the box to include p; a point strictly inside changes nothing and is not counted.
  void add(const Point& p) { addPoint(p, true); }
  // The 2-D form tests (p.x, p.y, 0) and leaves the z coordinates alone (z range (0, 0) on
  // the first point).
  void add(const Vec<T, 2>& p) { addPoint(Point{p.m_v[0], p.m_v[1], T(0)}, false); }

  // min < p < max on every axis, strictly.
  bool contains(const Point& p) const {
    for (std::size_t a = 0; a < 3; ++a)
      if (!(m_ranges[a].m_v[1] < p.m_v[a]) || !(p.m_v[a] < m_ranges[a].m_v[0])) return false;
    return true;
  }

  const Point* data() const { return m_corners; }
  T xmin() const { return m_ranges[0].m_v[1]; }
  T xmax() const { return m_ranges[0].m_v[0]; }
  T ymin() const { return m_ranges[1].m_v[1]; }
  T ymax() const { return m_ranges[1].m_v[0]; }
  T zmin() const { return m_ranges[2].m_v[1]; }
  T zmax() const { return m_ranges[2].m_v[0]; }
  double xSize() const { return sizeOf(0); }
  double ySize() const { return sizeOf(1); }
  double zSize() const { return sizeOf(2); }
  double xyArea() const { return xSize() * ySize(); }
  double xzArea() const { return xSize() * zSize(); }
  double yzArea() const { return ySize() * zSize(); }

  // Add d to that coordinate of all corners; the ranges follow only when bUpdate is true.
  void moveX(T d, bool bUpdate) { moveAxis(0, d, bUpdate); }
  void moveY(T d, bool bUpdate) { moveAxis(1, d, bUpdate); }
  void moveZ(T d, bool bUpdate) { moveAxis(2, d, bUpdate); }
  void moveBy(T dx, T dy) {
    moveX(dx, false);
    moveY(dy, false);
    update();
  }
  void moveBy(T dx, T dy, T dz) {
    moveX(dx, false);
    moveY(dy, false);
    moveZ(dz, false);
    update();
  }

  // Place the low side on that axis at v, keeping the extent.
  void setX(T v) { placeAxis(0, v, 3, kLowX, kHighX); }
  void setY(T v) { placeAxis(1, v, 1, kLowY, kHighY); }
  void setZ(T v) { placeAxis(2, v, 4, kLowZ, kHighZ); }

  // Slab of thickness d on the low side of that axis.
  CAxisAlignedBoundingBox xSlice(T d) const { return slice(0, d, {4, 5, 1, 0}); }
  CAxisAlignedBoundingBox ySlice(T d) const { return slice(1, d, {0, 4, 7, 3}); }
  CAxisAlignedBoundingBox zSlice(T d) const { return slice(2, d, {0, 1, 2, 3}); }

  // Turns the corners about the vertical axis through the centre (counter-clockwise for a
  // positive angle, radians). Turns add up; the stored angle is the last one given.
  void zRotate(double angle) {
    m_zAngle = angle;
    const T c = static_cast<T>(std::cos(static_cast<T>(angle)));
    const T s = static_cast<T>(std::sin(static_cast<T>(angle)));
    const T cx = (xmin() + xmax()) / T(2);
    const T cy = (ymin() + ymax()) / T(2);
    for (std::size_t i = 0; i < 4; ++i) {
      const T dx = m_corners[i].m_v[0] - cx;
      const T dy = m_corners[i].m_v[1] - cy;
      const T x = dx * c - dy * s + cx;
      const T y = dx * s + dy * c + cy;
      m_corners[i].m_v[0] = m_corners[i + 4].m_v[0] = x;
      m_corners[i].m_v[1] = m_corners[i + 4].m_v[1] = y;
    }
    update();
  }

  double zAngle() const { return m_zAngle; }
  uint64_t pointCount() const { return m_pointCount; }
  const Range& range(std::size_t axis) const { return m_ranges[axis]; }

 protected:
  void setXMaxMin(T max, T min) { setMaxMin(0, max, min, kLowX, kHighX); }
  void setYMaxMin(T max, T min) { setMaxMin(1, max, min, kLowY, kHighY); }
  void setZMaxMin(T max, T min) { setMaxMin(2, max, min, kLowZ, kHighZ); }

  // Recomputes the ranges from the corners; a coordinate that is not a number is skipped.
  void update() {
    if constexpr (std::is_same_v<T, double>) {
      TQ_TRACE_MODULE("math_aabbf64");
      TQ_TRACE_SCOPE("tqmath::CAxisAlignedBoundingBox<double,3>::update");
      updateRanges();
    } else {
      updateRanges();
    }
  }

 private:
  using Quad = std::array<std::size_t, 4>;
  static constexpr Quad kLowX{0, 1, 4, 5}, kHighX{2, 3, 6, 7};
  static constexpr Quad kLowY{0, 3, 4, 7}, kHighY{1, 2, 5, 6};
  static constexpr Quad kLowZ{0, 1, 2, 3}, kHighZ{4, 5, 6, 7};

  void copyFrom(const CAxisAlignedBoundingBox& other) {
    m_zAngle = other.m_zAngle;
    for (std::size_t k = 0; k < 8; ++k) m_corners[k] = other.m_corners[k];
    m_pointCount = other.m_pointCount;
    update();
  }

  void setMaxMin(std::size_t axis, T max, T min, const Quad& low, const Quad& high) {
    for (std::size_t k : low) m_corners[k].m_v[axis] = min;
    for (std::size_t k : high) m_corners[k].m_v[axis] = max;
  }

  // g++ 12 drops the stores of this loop into the ranges unless built with -fno-ipa-modref,
  // which the core's build adds for every g++ target (see math_aabb_fold_test.cpp).
  void updateRanges() {
    for (std::size_t a = 0; a < 3; ++a) {
      T max = std::numeric_limits<T>::lowest();
      T min = std::numeric_limits<T>::max();
      for (const auto& c : m_corners) {
        max = std::fmax(max, c.m_v[a]);
        min = std::fmin(min, c.m_v[a]);
      }
      m_ranges[a] = Range{max, min};
    }
  }

  void addPoint(const Point& p, bool withZ) {
    if (contains(p)) return;
    const std::size_t axes = withZ ? 3 : 2;
    if (m_pointCount != 0) {
      // fmax/fmin keep the old bound when the coordinate is not a number.
      for (std::size_t a = 0; a < axes; ++a)
        setAxis(a, std::fmax(p.m_v[a], m_ranges[a].m_v[0]), std::fmin(p.m_v[a], m_ranges[a].m_v[1]));
    } else {
      for (std::size_t a = 0; a < 3; ++a) setAxis(a, p.m_v[a], p.m_v[a]);
    }
    update();
    ++m_pointCount;
  }

  void setAxis(std::size_t axis, T max, T min) {
    if (axis == 0) setXMaxMin(max, min);
    else if (axis == 1) setYMaxMin(max, min);
    else setZMaxMin(max, min);
  }

  double sizeOf(std::size_t axis) const {
    return static_cast<double>(std::fabs(m_ranges[axis].m_v[0] - m_ranges[axis].m_v[1]));
  }

  void moveAxis(std::size_t axis, T d, bool bUpdate) {
    for (auto& c : m_corners) c.m_v[axis] += d;
    if (bUpdate) update();
  }

  // The extent is measured between corner 0 and the corner across that axis.
  void placeAxis(std::size_t axis, T v, std::size_t across, const Quad& low, const Quad& high) {
    const T extent = std::fabs(m_corners[across].m_v[axis] - m_corners[0].m_v[axis]);
    setMaxMin(axis, v + extent, v, low, high);
    update();
  }

  CAxisAlignedBoundingBox slice(std::size_t axis, T d, const Quad& face) const {
    std::array<Point, 8> corners;
    for (std::size_t k = 0; k < 4; ++k) {
      corners[k] = m_corners[face[k]];
      corners[k + 4] = m_corners[face[k]];
      corners[k + 4].m_v[axis] += d;
    }
    return CAxisAlignedBoundingBox(corners);
  }

  Point m_corners[8]{};
  Range m_ranges[3]{};
  double m_zAngle = 0.0;
  // Points accepted by add since the last zero; a box built from ranges or corners counts
  // its eight corners.
  uint64_t m_pointCount = 8;
};

}  // namespace tqmath
