// The incomplete gamma function: both evaluators and their switch, the warnings, large shapes
// that need more than a hundred terms, a run that cannot converge, and scipy's gammainc.
#include <cmath>
#include <random>
#include <sstream>

#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;

using GammaInc = CExpected<bool>(const double&, const double&, double&);

class EnImage2DGamma : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_p = op<GammaInc>("IMAGE2D::GAMMA_INC");
  }
  double p(double a, double x) {
    double value = -1.0;
    EXPECT_TRUE(ValueOf(m_p(a, x, value))) << a << "," << x;
    return value;
  }
  std::function<GammaInc> m_p;
};

TEST_F(EnImage2DGamma, SeriesAndFractionAgreeWithClosedForms) {
  struct SCase {
    double a, x, expected;
  } const cases[] = {
      {1, 0.5, 1 - std::exp(-0.5)},  {1, 2, 1 - std::exp(-2.0)},  {2, 2.999, 1 - std::exp(-2.999) * 3.999},
      {2, 3, 1 - std::exp(-3.0) * 4}, {2, 0.1, 1 - std::exp(-0.1) * 1.1}, {1, 40, 1 - std::exp(-40.0)},
      {0.5, 0.25, std::erf(0.5)},     {0.5, 9, std::erf(3.0)},
  };
  CConsoleCapture console;
  for (const SCase& c : cases) EXPECT_NEAR(c.expected, p(c.a, c.x), 3e-7 * c.expected) << c.a << "," << c.x;
  EXPECT_EQ(0.0, p(3, 0));
  EXPECT_EQ("", console.outText);
}

TEST_F(EnImage2DGamma, ArgumentsOutsideTheDomainWarnAndPassThrough) {
  struct SCase {
    double a, x;
    const char* warnings;
    double expected;
  } const cases[] = {
      {2, -1, "ERROR, Arguments must be positive \nERROR, x must be positive \n", 0.0},
      {0, 0.5, "ERROR, Arguments must be positive \n", 0.0},  // the series' terms are infinite
      {-1, 0.5, "ERROR, Arguments must be positive \n", 1.0},  // lgamma's pole: Q = exp(-inf) h
      {NAN, 1, "", 1.0},  // the fraction's NaN terms never meet the test: Q = 0 as before
  };
  for (const SCase& c : cases) {
    CConsoleCapture console;
    const double value = p(c.a, c.x);
    EXPECT_EQ(c.warnings, console.outText) << c.a << "," << c.x;
    EXPECT_EQ(c.expected, value) << c.a << "," << c.x;
  }
}

TEST_F(EnImage2DGamma, LargeShapesConvergeAndARunThatCannotIsAnError) {
  EXPECT_NEAR(0.50133, p(10000, 10000), 1e-5);
  // From x = a + 1 on, the continued fraction (scipy's gammainc as the reference).
  EXPECT_NEAR(0.5053189319622187, p(10000, 10001), 1e-5);
  EXPECT_NEAR(0.5016820789097073, p(1e5, 1e5 + 1), 1e-5);
  // A shape so large that its series outruns the bounded loop.
  double value = 42.0;
  EXPECT_EQ("Incomplete gamma did not converge", ErrorOf(m_p(1e12, 1e12, value)));
  EXPECT_EQ(42.0, value);
  // Far from the shape the same shape needs few terms.
  EXPECT_EQ(0.0, p(1e12, 1e6));
  EXPECT_EQ(1.0, p(1e12, 1e13));
}

TEST_F(EnImage2DGamma, RandomArgumentsMatchScipy) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> logScale(std::log(0.05), std::log(1e5));
  std::ostringstream args;
  args.precision(17);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 300; ++i) {
    const double a = std::exp(logScale(random));
    // Half the arguments near the shape, where the terms are many.
    const double x = (i % 2) ? a * (0.9 + 0.2 * std::generate_canonical<double, 53>(random)) : std::exp(logScale(random));
    points.emplace_back(a, x);
    args << a << ' ' << x << '\n';
  }
  const auto oracle = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom scipy.special import gammainc\n"
       "for line in sys.stdin:\n  a, x = map(float, line.split())\n  print(repr(float(gammainc(a, x))))\n"},
      {}, args.str());
  if (oracle.exitCode != 0 && oracle.err.find("scipy") != std::string::npos) GTEST_SKIP() << "no scipy";
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::istringstream expected(oracle.out);
  CConsoleCapture console;
  for (const auto& [a, x] : points) {
    double reference = 0;
    ASSERT_TRUE(expected >> reference);
    EXPECT_NEAR(reference, p(a, x), 1e-5) << "a=" << a << " x=" << x;
  }
  EXPECT_EQ("", console.outText);
}

}  // namespace
