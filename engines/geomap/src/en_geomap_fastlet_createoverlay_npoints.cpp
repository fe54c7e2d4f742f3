// GEOMAP::CREATEOVERLAY_NPOINTS: a set of points, each a small square with optional guide lines,
// on a crop of the world map, and its registration. A copy of the crop goes to "extracted.jpg"
// in the working folder.
#include <algorithm>
#include <string>

#include "acc_image2d_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "en_geomap_ops.h"

TQ_TRACE_MODULE("en_geomap_fastlet_createoverlay_npoints");

namespace tq_en_geomap {

namespace {
// The working folder: the global "working_dir", else the configured "system.tmp", else ".".
std::string WorkingFolder() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string tmp = manager.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", ".");
  std::string dir = manager.service<tqcore::CCSGlobals>().get<std::string>("working_dir", tmp);
  if (dir.empty()) dir = ".";
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return dir;
}
}  // namespace

Result CreateOverlayNPoints(tqacc::CImage2D& output, const std::vector<tqmath::Vec<float, 2>>& points,
                            const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("CreateOverlayNPoints");
  tqacc::CImage2D map;
  Result loaded = detail::LoadMap(map, ___ct);
  if (loaded.isError()) return loaded.error();
  if (points.empty()) return TQ_ERROR("Points Vector is empty");
  float lonMin = 180, lonMax = -180, latMin = 90, latMax = -90;
  for (const auto& p : points) {
    lonMin = std::min(lonMin, p.m_v[0]);
    lonMax = std::max(lonMax, p.m_v[0]);
    latMin = std::min(latMin, p.m_v[1]);
    latMax = std::max(latMax, p.m_v[1]);
  }
  if (map.isNIL()) return TQ_ERROR("Check your setup: missing GEO-MAP");
  if (const char* range = detail::RangeError(lonMin, latMax, lonMax, latMin)) return TQ_ERROR(range);
  for (const auto& p : points)  // NaN never moves the bounding box, so it is checked here
    if (const char* range = detail::RangeError(p.m_v[0], p.m_v[1], p.m_v[0], p.m_v[1])) return TQ_ERROR(range);
  if (tqacc::RGB24 != map.info().type) return TQ_ERROR("GEO-MAP must be RGB24");
  const uint64_t W = map.widthInPixel(), H = map.heightInPixel();
  const int64_t XL = int64_t(detail::Column(lonMin, W)), XR = int64_t(detail::Column(lonMax, W));
  const int64_t YT = int64_t(detail::Row(latMax, H)), YB = int64_t(detail::Row(latMin, H));
  const uint64_t enlarge = tqcore::PGet<uint64_t>(properties, "pixel_enlarge", 200);
  const int64_t E = enlarge > uint64_t(INT32_MAX) ? int64_t(INT32_MAX) : int64_t(enlarge);
  const int64_t left = std::max<int64_t>(XL - E, 0), top = std::max<int64_t>(YT - E, 0);
  int64_t right = XR + E, bottom = YB + E;
  if (right > int64_t(W)) right = int64_t(W) - 1;
  if (bottom > int64_t(H)) bottom = int64_t(H) - 1;
  const uint64_t cw = uint64_t(std::max<int64_t>(right - left, 1)), ch = uint64_t(std::max<int64_t>(bottom - top, 1));
  tqacc::CImage2D out;
  Result copied = detail::CopyCrop(map, uint64_t(left), uint64_t(top), cw, ch, out);
  if (copied.isError()) return copied.error();
  const uint64_t w = out.widthInPixel(), h = out.heightInPixel();
  const bool drawLine = tqcore::PGet<bool>(properties, "draw_line", true);
  {
    detail::Painter painter(out);
    for (const auto& p : points) {
      const int64_t x = int64_t(detail::Column(p.m_v[0], W)) - left, y = int64_t(detail::Row(p.m_v[1], H)) - top;
      if (x < 0 || y < 0 || x >= int64_t(w) || y >= int64_t(h)) continue;
      painter.setColor(detail::kMAGENTA);
      detail::FillClipped(painter, w, h, x - 10, y - 10, 20, 20);
      painter.setColor(detail::kYELLOW);
      if (!drawLine) continue;
      detail::VLineClipped(painter, w, h, x - 10);
      detail::VLineClipped(painter, w, h, x + 10);
      detail::HLineClipped(painter, w, h, y - 10);
      detail::HLineClipped(painter, w, h, y + 10);
    }
  }
  // The side copy goes to the working folder, not to whatever the current folder is.
  const std::string side = WorkingFolder() + "/" + kSIDE_COPY;
  detail::Ignore(tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>().removeFile(side.c_str()));
  detail::Ignore(tqacc::CImage2DSaver::Save(side.c_str(), out, tqcore::CProperties()));
  output = std::move(out);
  return true;
}

void fastlet_createoverlay_npoints() {
  TQ_TRACE_SCOPE("tq_en_geomap::fastlet_createoverlay_npoints");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS)) return;
  auto expFAdd = fsr.fastletAdd<FnCreateOverlayNPoints>(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS,
                                                        FnCreateOverlayNPoints(&CreateOverlayNPoints), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

void remove_fastlet_createoverlay_npoints() {
  TQ_TRACE_SCOPE("tq_en_geomap::remove_fastlet_createoverlay_npoints");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS))
    detail::Ignore(fsr.fastletRemove(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS));
}

}  // namespace tq_en_geomap
