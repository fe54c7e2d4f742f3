// Regression test of a g++ 12 miscompilation: at -O1 and above, without -fno-ipa-modref, the
// stores of a looped per-axis fold into a member array are dropped, so a box grown by two
// points keeps zero extents. The reduced form below has no undefined behaviour (clean under
// ASan and UBSan, right at -O0, right with clang at every level); the build adds
// -fno-ipa-modref for g++, and these cases fail if that option is ever lost.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

// Test code builds at -Og, where the fault does not show: what follows is optimised as the
// libraries are, while the command line's -fno-ipa-modref still applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include "math_aabbf64.h"

namespace {

template <typename T, std::size_t N>
struct SVec {
  T m_v[N];
};

// The bounding box reduced to what the compiler got wrong.
struct SReducedBox {
  using T = float;
  using Point = SVec<T, 3>;
  using Range = SVec<T, 2>;
  using Quad = std::array<std::size_t, 4>;
  static constexpr Quad kLowX{0, 1, 4, 5}, kHighX{2, 3, 6, 7};
  static constexpr Quad kLowY{0, 3, 4, 7}, kHighY{1, 2, 5, 6};
  static constexpr Quad kLowZ{0, 1, 2, 3}, kHighZ{4, 5, 6, 7};

  SReducedBox() {
    for (auto& c : m_corners) c = Point{0, 0, 0};
    for (auto& r : m_ranges) r = Range{0, 0};
  }
  void add(const Point& p) {
    for (std::size_t a = 0; a < 3; ++a)
      setAxis(a, m_count ? std::fmax(p.m_v[a], m_ranges[a].m_v[0]) : p.m_v[a],
              m_count ? std::fmin(p.m_v[a], m_ranges[a].m_v[1]) : p.m_v[a]);
    updateRanges();
    ++m_count;
  }
  void setAxis(std::size_t axis, T max, T min) {
    const Quad& low = axis == 0 ? kLowX : axis == 1 ? kLowY : kLowZ;
    const Quad& high = axis == 0 ? kHighX : axis == 1 ? kHighY : kHighZ;
    for (std::size_t k : low) m_corners[k].m_v[axis] = min;
    for (std::size_t k : high) m_corners[k].m_v[axis] = max;
  }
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

  Point m_corners[8];
  Range m_ranges[3];
  unsigned long m_count = 0;
};

}  // namespace

TEST(BoundingBoxFold, ReducedLoopedFoldKeepsItsStores) {
  SReducedBox box;
  box.add({1, 2, 3});
  box.add({4, -1, 3});
  EXPECT_EQ(4.0f, box.m_ranges[0].m_v[0]);
  EXPECT_EQ(1.0f, box.m_ranges[0].m_v[1]);
  EXPECT_EQ(2.0f, box.m_ranges[1].m_v[0]);
  EXPECT_EQ(-1.0f, box.m_ranges[1].m_v[1]);
}

TEST(BoundingBoxFold, FloatBoxGrownByTwoPoints) {
  tqmath::CAxisAlignedBoundingBox<float, 3> box;
  box.add(tqmath::Vec<float, 3>{1, 2, 3});
  box.add(tqmath::Vec<float, 3>{4, -1, 3});
  EXPECT_EQ(3.0, box.xSize());
  EXPECT_EQ(3.0, box.ySize());
  EXPECT_EQ(0.0, box.zSize());
}
