// GEOMAP::GEOMAP_CREATEOVERLAY: the rectangle footprint on a crop of the world map, its
// registration, its script keyword, and the map helpers both operations share. Every mark is cut
// to the crop, so no input paints outside the output image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acc_image2d_loader.h"
#include "acc_image2d_utility.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"
#include "core_abort.h"
#include "core_keyword_descriptor.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "en_geomap_ops.h"

TQ_TRACE_MODULE("en_geomap_fastlet_createoverlay");

namespace tq_en_geomap {

namespace detail {

Result LoadMap(tqacc::CImage2D& map, const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  std::string folder = manager.service<tqcore::CCSConfiguration>().get<std::string>("system.data", "");
  // A configured folder may be written with backslashes; paths join with "/".
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const std::string path = folder + "/" + kWORLD_MAP;
  tqcore::CExpected<tqacc::CImage2D> loaded = tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
  if (loaded.isError()) {
    char message[128];
    std::snprintf(message, sizeof(message), "Missing geo-map file (%s)", loaded.error().message());
    return TQ_ERROR(message);
  }
  map = std::move(loaded.get());
  return true;
}

uint64_t Column(float lon, uint64_t w) {
  const float v = std::floor(((lon + 180.0f) * (static_cast<float>(w) - 1.0f)) / 360.0f);
  return v > 0 ? static_cast<uint64_t>(v) : 0;
}

uint64_t Row(float lat, uint64_t h) {
  const float v = std::floor(((lat - 90.0f) * (1.0f - static_cast<float>(h))) / 180.0f);
  return v > 0 ? static_cast<uint64_t>(v) : 0;
}

const char* RangeError(float lonTL, float latTL, float lonBR, float latBR) {
  // Written so that NaN fails too.
  if (!(lonTL >= -180.0f && lonTL <= 180.0f)) return "Longitude top-left out of range (real32/64 mismatch ?)";
  if (!(latTL >= -90.0f && latTL <= 90.0f)) return "Latitude top-left out of range (real32/64 mismatch ?)";
  if (!(lonBR >= -180.0f && lonBR <= 180.0f)) return "Longitude bottom-right out of range (real32/64 mismatch ?)";
  if (!(latBR >= -90.0f && latBR <= 90.0f)) return "Latitude bottom-right out of range (real32/64 mismatch ?)";
  return nullptr;
}

void FillClipped(Painter& painter, uint64_t width, uint64_t height, int64_t x, int64_t y, int64_t w, int64_t h) {
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(x + w, int64_t(width)), y1 = std::min<int64_t>(y + h, int64_t(height));
  if (x1 <= x0 || y1 <= y0) return;
  painter.fillRect(uint64_t(x0), uint64_t(y0), uint64_t(x1 - x0), uint64_t(y1 - y0));
}

void VLineClipped(Painter& painter, uint64_t width, uint64_t height, int64_t x) {
  if (x < 0 || x >= int64_t(width) || 0 == height) return;
  painter.drawVLine(uint64_t(x), 0, height);
}

void HLineClipped(Painter& painter, uint64_t width, uint64_t height, int64_t y) {
  if (y < 0 || y >= int64_t(height) || 0 == width) return;
  painter.drawHLine(0, uint64_t(y), width);
}

Result CopyCrop(const tqacc::CImage2D& map, uint64_t left, uint64_t top, uint64_t w, uint64_t h,
                tqacc::CImage2D& out) {
  tqcore::CExpected<tqacc::CImage2D> crop = map.subImage(left, top, w, h);
  if (crop.isError()) return crop.error();
  tqacc::CImage2D copy;
  tqcore::CExpected<bool> copied = tqacc::CImage2DUtility::PixelCopy(copy, crop.get());
  if (copied.isError()) return copied.error();
  out = std::move(copy);
  return true;
}

}  // namespace detail

Result CreateOverlay(tqacc::CImage2D& output, float x0, float y0, float x1, float y1,
                     const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("CreateOverlay");
  tqacc::CImage2D map;
  Result loaded = detail::LoadMap(map, ___ct);
  if (loaded.isError()) return loaded.error();
  ___ct.logN(nullptr, "LAT/LON BBOX: TL[%.6f,%.6f] BR[%.6f,%.6f]", double(y0), double(x0), double(y1), double(x1));
  if (map.isNIL()) return TQ_ERROR("Check your setup: missing GEO-MAP");
  if (const char* range = detail::RangeError(x0, y0, x1, y1)) return TQ_ERROR(range);
  // The painter draws RGB24 only.
  if (tqacc::RGB24 != map.info().type) return TQ_ERROR("GEO-MAP must be RGB24");
  const uint64_t W = map.widthInPixel(), H = map.heightInPixel();
  // Corners in either order: the footprint runs from the smaller column and row to the larger.
  const uint64_t cx0 = detail::Column(x0, W), cx1 = detail::Column(x1, W);
  const uint64_t ry0 = detail::Row(y0, H), ry1 = detail::Row(y1, H);
  const int64_t X0 = int64_t(std::min(cx0, cx1)), X1 = int64_t(std::max(cx0, cx1));
  const int64_t Y0 = int64_t(std::min(ry0, ry1)), Y1 = int64_t(std::max(ry0, ry1));
  const int64_t DX = X1 - X0, DY = Y1 - Y0;
  const uint64_t enlarge = tqcore::PGet<uint64_t>(properties, "pixel_enlarge", 500);
  const int64_t E = enlarge > uint64_t(INT32_MAX) ? int64_t(INT32_MAX) : int64_t(enlarge);
  // The crop keeps the margin around the footprint, cut at the map's edges; it reaches the last
  // column and row when the margin does, so a footprint on the edge stays inside it.
  const int64_t left = std::max<int64_t>(X0 - E, 0), top = std::max<int64_t>(Y0 - E, 0);
  const int64_t right = std::min<int64_t>(X1 + E, int64_t(W)), bottom = std::min<int64_t>(Y1 + E, int64_t(H));
  const uint64_t cw = uint64_t(std::max<int64_t>(right - left, 1)), ch = uint64_t(std::max<int64_t>(bottom - top, 1));
  tqacc::CImage2D out;
  Result copied = detail::CopyCrop(map, uint64_t(left), uint64_t(top), cw, ch, out);
  if (copied.isError()) return copied.error();
  const uint64_t x = uint64_t(X0 - left), y = uint64_t(Y0 - top);
  if (x >= out.widthInPixel()) return TQ_ERROR("X0 out of range");
  if (y >= out.heightInPixel()) return TQ_ERROR("Y0 out of range");
  const uint64_t w = out.widthInPixel(), h = out.heightInPixel();
  {
    detail::Painter painter(out);
    painter.setColor(detail::kMAGENTA);
    // A footprint of zero width or height still shows: one pixel.
    detail::FillClipped(painter, w, h, int64_t(x), int64_t(y), std::max<int64_t>(DX, 1), std::max<int64_t>(DY, 1));
    painter.setColor(detail::kYELLOW);
    detail::VLineClipped(painter, w, h, int64_t(x));
    detail::VLineClipped(painter, w, h, int64_t(x) + DX);
    detail::HLineClipped(painter, w, h, int64_t(y));
    detail::HLineClipped(painter, w, h, int64_t(y) + DY);
  }
  output = std::move(out);
  return true;
}

namespace {

constexpr const char* kHELP =
    "output_file:string=<output-file>x0:float32=<longitudeTL> y0:float32=<latitudeTL> x1:float32=<longitudeBR> "
    "y1:float32=<latitudeBR>";

tqcore::CExpected<bool> Keyword(tqcore::CAbstractScript::Item& item) {
  TQ_TRACE_SCOPE("tq_en_geomap::fastlet_createoverlay::handler");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY)) return TQ_ERROR("Related fastlet not found");
  tqacc::CStatementArgumentsBuilder builder;
  builder.push(item.vArguments);
  auto made = builder.make();
  if (made.isError()) return made.error();
  const float x0 = builder.local<float>("x0", 0), y0 = builder.local<float>("y0", 0);
  const float x1 = builder.local<float>("x1", 0), y1 = builder.local<float>("y1", 0);
  const std::string outputFile = builder.local<std::string>("output_file", "");
  tqcore::CProperties properties;
  tqacc::CImage2D image;
  Result done = fsr.__fastlet<FnCreateOverlay>(TQ_FASTLET_GEOMAP_CREATEOVERLAY, ___ct)(image, x0, y0, x1, y1, properties);
  if (done.isError()) return done.error();
  detail::Ignore(tqcore::PSet<uint32_t>(properties, "compression_ratio", 75));
  if (image.isNIL()) return TQ_ERROR("NIL output image");
  tqcore::CExpected<bool> saved = tqacc::CImage2DSaver::Save(outputFile.c_str(), image, properties);
  if (saved.isError()) return saved.error();
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

}  // namespace

void fastlet_createoverlay() {
  TQ_TRACE_SCOPE("tq_en_geomap::fastlet_createoverlay");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& fsr = manager.service<tqacc::CCSFastletRegistry>();
  auto& engine = manager.service<tqacc::CCSScriptingEngine>();
  if (fsr.contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY)) return;
  auto expFAdd = fsr.fastletAdd<FnCreateOverlay>(TQ_FASTLET_GEOMAP_CREATEOVERLAY, FnCreateOverlay(&CreateOverlay), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
    return;
  }
  // The keyword's registration results are not needed: a second load finds it in place.
  detail::Ignore(engine.setKeywordDescriptor(TQ_FASTLET_GEOMAP_CREATEOVERLAY, tqcore::CKeywordDescriptor()));
  detail::Ignore(engine.setKeywordHelp(TQ_FASTLET_GEOMAP_CREATEOVERLAY, kHELP));
  detail::Ignore(engine.setKeywordHandler(TQ_FASTLET_GEOMAP_CREATEOVERLAY, &Keyword));
}

void remove_fastlet_createoverlay() {
  TQ_TRACE_SCOPE("tq_en_geomap::remove_fastlet_createoverlay");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY)) detail::Ignore(fsr.fastletRemove(TQ_FASTLET_GEOMAP_CREATEOVERLAY));
}

}  // namespace tq_en_geomap
