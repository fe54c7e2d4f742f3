// COORD_CONV_VAVERU::LOOK_ANGLE_BY_HD: the look angle towards the centre pixel of the VNIR
// geolocation grid, with the satellite placed at the acquisition time of that pixel.
#include "core_service_configuration.h"
#include "en_coordconv_vaveru_private.h"

TQ_TRACE_MODULE("en_coordconv_vaveru_fastlet_look_angle");

namespace tq_en_coordconv_vaveru {
namespace {

tqcore::CExpected<double, tqcore::CError> LookAngleByHD(const tqacc::CHDLoaderRef& product) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::LookAngleByHD");
  (void)tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  auto lookAngle = LookUp<tq_en_coordconv_default::SigLookAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE, ___ct);
  auto expGrids = ReadGeoGrids(___ct, product);
  if (expGrids.isError()) return expGrids.error();
  const SGeoGrids& grids = expGrids.get();
  auto expTimes = Dataset(product, "GEOLOC_VNIR_Time");
  if (expTimes.isError()) return expTimes.error();
  // The time grid is indexed by the grids' column: the centre column is the time row.
  auto expT = line_time(expTimes.get(), grids.cx, ___ct);
  if (expT.isError()) return expT.error();
  tqmath::Vec3d satellite{};
  auto expState = satellite_state_at(product, expTimes.get(), expT.get(), satellite, ___ct);
  if (expState.isError()) return expState.error();
  auto expTarget = CentrePoint(___ct, grids, "1" == ProcessingLevel(product));
  if (expTarget.isError()) return expTarget.error();
  double angle = 0.0;
  auto expAngle = lookAngle(satellite, expTarget.get(), angle);
  if (expAngle.isError()) return expAngle.error();
  return angle;
}

}  // namespace

TQ_EN_CCV_REGISTRAR(look_angle, TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD, SigLookAngleByHD, &LookAngleByHD)

}  // namespace tq_en_coordconv_vaveru
