// Look and incidence angles between a satellite (Cartesian) and a ground target (geodetic):
// both are the angle between a downward ellipsoid normal and the satellite-to-target line.
#include <cmath>

#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_fastlet_incidence_and_look_angle");

namespace tq_en_coordconv_default {

tqcore::CExpected<double, tqcore::CError> m_LookAndIncidenceAngleCommon(const tqmath::Vec3d& reference,
                                                                        const tqmath::Vec3d& satellite,
                                                                        const tqmath::Vec3d& target) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::m_LookAndIncidenceAngleCommon");
  constexpr double kPI = 3.141592653589793;
  if (!std::isfinite(reference.m_v[0])) return TQ_ERROR("Invalid Latitude component of point ");
  if (!std::isfinite(reference.m_v[1])) return TQ_ERROR("Invalid Longitude component of point ");
  if (!std::isfinite(reference.m_v[2])) return TQ_ERROR("Invalid Altitude component of point ");
  if (!std::isfinite(satellite.m_v[0])) return TQ_ERROR("Invalid X component of Cartesian Satellite Position");
  if (!std::isfinite(satellite.m_v[1])) return TQ_ERROR("Invalid Y component of Cartesian Satellite Position");
  if (!std::isfinite(satellite.m_v[2])) return TQ_ERROR("Invalid Z component of Cartesian Satellite Position");
  const double dx = target.m_v[0] - satellite.m_v[0];
  const double dy = target.m_v[1] - satellite.m_v[1];
  const double dz = target.m_v[2] - satellite.m_v[2];
  const double phi = reference.m_v[0] * kPI / 180.0;
  const double lambda = reference.m_v[1] * kPI / 180.0;
  const double nx = std::cos(lambda) * -std::cos(phi);
  const double ny = std::sin(lambda) * -std::cos(phi);
  const double nz = -std::sin(phi);
  const double dot = (nx * dx + ny * dy) + nz * dz;
  const double c = dot / (std::sqrt(nx * nx + ny * ny + nz * nz) * std::sqrt(dx * dx + dy * dy + dz * dz));
  // No clamp: a quotient just above 1 (satellite on the vertical) gives NaN, which is a value.
  return std::acos(c) * 180.0 / kPI;
}

namespace {

tqcore::CError TestAngleInputs(const tqcore::CCoreTrace& scope, const tqmath::Vec3d& sat, const tqmath::Vec3d& llh) {
  if (!std::isfinite(sat.m_v[0])) return TQ_ERROR_AT(scope, __LINE__, "Invalid X component of pntXYZ_sat");
  if (!std::isfinite(sat.m_v[1])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Y component of pntXYZ_sat");
  if (!std::isfinite(sat.m_v[2])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Z component of pntXYZ_sat");
  if (!std::isfinite(llh.m_v[0])) return TQ_ERROR_AT(scope, __LINE__, "Invalid X component of pntLLH_target");
  if (!std::isfinite(llh.m_v[1])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Y component of pntLLH_target");
  if (!std::isfinite(llh.m_v[2])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Z component of pntLLH_target");
  if (llh.m_v[0] < -90.0 || llh.m_v[0] > 90.0) return TQ_ERROR_AT(scope, __LINE__, "Invalid Latitude of pntLLH_target");
  if (llh.m_v[1] < -180.0 || llh.m_v[1] > 180.0)
    return TQ_ERROR_AT(scope, __LINE__, "Invalid Longitude of pntLLH_target");
  if (llh.m_v[2] > 12000.0) return TQ_ERROR_AT(scope, __LINE__, "Invalid Altitude of pntLLH_target");
  return tqcore::CError::GetNIL();
}

tqcore::CExpected<bool, tqcore::CError> IncidenceAngle(const tqmath::Vec3d& sat, const tqmath::Vec3d& llh,
                                                       double& angle) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::IncidenceAngle");
  const tqcore::CError err = TestAngleInputs(___ct, sat, llh);
  if (!err.isNIL()) return err;
  auto expTarget = LatLonHToCartesian(llh);
  if (expTarget.isError()) return expTarget.error();
  auto expAlpha = m_LookAndIncidenceAngleCommon(llh, sat, expTarget.get());
  if (expAlpha.isError()) return expAlpha.error();
  angle = std::fabs(expAlpha.get());
  return true;
}

tqcore::CExpected<bool, tqcore::CError> LookAngle(const tqmath::Vec3d& sat, const tqmath::Vec3d& llh,
                                                  double& angle) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::LookAngle");
  const tqcore::CError err = TestAngleInputs(___ct, sat, llh);
  if (!err.isNIL()) return err;
  auto expSat = CartesianToLatLonH(sat);
  if (expSat.isError()) return expSat.error();
  auto expTarget = LatLonHToCartesian(llh);
  if (expTarget.isError()) return expTarget.error();
  const tqmath::Vec3d satLlh = expSat.get();
  auto expAlpha = m_LookAndIncidenceAngleCommon(satLlh, sat, expTarget.get());
  if (expAlpha.isError()) return expAlpha.error();
  // Plain comparison of the degree values, no wrap at +-180.
  angle = satLlh.m_v[1] > llh.m_v[1] ? -expAlpha.get() : expAlpha.get();
  return true;
}

}  // namespace

TQ_EN_CCD_REGISTRAR(incidence_angle, TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE, SigIncidenceAngle,
                    &IncidenceAngle)
TQ_EN_CCD_REGISTRAR(look_angle, TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE, SigLookAngle, &LookAngle)

}  // namespace tq_en_coordconv_default
