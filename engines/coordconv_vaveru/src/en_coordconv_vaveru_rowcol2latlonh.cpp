// Kind 7 of "PRS": a row and column of the product give the latitude and longitude that its
// geolocation grids hold for that pixel (no interpolation, no height).
#include <cmath>

#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "en_coordconv_vaveru_converters.h"
#include "en_coordconv_vaveru_private.h"

TQ_TRACE_MODULE("en_coordconv_vaveru_rowcol2latlonh");

namespace tq_en_coordconv_vaveru {
namespace {

// The grid under key, brought to REAL32 (a grid stored as REAL32 is shared, not copied).
tqcore::CExpected<tqacc::CImage2D, tqcore::CError> Real32Grid(const tqcore::CCoreTrace& scope,
                                                              const tqacc::CHDLoaderRef& loader,
                                                              const std::string& key) {
  auto expGrid = Dataset(loader, key);
  if (expGrid.isError()) return expGrid.error();
  tqacc::CImage2D grid = expGrid.get();
  if (tqacc::REAL32 == grid.info().type) return grid;
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = grid.info().szWidthInPixel;
  info.szHeightInPixel = grid.info().szHeightInPixel;
  info.type = tqacc::REAL32;
  auto expNew = tqacc::CImage2DCreator::CreateInRAM(info, scope, __LINE__);
  if (expNew.isError()) return expNew.error();
  tqacc::CImage2D converted = expNew.get();
  auto expConvert = tqacc::CImage2DUtility::Pixel2Pixel(grid, converted);
  if (expConvert.isError()) return expConvert.error();
  return converted;
}

// The whole index below limit that value truncates to; false for NaN, for values whose
// truncation is negative and for values at or beyond limit (tested before any conversion).
bool IndexInside(double value, uint64_t limit, uint64_t& index) {
  if (!(value > -1.0) || !(value < static_cast<double>(limit))) return false;
  index = static_cast<uint64_t>(value < 0.0 ? 0.0 : value);
  return index < limit;
}

// The grid's float at (row, column) when both lie inside it.
enum class Read { kOutside, kValue, kUnreadable };
Read GridValue(const tqacc::CImage2D& grid, double row, double column, double& out) {
  uint64_t r = 0, c = 0;
  if (grid.isNIL() || !IndexInside(row, grid.heightInPixel(), r) || !IndexInside(column, grid.widthInPixel(), c))
    return Read::kOutside;
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(grid);
  auto expLine = reader.scanlineAt(0, r);
  if (expLine.isError() || nullptr == expLine.get()) return Read::kUnreadable;
  out = static_cast<double>(expLine.get()[c].f4Px);
  return Read::kValue;
}

}  // namespace

tqcore::CExpected<bool> CRowCol2LatLonH::build(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::CRowCol2LatLonH::build");
  const tqacc::CHDLoaderRef loader(tqcore::PGet<unsigned int>(properties, "hd_loader_id", tqacc::CHDLoader::kINVALID_ID));
  if (loader.isNIL()) return TQ_ERROR("Invalid HD Loader");
  const bool rotoMirror = tqcore::PGet<bool>(properties, "roto_mirror", false);
  const std::string type = tqcore::PGet<std::string>(properties, "geolocation_type", std::string());
  if (type.empty()) return TQ_ERROR("geolocation_type undefined");
  auto expLat = Real32Grid(___ct, loader, type + "_Lat");
  if (expLat.isError()) return expLat.error();
  m_latitude = expLat.get();
  auto expLon = Real32Grid(___ct, loader, type + "_Lon");
  if (expLon.isError()) return expLon.error();
  m_longitude = expLon.get();
  if (rotoMirror) {
    const int device = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().get<int>(
        "current-accelerator-idx", 0);
    // Looked up only when present: a missing turn is this build's error, not a registry report.
    if (!FastletRegistry().contains(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR))
      return TQ_ERROR("Fastlet VAVERU_PROC::ROTOMIRROR doesn't exist");
    auto rotoMirrorOp = LookUp<tq_en_vaveru_proc::SigRotoMirror>(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR, ___ct);
    auto expTurnLat = rotoMirrorOp(m_latitude, m_latitude, static_cast<unsigned char>(device & 0xFF));
    if (expTurnLat.isError()) return expTurnLat.error();
    auto expTurnLon = rotoMirrorOp(m_longitude, m_longitude, static_cast<unsigned char>(device & 0xFF));
    if (expTurnLon.isError()) return expTurnLon.error();
  }
  return true;
}

tqacc::CCoordConv::Point CRowCol2LatLonH::convert(const Point& point) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::CRowCol2LatLonH::convert");
  Point out{};
  const double row = point.m_v[0], column = point.m_v[1];
  double value = 0.0;
  switch (GridValue(m_latitude, row, column, value)) {
    case Read::kUnreadable:
      return Point{};
    case Read::kValue:
      out.m_v[0] = value;
      break;
    case Read::kOutside:
      break;
  }
  if (Read::kValue == GridValue(m_longitude, row, column, value)) out.m_v[1] = value;
  return out;
}

}  // namespace tq_en_coordconv_vaveru
