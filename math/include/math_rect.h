#pragma once
// Plain rectangle records: Rect2D is the first corner (x, y) and the width and height;
// Rect3D the minimum corner (x, y, z) and the extents along x, y and z.
namespace tqmath {

template <typename T>
struct Rect2D {
  T x, y, width, height;
};

template <typename T>
struct Rect3D {
  T x, y, z, width, height, depth;
};

}  // namespace tqmath
