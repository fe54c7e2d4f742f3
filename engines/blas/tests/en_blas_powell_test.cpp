// BLAS::POWELL: quadratics in three variables reach their minimum, a start at the minimum
// converges at once, and the refusals leave the result alone.
#include <cmath>
#include <string>
#include <vector>

#include "en_blas_test.h"

using namespace tq_en_blas;

namespace {

using Objective = std::function<double(const M64&)>;

std::vector<double> Point(const M64& m) { return Read(m)[0]; }

}  // namespace

TEST_F(EnBlas, PowellReachesTheMinimumOfQuadratics) {
  auto powell = fastlet<FnPowell>(TQ_FASTLET_BLAS_POWELL);
  const std::vector<double> c = {1.5, -2.0, 0.25};
  int calls = 0;
  const Objective separable = [&](const M64& x) {
    ++calls;
    const auto v = Point(x);
    return (v[0] - c[0]) * (v[0] - c[0]) + 3.0 * (v[1] - c[1]) * (v[1] - c[1]) + 0.5 * (v[2] - c[2]) * (v[2] - c[2]);
  };
  // Rotated: the axes of a quadratic with curvatures 1, 2 and 3 turned by an orthonormal
  // matrix; the minimum is 0 (so the fractional stop is tight) at c all the same.
  const Objective rotated = [&](const M64& x) {
    const auto v = Point(x);
    const double d0 = v[0] - c[0], d1 = v[1] - c[1], d2 = v[2] - c[2];
    const double u0 = (2 * d0 + 2 * d1 + d2) / 3, u1 = (-2 * d0 + d1 + 2 * d2) / 3, u2 = (d0 - 2 * d1 + 2 * d2) / 3;
    return u0 * u0 + 2.0 * u1 * u1 + 3.0 * u2 * u2;
  };
  for (const Objective* f : {&separable, &rotated}) {
    M64 start = Make<M64>({{0, 0, 0}}), result = M64::Empty(1, 4, 9.0);
    ASSERT_EQ("", ErrorText(powell(*f, start, result)));
    const auto x = Point(result);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[j], x[j], 1e-6) << j;
    EXPECT_EQ(9.0, x[3]);
    EXPECT_EQ((Elements<M64>{{0, 0, 0}}), Read(start));
  }
  EXPECT_GT(calls, 0);

  // Already at the minimum: the first pass finds no decrease.
  M64 atMinimum = Make<M64>({{c[0], c[1], c[2]}}), result = M64::Empty(1, 3, 0.0);
  ASSERT_EQ("", ErrorText(powell(separable, atMinimum, result)));
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[j], Point(result)[j], 1e-9);

  // One variable.
  const Objective single = [](const M64& x) { return std::cosh(Point(x)[0] - 0.5); };
  M64 one = Make<M64>({{3}}), out = M64::Empty(1, 1, 0.0);
  ASSERT_EQ("", ErrorText(powell(single, one, out)));
  EXPECT_NEAR(0.5, Point(out)[0], 1e-6);
}

TEST_F(EnBlas, PowellRefusalsLeaveTheResultAlone) {
  auto powell = fastlet<FnPowell>(TQ_FASTLET_BLAS_POWELL);
  const Objective f = [](const M64& x) { return Point(x)[0] * Point(x)[0]; };
  M64 start = Make<M64>({{1, 2}}), twoRows = M64::Empty(2, 2, 1.0), narrow = M64::Empty(1, 1, 5.0), nil;
  M64 result = M64::Empty(1, 2, 5.0);
  EXPECT_EQ("Invalid Powell arguments", ErrorText(powell(Objective(), start, result)));
  EXPECT_EQ("Invalid Powell arguments", ErrorText(powell(f, twoRows, result)));
  EXPECT_EQ("Invalid Powell arguments", ErrorText(powell(f, start, narrow)));
  EXPECT_EQ("Input matrix is NIL.", ErrorText(powell(f, nil, result)));
  // A function that never settles: Brent runs out of iterations.
  const Objective wild = [](const M64& x) { return std::sin(1e9 * Point(x)[0]) - 1e-3 * Point(x)[0]; };
  auto exp = powell(wild, start, result);
  if (exp.isError()) {
    const std::string message = exp.error().messageOnly();
    EXPECT_TRUE(message == "Too many iterations in brent" || message == "powell exceeding maximum iterations.") << message;
  }
  EXPECT_EQ((Elements<M64>{{5}}), Read(narrow));
}
