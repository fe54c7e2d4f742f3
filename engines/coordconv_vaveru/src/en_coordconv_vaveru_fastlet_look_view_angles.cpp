// COORD_CONV_VAVERU::LOOK_VIEW_ANGLES: look angle, incidence angle and view azimuth of the
// scene centre, with the satellite at the acquisition time of the centre's image line (for
// Level-2D products the line comes from the product's camera model).
#include <cmath>
#include <vector>

#include "blas_dynamic_matrix.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "en_coordconv_vaveru_private.h"

TQ_TRACE_MODULE("fastlet_look_view_angles");

namespace tq_en_coordconv_vaveru {
namespace {

constexpr double kPI = 3.141592653589793;
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314205;

using Coefficients = tqblas::CMatrix<float, tqacc::SPixelF64>;

std::string ModelPath(const char* name) {
  char path[512];
  return tqcore::TqF(path, sizeof(path), "HDFEOS/SWATHS/PRS_L2D_HCO/Geocoding Model/%s", name);
}

// The camera model of a Level-2D product: normalisation sets and the 80 coefficients.
tqcore::CError ReadCameraModel(const tqcore::CCoreTrace& scope, const tqacc::CHDLoaderRef& product,
                               tqcore::CProperties& ground, tqcore::CProperties& image, Coefficients& c) {
  struct SNorm {
    const char* attribute;
    const char* property;
    bool ground;
  };
  static constexpr SNorm kNORMS[] = {{"LONG_OFF", "X_Off", true},   {"LONG_SCALE", "X_Sca", true},
                                     {"LAT_OFF", "Y_Off", true},    {"LAT_SCALE", "Y_Sca", true},
                                     {"HEIGHT_OFF", "Z_Off", true}, {"HEIGHT_SCALE", "Z_Sca", true},
                                     {"SAMP_OFF", "c_Off", false},  {"SAMP_SCALE", "c_Sca", false},
                                     {"LINE_OFF", "r_Off", false},  {"LINE_SCALE", "r_Sca", false}};
  for (const SNorm& n : kNORMS) {
    auto exp = product.attribute<float>(ModelPath(n.attribute));
    if (exp.isError()) return exp.error();
    auto expSet = tqcore::PSet<double>(n.ground ? ground : image, n.property, static_cast<double>(exp.get()));
    if (expSet.isError()) return expSet.error();
  }
  uint64_t row = 0;
  for (const char* name : {"LINE_NUM_COEFF", "LINE_DEN_COEFF", "SAMP_NUM_COEFF", "SAMP_DEN_COEFF"}) {
    auto exp = product.attribute<std::vector<float>>(ModelPath(name));
    if (exp.isError()) return exp.error();
    // The model has room for 80 values; more would be written past it.
    if (exp.get().size() > c.nrows() - row) return TQ_ERROR_AT(scope, __LINE__, "Too many RPC coefficients");
    for (float v : exp.get()) c[row++][0].f8Px = static_cast<double>(v);
  }
  return tqcore::CError::GetNIL();
}

// The image line of the scene centre through the camera model: the column it gives.
tqcore::CExpected<uint64_t, tqcore::CError> CameraModelLine(const tqcore::CCoreTrace& scope,
                                                            const tqacc::CHDLoaderRef& product,
                                                            const SGeoGrids& grids,
                                                            const std::function<tq_en_rpc::SigWarp1>& warp) {
  tqcore::CProperties ground, image;
  Coefficients c = Coefficients::Empty(80, 1, 0.0f);
  const tqcore::CError e = ReadCameraModel(scope, product, ground, image, c);
  if (!e.isNIL()) return e;
  auto expCentre = CentrePoint(scope, grids, false);
  if (expCentre.isError()) return expCentre.error();
  double row = 0.0, column = 0.0;
  auto expWarp = warp(expCentre.get().m_v[0], expCentre.get().m_v[1], 0.0, c, ground, image, row, column);
  if (expWarp.isError()) return expWarp.error();
  // Tested before the truncation: a negative or NaN column names no line.
  if (!(column >= 0.0)) return TQ_ERROR_AT(scope, __LINE__, "Acquisition line outside the time grid");
  if (column >= 18446744073709551616.0) return TQ_ERROR_AT(scope, __LINE__, "Acquisition line outside the time grid");
  return static_cast<uint64_t>(column);
}

}  // namespace

tqcore::CExpected<bool, tqcore::CError> look_view_angles(const tqacc::CHDLoaderRef& product, double& lookAngle,
                                                         double& incidenceAngle, double& viewAzimuth) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::look_view_angles");
  (void)tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  auto lookOp = LookUp<tq_en_coordconv_default::SigLookAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE, ___ct);
  auto incidenceOp =
      LookUp<tq_en_coordconv_default::SigIncidenceAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE, ___ct);
  auto warpOp = LookUp<tq_en_rpc::SigWarp1>(TQ_FASTLET_RPC_WARP1, ___ct);
  const std::string level = ProcessingLevel(product);
  auto expGrids = ReadGeoGrids(___ct, product);
  if (expGrids.isError()) return expGrids.error();
  const SGeoGrids& grids = expGrids.get();
  uint64_t line = grids.cx;
  if ("2D" == level) {
    auto expLine = CameraModelLine(___ct, product, grids, warpOp);
    if (expLine.isError()) return expLine.error();
    line = expLine.get();
  }
  auto expTimes = Dataset(product, "GEOLOC_VNIR_Time");
  if (expTimes.isError()) return expTimes.error();
  auto expT = line_time(expTimes.get(), line, ___ct);
  if (expT.isError()) return expT.error();
  tqmath::Vec3d s{};
  auto expState = satellite_state_at(product, expTimes.get(), expT.get(), s, ___ct);
  if (expState.isError()) return expState.error();
  auto expTarget = CentrePoint(___ct, grids, "1" == level);
  if (expTarget.isError()) return expTarget.error();
  const tqmath::Vec3d p = expTarget.get();
  auto expLook = lookOp(s, p, lookAngle);
  if (expLook.isError()) return expLook.error();

  const double phi = p.m_v[0] * kPI / 180.0, lambda = p.m_v[1] * kPI / 180.0;
  const double u[3] = {std::cos(phi) * std::cos(lambda), std::sin(lambda) * std::cos(phi), std::sin(phi)};
  const double e[3] = {-std::sin(lambda), std::cos(lambda), 0.0};
  const double n[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
  const double e2 = 1.0 - (kB * kB) / (kA * kA);
  const double rn = kA / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
  const double t[3] = {rn * std::cos(phi) * std::cos(lambda), rn * std::cos(phi) * std::sin(lambda),
                       (1.0 - e2) * rn * std::sin(phi)};
  const double v[3] = {s.m_v[0] - t[0], s.m_v[1] - t[1], s.m_v[2] - t[2]};

  auto expIncidence = incidenceOp(s, p, incidenceAngle);
  if (expIncidence.isError()) return expIncidence.error();
  const double ve = v[0] * e[0] + v[1] * e[1] + v[2] * e[2];
  const double vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
  const double azimuth = std::atan2(ve, vn) * 180.0 / kPI;
  viewAzimuth = azimuth < 0.0 ? azimuth + 360.0 : azimuth;
  return true;
}

TQ_EN_CCV_REGISTRAR(look_view_angles, TQ_FASTLET_COORD_CONV_VAVERU_LOOK_VIEW_ANGLES, SigLookViewAngles,
                    &look_view_angles)

}  // namespace tq_en_coordconv_vaveru
