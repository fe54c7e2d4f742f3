// Geodetic <-> Earth-centred Cartesian on WGS84. The Cartesian-to-geodetic direction is
// Bowring's closed form in one step.
#include <cmath>

#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_fastlet_latlonh2cartesian_ecef");

namespace tq_en_coordconv_default {
namespace {

constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314245;
constexpr double kE2 = 0.006694379990197619;
constexpr double kONE_MINUS_E2 = 0.9933056200098024;
constexpr double kEP2_B = 42841.31151367536;
constexpr double kE2_A = 42697.672707539066;
constexpr double kDEG2RAD = 0.017453292519943295;
constexpr double kPI = 3.141592653589793;
constexpr double kHEIGHT_LIMIT = 12000.0;

tqcore::CExpected<bool, tqcore::CError> Cartesian2LatLonH(const tqmath::Vec3d& xyz, tqmath::Vec3d& llh) {
  auto exp = CartesianToLatLonH(xyz);
  if (exp.isError()) return exp.error();
  llh = exp.get();
  return true;
}

tqcore::CExpected<bool, tqcore::CError> LatLonH2Cartesian(const tqmath::Vec3d& llh, tqmath::Vec3d& xyz) {
  auto exp = LatLonHToCartesian(llh);
  if (exp.isError()) return exp.error();
  xyz = exp.get();
  return true;
}

}  // namespace

tqcore::CExpected<tqmath::Vec3d, tqcore::CError> LatLonHToCartesian(const tqmath::Vec3d& llh) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::LatLonHToCartesian");
  const double lat = llh.m_v[0];
  const double lon = llh.m_v[1];
  const double h = llh.m_v[2];
  if (!std::isfinite(lat)) return TQ_ERROR("Invalid Latitude component of point ");
  if (!std::isfinite(lon)) return TQ_ERROR("Invalid Longitude component of point ");
  if (!std::isfinite(h)) return TQ_ERROR("Invalid Altitude component of point ");
  if (lat < -90.0 || lat > 90.0) return TQ_ERROR("Invalid Latitude of point");
  if (lon < -180.0 || lon > 180.0) return TQ_ERROR("Invalid Longitude of point");
  if (h > kHEIGHT_LIMIT) return TQ_ERROR("Invalid Altitude of point");
  const double phi = lat * kDEG2RAD;
  const double lambda = lon * kDEG2RAD;
  const double sinPhi = std::sin(phi);
  const double n = kA / std::sqrt(1.0 - kE2 * sinPhi * sinPhi);
  const double t = std::cos(phi) * (h + n);
  return tqmath::Vec3d{{std::cos(lambda) * t, std::sin(lambda) * t, (n * kONE_MINUS_E2 + h) * sinPhi}};
}

tqcore::CExpected<tqmath::Vec3d, tqcore::CError> CartesianToLatLonH(const tqmath::Vec3d& xyz) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::CartesianToLatLonH");
  const double x = xyz.m_v[0];
  const double y = xyz.m_v[1];
  const double z = xyz.m_v[2];
  if (!std::isfinite(x)) return TQ_ERROR("Invalid X component of point");
  if (!std::isfinite(y)) return TQ_ERROR("Invalid Y component of point");
  if (!std::isfinite(z)) return TQ_ERROR("Invalid Z component of point");
  const double lambda = std::atan2(y, x);
  const double p = std::sqrt(x * x + y * y);
  const double theta = std::atan2(z * kA, p * kB);
  const double sinTheta = std::sin(theta);
  const double cosTheta = std::cos(theta);
  const double phi = std::atan2(z + kEP2_B * sinTheta * sinTheta * sinTheta,
                                p - kE2_A * cosTheta * cosTheta * cosTheta);
  // Where Bowring's denominator is not positive (the centre, and points within some 43 km of
  // the axis near the equatorial plane) the closed form leaves [-90, 90]: no latitude there.
  // On the axis itself it rounds to exactly +-90 and stays valid.
  if (std::fabs(phi) > kPI / 2.0) return TQ_ERROR("Invalid Cartesian point: too close to the Earth's centre");
  const double sinPhi = std::sin(phi);
  const double n = kA / std::sqrt(1.0 - kE2 * sinPhi * sinPhi);
  const double h = (z + n * kE2 * sinPhi) * sinPhi + std::cos(phi) * p - n;
  return tqmath::Vec3d{{phi * 180.0 / kPI, lambda * 180.0 / kPI, h}};
}

TQ_EN_CCD_REGISTRAR(cartesian2latlonh, TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH, SigCartesian2LatLonH,
                    &Cartesian2LatLonH)
TQ_EN_CCD_REGISTRAR(latlonh2cartesian, TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN, SigLatLonH2Cartesian,
                    &LatLonH2Cartesian)

}  // namespace tq_en_coordconv_default
