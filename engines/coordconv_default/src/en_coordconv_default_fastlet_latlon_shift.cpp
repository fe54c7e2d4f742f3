// Shift of a (longitude, latitude) pair, each shifted component folded into its range once.
#include <cmath>

#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_fastlet_latlon_shift");

namespace tq_en_coordconv_default {
namespace {

// One fold with period 2 * limit: s <= -limit and s > limit move by the period once.
double Fold(double s, double limit) {
  if (s <= -limit) return 2.0 * limit - std::fabs(s);
  if (s > limit) return std::fabs(s) - 2.0 * limit;
  return s;
}

tqcore::CExpected<tqmath::Vec2d, tqcore::CError> LatLonShift(const tqmath::Vec2d& point, const tqmath::Vec2d& shift) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::LatLonShift");
  tqmath::Vec2d out = point;
  // A NaN shift counts as not equal to 0.
  if (!(shift.m_v[0] == 0.0)) out.m_v[0] = Fold(shift.m_v[0] + point.m_v[0], 180.0);
  if (!(shift.m_v[1] == 0.0)) out.m_v[1] = Fold(shift.m_v[1] + point.m_v[1], 90.0);
  return out;
}

}  // namespace

TQ_EN_CCD_REGISTRAR(latlon_shift, TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT, SigLatLonShift, &LatLonShift)

}  // namespace tq_en_coordconv_default
