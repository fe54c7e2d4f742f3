#pragma once
// The closed-form sun position behind COORD_CONV_VAVERU::SUN_ANGLES (declination, equation of
// time, hour angle), in single precision as the product viewer has always shown it.
#include <cstdint>

namespace tq_en_coordconv_vaveru {

struct SSunPosition {
  float declination = 0.0f;     // degrees
  float equationOfTime = 0.0f;  // minutes
  float zenith = 0.0f;          // degrees
  float azimuth = 0.0f;         // degrees in [0, 180]: morning and afternoon alike
};

// Day of the year (1 on 1 January) of a proleptic Gregorian date; days past a month's end
// count on into the next month.
int DayOfYear(int year, int month, int day);
// The sun seen from (latitude, longitude) in degrees on day N at the decimal hour.
SSunPosition SunPosition(int dayOfYear, float hours, float latitude, float longitude);

}  // namespace tq_en_coordconv_vaveru
