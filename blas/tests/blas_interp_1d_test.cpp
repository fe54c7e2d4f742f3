#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blas_interp_1d.h"
#include "blas_test_services.h"
#include "core_error.h"

using tqblas::CVector;
using BlasInterp = BlasServices;

namespace {
CVector<double> Make(const std::vector<double>& values) {
  CVector<double> v = CVector<double>::Empty(values.size(), 0.0);
  for (size_t i = 0; i < values.size(); ++i) v[i] = values[i];
  return v;
}
double Value(tqcore::CExpected<double> exp) {
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().messageOnly();
    return -1e300;
  }
  return exp.get();
}
std::string ErrorOf(tqcore::CExpected<double> exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}
}  // namespace

TEST_F(BlasInterp, LinearTables) {
  struct Case {
    std::vector<double> x, y;
    double q, expected;
  } cases[] = {
      {{0, 1, 2, 3}, {0, 10, 20, 30}, 1.5, 15},  {{0, 1, 2, 3}, {0, 10, 20, 30}, -1, -10},
      {{0, 1, 2, 3}, {0, 10, 20, 30}, 4, 40},    {{0, 1, 2, 3}, {0, 10, 20, 30}, 3, 30},
      {{3, 2, 1, 0}, {30, 20, 10, 0}, 1.5, 15},  {{0, 1, 1, 2}, {0, 1, 5, 6}, 1, 5},
      {{0, 1, 1}, {0, 1, 5}, 1, 1},
  };
  for (const auto& c : cases) {
    CVector<double> x = Make(c.x), y = Make(c.y);
    tqblas::Linear_interp li(x, y);
    EXPECT_DOUBLE_EQ(c.expected, Value(li.interp(c.q))) << c.q;
  }
}

TEST_F(BlasInterp, NevilleAndItsCorrection) {
  CVector<double> x = Make({0, 1, 2, 3}), y = Make({0, 1, 4, 9});
  tqblas::Poly_interp pi(x, y, 3);
  EXPECT_DOUBLE_EQ(2.25, Value(pi.interp(1.5)));
  EXPECT_DOUBLE_EQ(-0.25, pi.m_dLastCorrection);

  // Degree one equals the linear interpolator.
  tqblas::Poly_interp p2(x, y, 2);
  tqblas::Linear_interp li(x, y);
  for (double q : {-0.5, 0.25, 1.0, 1.75, 2.5, 3.5}) EXPECT_DOUBLE_EQ(Value(li.interp(q)), Value(p2.interp(q))) << q;

  // Blocks wider than the stack work space (32 points) give the same polynomial answers.
  std::vector<double> wx, wy;
  for (int i = 0; i < 40; ++i) {
    wx.push_back(i / 39.0);
    wy.push_back(2.0 * wx.back() * wx.back() + 1.0);
  }
  CVector<double> lx = Make(wx), ly = Make(wy);
  for (int mm : {32, 33, 40}) {
    tqblas::Poly_interp wide(lx, ly, mm);
    EXPECT_NEAR(2.0 * 0.5 * 0.5 + 1.0, Value(wide.interp(0.5)), 1e-6) << mm;
  }

  CVector<double> dx = Make({0, 1, 1, 2}), dy = Make({0, 1, 5, 6});
  tqblas::Poly_interp dup(dx, dy, 3);
  EXPECT_EQ("Poly_interp error", ErrorOf(dup.interp(1.0)));
}

TEST_F(BlasInterp, SizeErrors) {
  CVector<double> one = Make({1}), four = Make({0, 1, 2, 3}), three = Make({0, 1, 2});
  CVector<double> none = CVector<double>::Empty(0, 0.0);
  tqblas::Linear_interp single(one, one);
  EXPECT_EQ("hunt size error", ErrorOf(single.interp(0.5)));
  tqblas::Poly_interp tooWide(four, four, 5);
  EXPECT_EQ("hunt size error", ErrorOf(tooWide.interp(0.5)));
  auto loc = tooWide.locate(0.5);
  ASSERT_TRUE(loc.isError());
  EXPECT_STREQ("locate size error", loc.error().messageOnly());
  tqblas::Linear_interp empty(none, none);
  EXPECT_EQ("hunt size error", ErrorOf(empty.interp(0.5)));
  tqblas::Linear_interp shortY(four, three);
  EXPECT_EQ("hunt size error", ErrorOf(shortY.interp(0.5)));
}

TEST_F(BlasInterp, BlockStartsAtTheTableEnds) {
  std::vector<double> values;
  for (int i = 0; i < 10; ++i) values.push_back(i);
  CVector<double> x = Make(values);
  tqblas::Poly_interp pi(x, x, 4);
  using Search = tqcore::CExpected<int> (tqblas::Base_interp::*)(double);
  for (Search search : {Search(&tqblas::Base_interp::hunt), Search(&tqblas::Base_interp::locate)}) {
    auto first = (pi.*search)(0.5);
    ASSERT_FALSE(first.isError());
    EXPECT_EQ(0, first.get());
    auto last = (pi.*search)(8.5);
    ASSERT_FALSE(last.isError());
    EXPECT_EQ(6, last.get());
    auto middle = (pi.*search)(4.5);
    ASSERT_FALSE(middle.isError());
    EXPECT_EQ(3, middle.get());
  }
}

TEST_F(BlasInterp, NanQueryGivesNan) {
  CVector<double> x = Make({0, 1, 2, 3}), y = Make({0, 10, 20, 30});
  tqblas::Linear_interp li(x, y);
  EXPECT_TRUE(std::isnan(Value(li.interp(std::numeric_limits<double>::quiet_NaN()))));
}
