// Kind 4 of "PRS": a geographic point gives the fractional row and column of a Level-2D
// product whose pixels lie on a regular UTM grid (the product's zone, upper-left corner and
// grouping factor; 5 m divided by the grouping per pixel).
#include <cmath>
#include <limits>

#include "core_property_io.h"
#include "core_strings_from.h"
#include "en_coordconv_vaveru_converters.h"
#include "en_coordconv_vaveru_private.h"

TQ_TRACE_MODULE("en_coordconv_vaveru_latlonh2rowcol");

namespace tq_en_coordconv_vaveru {

tqcore::CExpected<bool> CLatLonH2RowCol::build(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::CLatLonH2RowCol::build");
  const tqacc::CHDLoaderRef loader(tqcore::PGet<unsigned int>(properties, "hd_loader_id", tqacc::CHDLoader::kINVALID_ID));
  if (loader.isNIL()) return TQ_ERROR("Invalid HD Loader");
  const std::string type = tqcore::PGet<std::string>(properties, "geolocation_type", std::string());
  if (type.empty()) return TQ_ERROR("geolocation_type undefined");
  auto expId = loader.attribute<std::string>("Product_ID");
  if (expId.isError()) return expId.error();
  if (expId.get() != "PRS_L2D_HCO" && expId.get() != "PRS_L2D_STD")
    return TQ_ERROR("LatLonH2RowCol conversion implemented only for PRS_L2D_XXX");
  auto expName = loader.attribute<std::string>("Projection_Name");
  if (expName.isError()) return expName.error();
  if (expName.get() != "UTM") return TQ_ERROR("Projection must be UTM");
  auto expZoneText = loader.attribute<std::string>("Projection_Id");
  if (expZoneText.isError()) return expZoneText.error();
  auto expZone = tqcore::FromString<int64_t>(expZoneText.get());
  if (expZone.isError()) return expZone.error();
  auto expEasting = loader.attribute<float>("Product_ULcorner_easting");
  if (expEasting.isError()) return expEasting.error();
  auto expNorthing = loader.attribute<float>("Product_ULcorner_northing");
  if (expNorthing.isError()) return expNorthing.error();
  auto expGrouping = loader.mapped<unsigned char>(type + "_HGRP");
  if (expGrouping.isError()) return expGrouping.error();
  // A grouping of 0 would make the pixel size infinite and every point row and column 0.
  if (0 == expGrouping.get()) return TQ_ERROR("Invalid grouping factor");
  m_zone = expZone.get();
  m_ulCorner = {static_cast<double>(expEasting.get()), static_cast<double>(expNorthing.get())};
  m_grouping = expGrouping.get();
  m_scale = {tqcore::PGet<float>(properties, "scale_factor_x", 1.0f), tqcore::PGet<float>(properties, "scale_factor_y", 1.0f)};
  m_bBuilt = true;
  return true;
}

tqacc::CCoordConv::Point CLatLonH2RowCol::convert(const Point& point) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::CLatLonH2RowCol::convert");
  Point out{};
  // No position can be given: NaN, never a row and column that look valid.
  out.m_v[0] = out.m_v[1] = std::numeric_limits<double>::quiet_NaN();
  if (!m_bBuilt) return out;
  auto toUtm = LookUp<tq_en_coordconv_default::SigLatLonH2UtmEx>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX, ___ct);
  const tqmath::Vec3d geographic{point.m_v[0], point.m_v[1], 0.0};
  tqmath::Vec4d utm{};
  double convergence = 0.0, scale = 0.0;
  auto exp = toUtm(geographic, utm, convergence, scale, m_zone, false);
  if (exp.isError()) {
    (void)exp.error();
    return out;
  }
  const double pixel = 5.0 / static_cast<double>(m_grouping);
  out.m_v[0] = ((m_ulCorner.m_v[1] - utm.m_v[1]) / pixel) / static_cast<double>(m_scale.m_v[1]);
  out.m_v[1] = ((utm.m_v[0] - m_ulCorner.m_v[0]) / pixel) / static_cast<double>(m_scale.m_v[0]);
  return out;
}

}  // namespace tq_en_coordconv_vaveru
