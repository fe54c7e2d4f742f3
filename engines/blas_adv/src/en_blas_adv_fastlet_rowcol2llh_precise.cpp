// BLAS::ROWCOL2LLH_PRECISE_BROYDEN: the ground point (longitude, latitude) on the DEM at slant
// range R from the satellite S on the zero-Doppler plane through S perpendicular to V, found by
// Broyden's method from a coarse guess.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acc_coord_conv_ref.h"
#include "acc_service_registry_fastlet.h"
#include "blas_nonlinear_system_equation.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_blas_adv_fastlets.h"
#include "en_blas_adv_private.h"
#include "en_coordconv_default_fastlets.h"

TQ_TRACE_MODULE("en_blas_adv_fastlet_rowcol2llh_precise");

namespace tq_en_blas_adv {
namespace {

using tqmath::Vec3d;
using Vector = tqblas::CVector<double>;

tqacc::CCSFastletRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// The residuals F0 = |P − S| − R and F1 = V·(P − S) at x = (longitude, latitude), P the ground
// point at the DEM height there. Every failure of an evaluation is an error of the evaluation.
struct Func {
  Vec3d satellite;
  Vec3d velocity;
  double range;
  double height = 0.0;
  tqacc::CGeographicImage2D dem;
  tqcore::CProperties properties;
  std::vector<tqacc::CGeographicImage2D::Sample> samples;
  std::string projection;
  // Where the height was last looked for (NaN before the first evaluation).
  double lastLon = std::nan(""), lastLat = std::nan("");

  // Samples the DEM at (lon, lat); outside it the height stays.
  tqcore::CExpected<bool, tqcore::CError> sampleHeight(double lon, double lat) {
    TQ_TRACE_SCOPE("tq_en_blas_adv::Func::sampleHeight");
    lastLon = lon;
    lastLat = lat;
    samples.clear();
    double px = lon, py = lat;
    if (projection == "UTM" || projection == "UPS") {
      if (!Registry().contains(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD)) {
        ___ct.logE(nullptr, "ERROR ROWCOL2LLH PRECISE: Fastlet UTMUPSFORWARD doesn't exist");
        return TQ_ERROR("Fastlet UTMUPSFORWARD doesn't exist");
      }
      auto utmupsforward = Registry().__fastlet<std::function<tq_en_coordconv_default::SigUtmupsForward>>(
          TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD, ___ct);
      int zone = 0;
      bool northp = false;
      double _x = 0.0, _y = 0.0;
      auto exp = utmupsforward(lat, lon, zone, northp, _x, _y);
      if (exp.isError()) {
        const tqcore::CError err = exp.error();
        ___ct.logE(nullptr, "%s E=%s", "utmupsforward(x[1], x[0], zone, northp, _x, _y);", err.message());
        return err;
      }
      px = _x;
      py = _y;
    }
    dem.valuesAtAsREAL32(px, py, px, py, 0, 0, samples);
    if (!samples.empty()) height = static_cast<double>(samples.front().second.f32.f4Px);
    return true;
  }

  tqcore::CExpected<Vector, tqcore::CError> operator()(const Vector& x) {
    TQ_TRACE_SCOPE("tq_en_blas_adv::Func::operator ()");
    Vector f = Vector::Empty(2, 0.0);
    auto sampled = sampleHeight(x[0], x[1]);
    if (sampled.isError()) return sampled.error();
    auto ref = tqacc::CCoordConvRef::Create(tqacc::CCoordConv::Type::kLatLonH2Cartesian, properties, "CSG");
    if (ref.isError()) {
      const tqcore::CError err = ref.error();
      ___ct.logE(nullptr, "%s E=%s",
                 "tqacc::CCoordConvRef::Create( tqacc::CCoordConv::Type::kLatLonH2Cartesian, prop, \"CSG\")",
                 err.message());
      return err;
    }
    tqacc::CCoordConvRef converter = ref.get();
    tqacc::CCoordConv::Point in{};
    in.m_v[0] = x[1];
    in.m_v[1] = x[0];
    in.m_v[2] = height;
    const tqacc::CCoordConv::Point p = converter.convert(in);
    converter.destroy();
    // The converter answers a point it refuses with coordinates that are not numbers.
    if (!std::isfinite(p.m_v[0]) || !std::isfinite(p.m_v[1]) || !std::isfinite(p.m_v[2]))
      return TQ_ERROR("The converter refused the trial point");
    const double dx = p.m_v[0] - satellite.m_v[0];
    const double dy = p.m_v[1] - satellite.m_v[1];
    const double dz = p.m_v[2] - satellite.m_v[2];
    f[0] = std::sqrt(dx * dx + dy * dy + dz * dz) - range;
    f[1] = velocity.m_v[0] * dx + velocity.m_v[1] * dy + velocity.m_v[2] * dz;
    return f;
  }
};

tqcore::CExpected<bool, tqcore::CError> RowCol2LlhPreciseBroyden(const Vec3d& s, const Vec3d& v, const double& r,
                                                                 const tqacc::CGeographicImage2D& dem,
                                                                 const tqcore::CProperties& properties,
                                                                 const Vec3d& guess, Vec3d& result) {
  TQ_TRACE_SCOPE("tq_en_blas_adv::RowCol2LlhPreciseBroyden");
  Func searchPointPosition{s, v, r, 0.0, dem, properties, {},
                           tqcore::PGet<std::string>(dem.properties(), "projectionId", std::string())};
  Vector x = Vector::Empty(2, 0.0);
  x[0] = guess.m_v[1];
  x[1] = guess.m_v[0];
  bool check = false;
  auto solved = tqblas::broydn(x, check, searchPointPosition);
  tqcore::CError failure = tqcore::CError::GetNIL();
  if (solved.isError()) {
    failure = solved.error();
    ___ct.logE(nullptr, "%s E=%s", "broydn(x, check, searchPointPosition)", failure.message());
  }
  // The height belongs to the returned point: sample there once more when the last evaluation
  // was elsewhere (outside the DEM the last height stays).
  if (!(searchPointPosition.lastLon == x[0] && searchPointPosition.lastLat == x[1])) {
    auto sampled = searchPointPosition.sampleHeight(x[0], x[1]);
    if (sampled.isError() && failure.isNIL())
      failure = sampled.error();
    else if (sampled.isError())
      (void)sampled.error();
  }
  result = Vec3d{{x[1], x[0], searchPointPosition.height}};
  if (!failure.isNIL()) return failure;
  return true;
}

}  // namespace

void fastlet_rowcol2llh_precise() {
  TQ_TRACE_SCOPE("tq_en_blas_adv::fastlet_rowcol2llh_precise");
  auto& fsr = Registry();
  if (fsr.contains(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN)) return;
  auto expFAdd = fsr.fastletAdd<std::function<SigRowCol2LlhPreciseBroyden>>(
      TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN,
      std::function<SigRowCol2LlhPreciseBroyden>(&RowCol2LlhPreciseBroyden), "en_blas_adv");
  if (expFAdd.isError()) TQ_BUG("expFAdd.isError()", expFAdd.error().message());
}

void remove_fastlet_rowcol2llh_precise() {
  TQ_TRACE_SCOPE("tq_en_blas_adv::remove_fastlet_rowcol2llh_precise");
  auto& fsr = Registry();
  if (!fsr.contains(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN)) return;
  auto expRemove = fsr.fastletRemove(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN);
  if (expRemove.isError())
    ___ct.logE(nullptr, "%s E=%s", "fsr.fastletRemove(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN)",
               expRemove.error().message());
}

}  // namespace tq_en_blas_adv
