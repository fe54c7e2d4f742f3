// Point-vector UTM operations: EPSG codes, latitude/longitude to UTM/UPS through the forward
// operations (looked up by name on every call) and back through the bridge to the reverse one.
#include <GeographicLib/UTMUPS.hpp>
#include <cmath>

#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_fastlet_latlonh2utm");

namespace tq_en_coordconv_default {
namespace {

tqcore::CExpected<int, tqcore::CError> EncodeEpsg(const int& zone, const bool& northp) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::EncodeEpsg");
  if (static_cast<unsigned>(zone) > 60u) return TQ_ERROR("Invalid zone. It must be in [0 60] range");
  return GeographicLib::UTMUPS::EncodeEPSG(zone, northp);
}

// The input tests both forward point operations share; NIL when the point may be converted.
tqcore::CError TestGeographicPoint(const tqcore::CCoreTrace& scope, const tqmath::Vec3d& p) {
  if (!std::isfinite(p.m_v[0])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Latitude component of point ");
  if (!std::isfinite(p.m_v[1])) return TQ_ERROR_AT(scope, __LINE__, "Invalid Longitude component of point ");
  if (p.m_v[0] < -90.0 || p.m_v[0] > 90.0) return TQ_ERROR_AT(scope, __LINE__, "Invalid Latitude of point");
  if (p.m_v[1] < -180.0 || p.m_v[1] > 180.0) return TQ_ERROR_AT(scope, __LINE__, "Invalid Longitude of point");
  return tqcore::CError::GetNIL();
}

tqmath::Vec4d UtmPoint(double x, double y, int zone, bool northp) {
  return tqmath::Vec4d{{x, y, static_cast<double>(zone), northp ? 1.0 : 0.0}};
}

tqcore::CExpected<bool, tqcore::CError> LatLonH2Utm(const tqmath::Vec3d& llh, tqmath::Vec4d& utm) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::LatLonH2Utm");
  const tqcore::CError err = TestGeographicPoint(___ct, llh);
  if (!err.isNIL()) return err;
  if (!IsRegistered(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD))
    return TQ_ERROR("Fastlet UTMUPSFORWARD doesn't exist");
  auto forward = LookUp<SigUtmupsForward>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD, ___ct);
  int zone = 0;
  bool northp = false;
  double x = 0.0;
  double y = 0.0;
  auto exp = forward(llh.m_v[0], llh.m_v[1], zone, northp, x, y);
  if (exp.isError()) return exp.error();
  utm = UtmPoint(x, y, zone, northp);
  return true;
}

tqcore::CExpected<bool, tqcore::CError> LatLonH2UtmEx(const tqmath::Vec3d& llh, tqmath::Vec4d& utm, double& gamma,
                                                      double& k, int64_t setzone, bool mgrslimits) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::LatLonH2UtmEx");
  const tqcore::CError err = TestGeographicPoint(___ct, llh);
  if (!err.isNIL()) return err;
  if (!IsRegistered(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX))
    return TQ_ERROR("Fastlet UTMUPSFORWARDEX doesn't exist");
  if (static_cast<uint64_t>(setzone) > 60u) return TQ_ERROR("Invalid zone");
  auto forward = LookUp<SigUtmupsForwardEx>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX, ___ct);
  int zone = 0;
  bool northp = false;
  double x = 0.0;
  double y = 0.0;
  auto exp = forward(llh.m_v[0], llh.m_v[1], zone, northp, x, y, gamma, k, static_cast<int>(setzone), mgrslimits);
  if (exp.isError()) return exp.error();
  utm = UtmPoint(x, y, zone, northp);
  return true;
}

}  // namespace

// The body of UTM2LATLONH: the reverse operation is bound when UTM2LATLONH is registered. A
// bridge made before the reverse operation existed looks it up at each call instead.
struct CoordConvBridge {
  CoordConvBridge() {
    TQ_TRACE_SCOPE("tq_en_coordconv_default::CoordConvBridge::CoordConvBridge");
    if (IsRegistered(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE))
      m_reverse = LookUp<SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE, ___ct);
  }

  tqcore::CExpected<bool, tqcore::CError> operator()(const tqmath::Vec4d& utm, tqmath::Vec3d& llh) const {
    TQ_TRACE_SCOPE("tq_en_coordconv_default::CoordConvBridge::operator ()");
    const double x = utm.m_v[0];
    const double y = utm.m_v[1];
    const double z = utm.m_v[2];
    const double fn = utm.m_v[3];
    if (!std::isfinite(x)) return TQ_ERROR("Invalid X utm component of point ");
    if (!std::isfinite(y)) return TQ_ERROR("Invalid Y utm component of point ");
    if (!std::isfinite(z) || z < 0.0 || z > 61.0) return TQ_ERROR("Invalid Map Projection Zone ");
    if (!std::isfinite(fn) || !(fn == 0.0 || fn == 1e7 || fn == 2e6 || fn == 1.0))
      return TQ_ERROR("Invalid Map Projection False North for hemisphere identification");
    const bool northp = fn == 0.0;
    const int zone = static_cast<int>(z);
    std::function<SigUtmupsReverse> reverse = m_reverse;
    if (!reverse) {
      if (!IsRegistered(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE))
        return TQ_ERROR("Fastlet UTMUPSREVERSE doesn't exist");
      reverse = LookUp<SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE, ___ct);
    }
    double lat = 0.0;
    double lon = 0.0;
    auto exp = reverse(zone, northp, x, y, lat, lon);
    if (exp.isError()) return exp.error();
    llh = tqmath::Vec3d{{lat, lon, 0.0}};
    return true;
  }

  std::function<SigUtmupsReverse> m_reverse;
};

TQ_EN_CCD_REGISTRAR(encode_epsg, TQ_FASTLET_COORD_CONV_DEFAULT_ENCODE_EPSG, SigEncodeEpsg, &EncodeEpsg)
TQ_EN_CCD_REGISTRAR(latlonh2utm, TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM, SigLatLonH2Utm, &LatLonH2Utm)
TQ_EN_CCD_REGISTRAR(latlonh2utm_ex, TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX, SigLatLonH2UtmEx, &LatLonH2UtmEx)
TQ_EN_CCD_REGISTRAR(utm2latlonh, TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH, SigUtm2LatLonH, CoordConvBridge())

}  // namespace tq_en_coordconv_default
