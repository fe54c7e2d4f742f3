// The sun position formula: all angle arithmetic in single precision with the single-precision
// functions; degrees and radians convert through double (times pi, over 180) and back to float.
#include "en_coordconv_vaveru_sun.h"

#include <cmath>
#include <cstdlib>

namespace tq_en_coordconv_vaveru {
namespace {

constexpr double kPI = 3.141592653589793;

float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kPI / 180.0); }
float Degrees(float radians) { return static_cast<float>(static_cast<double>(radians) * 180.0 / kPI); }

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12, any day count).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int DayOfYear(int year, int month, int day) {
  return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(year, 1, 1) + 1);
}

SSunPosition SunPosition(int dayOfYear, float hours, float latitude, float longitude) {
  SSunPosition out;
  const int n = dayOfYear;
  out.declination = -23.44f * std::cos(Radians(0.98630136f * static_cast<float>(n + 10)));
  const float b = static_cast<float>(360 * (n - 1)) / 365.242f;
  const float bRad = Radians(b);
  out.equationOfTime = 0.258f * std::cos(bRad) - 7.41f * std::sin(bRad) - 3.648f * std::cos(2.0f * bRad) -
                       9.228f * std::sin(2.0f * bRad);
  const int k = longitude >= 0.0f ? static_cast<int>((longitude + 7.5f) / 15.0f)
                                  : static_cast<int>((longitude - 7.5f) / 15.0f);
  const float first = static_cast<float>(k) + hours + out.equationOfTime / 60.0f;
  const float second = (15.0f * static_cast<float>(k) - longitude) / 15.0f;
  const float solarTime = static_cast<float>(static_cast<double>(first) - static_cast<double>(second));
  const float omega = Radians(15.0f * (solarTime - 12.0f));
  const float delta = Radians(out.declination);
  const float phi = Radians(latitude);
  const float cosTheta = std::cos(omega) * (std::cos(delta) * std::cos(phi)) + std::sin(delta) * std::sin(phi);
  const float theta = std::acos(cosTheta);
  out.zenith = Degrees(theta);
  const float d = std::sin(theta) * std::cos(phi);
  const float x = std::fabs(d) < 1.1920929e-7f ? 0.0f : (std::sin(delta) - std::cos(theta) * std::sin(phi)) / d;
  out.azimuth = Degrees(std::acos(x));
  return out;
}

}  // namespace tq_en_coordconv_vaveru
