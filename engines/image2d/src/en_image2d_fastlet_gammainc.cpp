// Incomplete gamma function: the regularised lower function P(a, x) by the power series below
// a + 1 and by the continued fraction (modified Lentz) from a + 1 on, which gives Q = 1 - P.
// Both evaluators run up to max(100, 10 ceil(sqrt(a)) + 100) iterations: near x = a the number
// of terms needed grows with sqrt(a), and a fixed 100 made large shapes end early with P = 0
// or 1. A finite run that still does not converge is an error, never a made-up value.
#include <cmath>

#include "core_console.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_gammainc");

namespace tq_en_image2d {

namespace {

constexpr double kEPS = 3e-7;
constexpr double kFPMIN = 1e-30;
constexpr double kITMAX = 100;
// The loop stays bounded: the limit stops growing at a = 1e10. Beyond it a run near x = a ends
// with the error rather than going on until the series' test, whose EPS then stops it early.
constexpr double kITMAX_CEILING = 1e6 + 100;
constexpr const char* kNOT_CONVERGED = "Incomplete gamma did not converge";

uint64_t IterationLimit(double a) {
  const double limit = 10.0 * std::ceil(std::sqrt(a)) + 100.0;
  if (!(limit > kITMAX)) return static_cast<uint64_t>(kITMAX);  // a <= 0 or NaN included
  return static_cast<uint64_t>(limit < kITMAX_CEILING ? limit : kITMAX_CEILING);
}

}  // namespace

// Series: P(a, x). A run whose terms turned infinite or NaN (arguments outside the domain)
// keeps the value 0 of a run that did not converge.
tqcore::CExpected<bool> gser(const double& a, const double& x, double& value) {
  TQ_TRACE_SCOPE("tq_en_image2d::gser");
  const double gln = std::lgamma(a);
  if (x <= 0.0) {
    if (x < 0.0) tqcore::CConsole::GetInstance().pout("ERROR, x must be positive \n");
    value = 0.0;
    return true;
  }
  double ap = a, del = 1.0 / a, sum = del;
  const uint64_t limit = IterationLimit(a);
  for (uint64_t n = 0; n < limit; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kEPS) {
      value = sum * std::exp(a * std::log(x) - x - gln);
      return true;
    }
  }
  if (std::isfinite(del) && std::isfinite(sum)) return TQ_ERROR(kNOT_CONVERGED);
  value = 0.0;
  return true;
}

// Continued fraction: Q(a, x). Stopping in the last iteration counts as converged.
tqcore::CExpected<bool> gcf(const double& a, const double& x, double& value) {
  TQ_TRACE_SCOPE("tq_en_image2d::gcf");
  const double gln = std::lgamma(a);
  double b = x + 1.0 - a, c = 1.0 / kFPMIN, d = 1.0 / b, h = d, del = 0.0;
  const uint64_t limit = IterationLimit(a);
  for (uint64_t i = 1; i <= limit; ++i) {
    const double an = -static_cast<double>(i) * (static_cast<double>(i) - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kFPMIN) d = kFPMIN;
    c = b + an / c;
    if (std::fabs(c) < kFPMIN) c = kFPMIN;
    d = 1.0 / d;
    del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEPS) {
      value = std::exp(a * std::log(x) - x - gln) * h;
      return true;
    }
  }
  if (std::isfinite(del) && std::isfinite(h)) return TQ_ERROR(kNOT_CONVERGED);
  value = 0.0;
  return true;
}

namespace {
tqcore::CExpected<bool> GammaInc(const double& a, const double& x, double& p) {
  if (x < 0.0 || a <= 0.0) tqcore::CConsole::GetInstance().pout("ERROR, Arguments must be positive \n");
  double value = 0.0;
  if (x < a + 1.0) {
    auto series = gser(a, x, value);
    if (series.isError()) return series.error();
    p = value;
  } else {
    auto fraction = gcf(a, x, value);
    if (fraction.isError()) return fraction.error();
    p = 1.0 - value;
  }
  return true;
}
}  // namespace

TQ_EN_IMAGE2D_ROW(gammainc, Row("IMAGE2D::GAMMA_INC", &GammaInc))

}  // namespace tq_en_image2d
