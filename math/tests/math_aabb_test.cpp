#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "math_aabbf64.h"
#include "tq_test.h"

using tqmath::Vec;

namespace {

template <typename T>
using Box = tqmath::CAxisAlignedBoundingBox<T, 3>;

struct SExtent {
  double xmin, xmax, ymin, ymax, zmin, zmax;
};

template <typename T>
void ExpectExtent(const SExtent& e, const Box<T>& box, double tolerance, const std::string& what) {
  EXPECT_NEAR(e.xmin, box.xmin(), tolerance) << what;
  EXPECT_NEAR(e.xmax, box.xmax(), tolerance) << what;
  EXPECT_NEAR(e.ymin, box.ymin(), tolerance) << what;
  EXPECT_NEAR(e.ymax, box.ymax(), tolerance) << what;
  EXPECT_NEAR(e.zmin, box.zmin(), tolerance) << what;
  EXPECT_NEAR(e.zmax, box.zmax(), tolerance) << what;
}

template <typename T>
Box<T> FromRanges(T xmin, T xmax, T ymin, T ymax, T zmin, T zmax) {
  return Box<T>(std::array<Vec<T, 2>, 3>{Vec<T, 2>{xmax, xmin}, Vec<T, 2>{ymax, ymin}, Vec<T, 2>{zmax, zmin}});
}

template <typename T>
class AxisAlignedBoundingBox : public ::testing::Test {};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AxisAlignedBoundingBox, ElementTypes);

TYPED_TEST(AxisAlignedBoundingBox, NewBoxIsEmpty) {
  using T = TypeParam;
  const Box<T> box;
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(T(0), box.data()[k].at(a));
  ExpectExtent({0, 0, 0, 0, 0, 0}, box, 0, "new");
  EXPECT_EQ(0.0, box.xSize());
  EXPECT_FALSE(box.contains({0, 0, 0}));
  EXPECT_EQ(0u, box.pointCount());
}

TYPED_TEST(AxisAlignedBoundingBox, OperationCases) {
  using T = TypeParam;
  const T kNaN = std::numeric_limits<T>::quiet_NaN();
  struct Case {
    const char* what;
    Box<T> (*make)(T nan);
    SExtent extent;
    uint64_t points;
  } cases[] = {
      {"first point",
       [](T) {
         Box<T> b;
         b.add(Vec<T, 3>{1, 2, 3});
         return b;
       },
       {1, 1, 2, 2, 3, 3},
       1},
      {"second point",
       [](T) {
         Box<T> b;
         b.add(Vec<T, 3>{1, 2, 3});
         b.add(Vec<T, 3>{4, -1, 3});
         return b;
       },
       {1, 4, -1, 2, 3, 3},
       2},
      {"inside ignored, face counted",
       [](T) {
         Box<T> b;
         b.add(Vec<T, 3>{0, 0, 0});
         b.add(Vec<T, 3>{4, 4, 4});
         b.add(Vec<T, 3>{2, 2, 2});  // strictly inside: not counted
         b.add(Vec<T, 3>{4, 2, 2});  // on a face: counted, no change
         return b;
       },
       {0, 4, 0, 4, 0, 4},
       3},
      {"NaN coordinate keeps its range",
       [](T nan) {
         Box<T> b;
         b.add(Vec<T, 3>{1, 1, 1});
         b.add(Vec<T, 3>{nan, 5, 2});
         return b;
       },
       {1, 1, 1, 5, 1, 2},
       2},
      {"two-value points",
       [](T) {
         Box<T> b;
         b.add(Vec<T, 2>{5, 5});
         b.add(Vec<T, 2>{6, 7});
         b.add(Vec<T, 2>{5.5, 6});  // nothing is strictly inside along z: counted
         return b;
       },
       {5, 6, 5, 7, 0, 0},
       3},
      {"assigned box grows from its extent",
       [](T) {
         Box<T> b;
         b.add(Vec<T, 3>{0, 0, 0});
         b.add(Vec<T, 3>{2, 2, 2});
         Box<T> a;
         a = b;
         a.add(Vec<T, 3>{5, 1, 1});
         return a;
       },
       {0, 5, 0, 2, 0, 2},
       3},
      {"box from ranges grows",
       [](T) {
         Box<T> b = FromRanges<T>(0, 1, 0, 1, 0, 1);
         b.add(Vec<T, 3>{3, 0.5, 0.5});
         return b;
       },
       {0, 3, 0, 1, 0, 1},
       9},
      {"ranges given as (minimum, maximum)",
       [](T) {
         return Box<T>(std::array<Vec<T, 2>, 3>{Vec<T, 2>{1, 4}, Vec<T, 2>{-2, 2}, Vec<T, 2>{0, 1}});
       },
       {1, 4, -2, 2, 0, 1},
       8},
      {"moveX without update",
       [](T) {
         Box<T> b = FromRanges<T>(0, 1, 0, 1, 0, 1);
         b.moveX(2, false);
         return b;
       },
       {0, 1, 0, 1, 0, 1},
       8},
      {"moveX then update",
       [](T) {
         Box<T> b = FromRanges<T>(0, 1, 0, 1, 0, 1);
         b.moveX(2, false);
         b.moveX(0, true);
         return b;
       },
       {2, 3, 0, 1, 0, 1},
       8},
      {"moveBy",
       [](T) {
         Box<T> b = FromRanges<T>(0, 1, 0, 1, 0, 1);
         b.moveBy(2, 0);
         b.moveBy(0, 1, -1);
         return b;
       },
       {2, 3, 1, 2, -1, 0},
       8},
      {"setX",
       [](T) {
         Box<T> b = FromRanges<T>(1, 4, 0, 1, 0, 1);
         b.setX(10);
         return b;
       },
       {10, 13, 0, 1, 0, 1},
       8},
      {"setY and setZ",
       [](T) {
         Box<T> b = FromRanges<T>(0, 1, 2, 5, -1, 1);
         b.setY(-3);
         b.setZ(7);
         return b;
       },
       {0, 1, -3, 0, 7, 9},
       8},
      {"zRotate quarter turn",
       [](T) {
         Box<T> b = FromRanges<T>(0, 2, 0, 4, 0, 1);
         b.zRotate(3.14159265358979323846 / 2);
         return b;
       },
       {-1, 3, 1, 3, 0, 1},
       8},
      {"xSlice",
       [](T) { return FromRanges<T>(0, 2, 0, 4, 0, 1).xSlice(1); },
       {0, 1, 0, 4, 0, 1},
       8},
      {"ySlice",
       [](T) { return FromRanges<T>(0, 2, 0, 4, 0, 1).ySlice(1.5); },
       {0, 2, 0, 1.5, 0, 1},
       8},
      {"zSlice",
       [](T) { return FromRanges<T>(0, 2, 0, 4, 0, 1).zSlice(0.25); },
       {0, 2, 0, 4, 0, 0.25},
       8},
      {"zero",
       [](T) {
         Box<T> b = FromRanges<T>(0, 2, 0, 4, 0, 1);
         b.zRotate(0.3);
         b.zero();
         return b;
       },
       {0, 0, 0, 0, 0, 0},
       0},
  };
  const double tolerance = std::is_same_v<T, float> ? 1e-6 : 1e-12;
  for (const auto& c : cases) {
    const Box<T> box = c.make(kNaN);
    ExpectExtent(c.extent, box, tolerance, c.what);
    EXPECT_EQ(c.points, box.pointCount()) << c.what;
  }
}

TYPED_TEST(AxisAlignedBoundingBox, SizesAndCorners) {
  using T = TypeParam;
  Box<T> box;
  box.add(Vec<T, 3>{1, 2, 3});
  box.add(Vec<T, 3>{4, -1, 3});
  EXPECT_EQ(3.0, box.xSize());
  EXPECT_EQ(3.0, box.ySize());
  EXPECT_EQ(0.0, box.zSize());
  EXPECT_EQ(9.0, box.xyArea());
  EXPECT_EQ(0.0, box.xzArea());
  EXPECT_TRUE(box.contains({2, 0, 3}) == false);  // zero thickness in z
  const Box<T> b = FromRanges<T>(0, 2, 0, 4, 0, 1);
  EXPECT_TRUE(b.contains({1, 1, 0.5}));
  EXPECT_FALSE(b.contains({2, 1, 0.5}));
  // Corner order of a box that has not been turned.
  const T expected[8][3] = {{0, 0, 0}, {0, 4, 0}, {2, 4, 0}, {2, 0, 0}, {0, 0, 1}, {0, 4, 1}, {2, 4, 1}, {2, 0, 1}};
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(expected[k][a], b.data()[k].at(a)) << k << "," << a;
  const Box<T> slice = b.xSlice(1);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(b.data()[4].at(a), slice.data()[0].at(a));
  Box<T> turned = b;
  turned.zRotate(0.5);
  turned.zRotate(0.25);
  EXPECT_EQ(0.25, turned.zAngle());
}

TEST(AxisAlignedBoundingBoxDouble, KeepsDoublePrecision) {
  // A float detour would lose these digits.
  Box<double> box;
  box.add(Vec<double, 3>{1000000.123456789, 0, 0});
  box.add(Vec<double, 3>{1000002.987654321, 1, 1});
  box.setX(5000000.000000001);
  EXPECT_EQ(5000000.000000001, box.xmin());
  EXPECT_NEAR(5000000.000000001 + (1000002.987654321 - 1000000.123456789), box.xmax(), 1e-9);
  Box<double> turned = FromRanges<double>(0.1, 0.3, 0.7, 0.9, 0, 1);
  turned.zRotate(0);
  EXPECT_NEAR(0.1, turned.xmin(), 1e-15);
  EXPECT_NEAR(0.9, turned.ymax(), 1e-15);
}

}  // namespace
