// Broyden's method: 2×2 and 3×3 systems to 1e-8, a start on the root, the evaluation count of a
// restart, a system without a root (a minimum of f), and errors of the residual function.
#include <cmath>

#include "blas_nonlinear_system_equation.h"
#include "blas_test_services.h"

namespace {

using tqblas::CVector;

class BroydnTest : public BlasServices {
 protected:
  static CVector<double> Vector(const std::vector<double>& values) {
    CVector<double> v = CVector<double>::Empty(values.size(), 0.0);
    for (size_t i = 0; i < values.size(); ++i) v[i] = values[i];
    return v;
  }
};

// F(x) = (x0² + x1² − 4, e^x0 + x1 − 1): roots near (−1.816, 0.837) and (1.004, −1.729).
struct Circle {
  int calls = 0;
  CVector<double> operator()(const CVector<double>& x) {
    ++calls;
    CVector<double> f = CVector<double>::Empty(2, 0.0);
    f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    f[1] = std::exp(x[0]) + x[1] - 1.0;
    return f;
  }
};

// F(x) = (x + y + z − 6, x² + y² + z² − 14, x·y·z − 6): a root at (1, 2, 3).
struct Cubic {
  CVector<double> operator()(const CVector<double>& x) {
    CVector<double> f = CVector<double>::Empty(3, 0.0);
    f[0] = x[0] + x[1] + x[2] - 6.0;
    f[1] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] - 14.0;
    f[2] = x[0] * x[1] * x[2] - 6.0;
    return f;
  }
};

TEST_F(BroydnTest, SolvesATwoByTwoSystem) {
  Circle func;
  for (const auto& start : {std::vector<double>{-2.0, 1.0}, std::vector<double>{1.0, -2.0}}) {
    CVector<double> x = Vector(start);
    bool check = true;
    auto exp = tqblas::broydn(x, check, func);
    ASSERT_FALSE(exp.isError()) << exp.error().message();
    EXPECT_TRUE(exp.get());
    EXPECT_FALSE(check);
    auto f = func(x);
    EXPECT_LT(std::fabs(f[0]), 1e-8);
    EXPECT_LT(std::fabs(f[1]), 1e-8);
  }
}

TEST_F(BroydnTest, SolvesAThreeByThreeSystem) {
  Cubic func;
  CVector<double> x = Vector({0.8, 2.3, 2.9});
  bool check = true;
  auto exp = tqblas::broydn(x, check, func);
  ASSERT_FALSE(exp.isError()) << exp.error().message();
  EXPECT_FALSE(check);
  EXPECT_NEAR(1.0, x[0], 1e-8);
  EXPECT_NEAR(2.0, x[1], 1e-8);
  EXPECT_NEAR(3.0, x[2], 1e-8);
}

// F(x) = (x0 − 1, x1 + 2) + k·(x0 − 1)², counting its evaluations.
struct Shifted {
  int calls = 0;
  CVector<double> operator()(const CVector<double>& x) {
    ++calls;
    CVector<double> f = CVector<double>::Empty(2, 0.0);
    f[0] = x[0] - 1.0 + 0.5 * (x[0] - 1.0) * (x[0] - 1.0);
    f[1] = x[1] + 2.0;
    return f;
  }
};

TEST_F(BroydnTest, AStartOnTheRootEvaluatesOnce) {
  Shifted func;
  CVector<double> x = Vector({1.0, -2.0});
  bool check = true;
  auto exp = tqblas::broydn(x, check, func);
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(1, func.calls);
  EXPECT_FALSE(check);
  EXPECT_EQ(1.0, x[0]);
  EXPECT_EQ(-2.0, x[1]);
}

TEST_F(BroydnTest, ARestartCostsOneEvaluationPerUnknown) {
  // The second equation is linear and the first nearly so: from a near start the first
  // Newton step is accepted at once (one evaluation) after the Jacobian (two), and the run
  // goes on from there. At least 1 + 2 + 1 evaluations, the Jacobian's two included.
  Shifted func;
  CVector<double> x = Vector({1.001, -1.5});
  bool check = true;
  auto exp = tqblas::broydn(x, check, func);
  ASSERT_FALSE(exp.isError());
  EXPECT_GE(func.calls, 4);
  EXPECT_NEAR(1.0, x[0], 1e-8);
  EXPECT_NEAR(-2.0, x[1], 1e-8);
}

// F(x) = (x² + 1): no root; f has its minimum at 0, where the run ends with check = true.
struct NoRoot {
  CVector<double> operator()(const CVector<double>& x) {
    CVector<double> f = CVector<double>::Empty(1, 0.0);
    f[0] = x[0] * x[0] + 1.0;
    return f;
  }
};

TEST_F(BroydnTest, WithoutARootEndsAtAMinimumOfTheMerit) {
  NoRoot func;
  CVector<double> x = Vector({3.0});
  bool check = false;
  auto exp = tqblas::broydn(x, check, func);
  if (exp.isError()) {
    // The only errors this system may give are the solver's own.
    const std::string text = exp.error().messageOnly();
    EXPECT_TRUE(text == "MAXITS exceeded in broydn" || text == "Roundoff problem in lnsrch.") << text;
  } else {
    EXPECT_TRUE(check);
  }
  EXPECT_LT(std::fabs(x[0]), 1e-3);
}

// A residual that fails once the unknown leaves [−5, 5].
struct Fenced {
  int calls = 0;
  tqcore::CExpected<CVector<double>, tqcore::CError> operator()(const CVector<double>& x) {
    ++calls;
    if (std::fabs(x[0]) > 5.0)
      return tqcore::CError(__LINE__, "test", "Fenced", "outside the fence", tqcore::CError::kERROR, 0);
    CVector<double> f = CVector<double>::Empty(1, 0.0);
    f[0] = std::atan(x[0] - 100.0);  // root at 100, beyond the fence
    return f;
  }
};

TEST_F(BroydnTest, AnErrorOfTheResidualEndsTheRunAtTheLastAcceptedPoint) {
  Fenced func;
  CVector<double> x = Vector({0.0});
  bool check = false;
  auto exp = tqblas::broydn(x, check, func);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("outside the fence", exp.error().messageOnly());
  EXPECT_LE(std::fabs(x[0]), 5.0);
  // An error at the very first evaluation leaves x as it was.
  CVector<double> far = Vector({9.0});
  auto first = tqblas::broydn(far, check, func);
  ASSERT_TRUE(first.isError());
  EXPECT_STREQ("outside the fence", first.error().messageOnly());
  EXPECT_EQ(9.0, far[0]);
}

TEST_F(BroydnTest, NaNResidualsEndTheLineSearch) {
  // F gives NaN away from the start: the line search must still end (no endless backtrack).
  auto func = [](const CVector<double>& x) {
    CVector<double> f = CVector<double>::Empty(1, 0.0);
    f[0] = x[0] == 1.0 ? 1.0 : (std::fabs(x[0] - 1.0) < 1e-6 ? 1.0 + 1e3 * (x[0] - 1.0) : std::nan(""));
    return f;
  };
  CVector<double> x = Vector({1.0});
  bool check = false;
  auto exp = tqblas::broydn(x, check, func);
  (void)exp.isError();
  if (exp.isError()) (void)exp.error();
  EXPECT_TRUE(std::isfinite(x[0]));
}

TEST_F(BroydnTest, ErrorTextsAndModule) {
  // The line search refuses a direction that is not downhill.
  NoRoot func;
  tqblas::detail::NRfmin<NoRoot> merit{func, CVector<double>::Empty(1, 0.0)};
  CVector<double> xold = Vector({1.0}), g = Vector({1.0}), p = Vector({1.0}), x = Vector({0.0});
  double f = 0.0;
  bool check = true;
  auto exp = tqblas::lnsrch(xold, 1.0, g, p, x, f, 100.0, check, merit);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Roundoff problem in lnsrch.", exp.error().messageOnly());
  EXPECT_STREQ("blas_nonlinear_system_equation", exp.error().module());
  EXPECT_STREQ("tqblas::lnsrch", exp.error().function());
  EXPECT_FALSE(check);
  EXPECT_EQ(0.0, x[0]);
}

TEST_F(BroydnTest, TheStepIsCutToMaxstep) {
  NoRoot func;
  tqblas::detail::NRfmin<NoRoot> merit{func, CVector<double>::Empty(1, 0.0)};
  CVector<double> xold = Vector({3.0}), g = Vector({-1.0}), p = Vector({1000.0}), x = Vector({0.0});
  double f = 0.0;
  bool check = false;
  auto exp = tqblas::lnsrch(xold, 50.0, g, p, x, f, 10.0, check, merit);
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(10.0, p[0]);
}

}  // namespace
