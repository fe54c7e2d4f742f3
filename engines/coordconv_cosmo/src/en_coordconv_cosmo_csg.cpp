// "CSG" kind 3: geodetic (degrees, metres) to Earth-centred Cartesian on the product's ellipsoid,
// whose semi-axes the build reads from the product named by "hd_loader_id".
#include "en_coordconv_cosmo_csg.h"

#include <cmath>
#include <limits>

#include "acc_hd_loader_ref.h"
#include "acc_hd_loader_ref_inlines.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("en_coordconv_cosmo_csg");

namespace tq_en_coordconv_cosmo {
namespace {

class CLatLonH2Cartesian : public tqacc::CCoordConv {
 public:
  explicit CLatLonH2Cartesian(tqacc::CCoordConvFactory* pFactory) : tqacc::CCoordConv(pFactory) {}
  std::string provider() override { return "CSG"; }
  std::vector<Type> supportedConvTypes() override { return {kLatLonH2Cartesian}; }

  tqcore::CExpected<bool> build(const tqcore::CProperties& properties) override {
    TQ_TRACE_SCOPE("tq_en_coordconv_cosmo::CLatLonH2Cartesian::build");
    const tqacc::CHDLoaderRef loader(tqcore::PGet<unsigned int>(properties, "hd_loader_id", 0u));
    if (loader.isNIL()) return TQ_ERROR("NIL loader");
    auto a = loader.attribute<double>("ellipsoidSemimajorAxis");
    if (a.isError()) return a.error();
    auto b = loader.attribute<double>("ellipsoidSemiminorAxis");
    if (b.isError()) return b.error();
    m_a = a.get();
    m_b = b.get();
    return true;
  }

 protected:
  // A point that cannot be converted is logged as a warning and gives NaN coordinates.
  Point convert(const Point& p) override {
    TQ_TRACE_SCOPE("tq_en_coordconv_cosmo::CLatLonH2Cartesian::convert");
    const double lat = p.m_v[0], lon = p.m_v[1], h = p.m_v[2];
    const char* refusal = nullptr;
    if (!std::isfinite(lat))
      refusal = "Invalid Latitude component of point ";
    else if (!std::isfinite(lon))
      refusal = "Invalid Longitude component of point ";
    else if (!std::isfinite(h))
      refusal = "Invalid Altitude component of point ";
    else if (lat < -90.0 || lat > 90.0)
      refusal = "Invalid Latitude of point";
    else if (lon < -180.0 || lon > 180.0)
      refusal = "Invalid Longitude of point";
    else if (h > 12000.0)
      refusal = "Invalid Altitude of point";
    Point out{};
    if (refusal != nullptr) {
      ___ct.logW(nullptr, "%s", refusal);
      for (int i = 0; i < 3; ++i) out.m_v[i] = std::numeric_limits<double>::quiet_NaN();
      return out;
    }
    const double e2 = 1.0 - (m_b * m_b) / (m_a * m_a);
    const double phi = lat * M_PI / 180.0, lambda = lon * M_PI / 180.0;
    const double n = m_a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    out.m_v[0] = (n + h) * std::cos(phi) * std::cos(lambda);
    out.m_v[1] = (n + h) * std::cos(phi) * std::sin(lambda);
    out.m_v[2] = (n * (1.0 - e2) + h) * std::sin(phi);
    return out;
  }

 private:
  double m_a = 0.0, m_b = 0.0;
};

}  // namespace

bool CCSGFactory::isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const {
  return type == tqacc::CCoordConv::kLatLonH2Cartesian;
}

tqacc::CCoordConv* CCSGFactory::create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties&) {
  if (type != tqacc::CCoordConv::kLatLonH2Cartesian) return nullptr;
  return new CLatLonH2Cartesian(this);
}

void CCSGFactory::destroy(tqacc::CCoordConv* pConverter) { delete pConverter; }

}  // namespace tq_en_coordconv_cosmo
