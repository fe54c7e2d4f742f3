// Reads of a VAVERU product shared by the converters and the angle operations. They open no
// trace scope of their own: their errors carry the calling operation's module and function.
#include <cstring>

#include "acc_image2d_reader.h"
#include "core_format.h"
#include "en_coordconv_vaveru_private.h"

namespace tq_en_coordconv_vaveru {

void RemoveOperation(const tqcore::CCoreTrace& remover, const char* name, const char* failedCall) {
  auto& fsr = FastletRegistry();
  if (!fsr.contains(name)) return;
  auto exp = fsr.fastletRemove(name);
  if (exp.isError()) remover.logE(nullptr, "%s E=%s", failedCall, exp.error().message());
}

namespace {
bool Accepted(tqacc::PixelType type, SampleKind kind) {
  if (SampleKind::kReal == kind) return tqacc::REAL32 == type || tqacc::REAL64 == type;
  return tqacc::GRAY8 == type || tqacc::GRAY16 == type || tqacc::RGBA == type;
}
}  // namespace

tqcore::CError CheckSampleType(const tqcore::CCoreTrace& caller, const tqacc::CImage2D& image, const std::string& key,
                               SampleKind kind) {
  if (Accepted(image.info().type, kind)) return tqcore::CError::GetNIL();
  char message[512];
  return TQ_ERROR_AT(caller, __LINE__, tqcore::TqF(message, sizeof(message), "Unsupported pixel type for [%s]", key.c_str()));
}

tqcore::CExpected<double, tqcore::CError> Sample(const tqcore::CCoreTrace& caller, const tqacc::CImage2D& image,
                                                 const std::string& key, uint64_t row, uint64_t column,
                                                 SampleKind kind) {
  const tqcore::CError refused = CheckSampleType(caller, image, key, kind);
  if (!refused.isNIL()) return refused;
  if (row >= image.heightInPixel() || column >= image.widthInPixel()) {
    char message[512];
    return TQ_ERROR_AT(caller, __LINE__, tqcore::TqF(message, sizeof(message), "Sample outside the dataset [%s]", key.c_str()));
  }
  tqacc::CImage2DReader reader(image);
  auto expAt = reader.scanlineAt(column, row);
  if (expAt.isError()) return expAt.error();
  const unsigned char* p = expAt.get();
  switch (image.info().type) {
    case tqacc::REAL32: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<double>(v);
    }
    case tqacc::REAL64: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case tqacc::GRAY8:
      return static_cast<double>(*p);
    case tqacc::GRAY16: {
      uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<double>(v);
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<double>(v);
    }
  }
}

tqcore::CExpected<tqacc::CImage2D, tqcore::CError> Dataset(const tqacc::CHDLoaderRef& product, const std::string& key) {
  return product.dataset2D(key, {}, tqacc::CHDLoader::kFORCE_DUMP);
}

std::string ProcessingLevel(const tqacc::CHDLoaderRef& product) {
  auto exp = product.attribute<std::string>("Processing_Level");
  if (exp.isError()) {
    (void)exp.error();
    return std::string();
  }
  return exp.get();
}

tqcore::CExpected<SGeoGrids, tqcore::CError> ReadGeoGrids(const tqcore::CCoreTrace& caller,
                                                          const tqacc::CHDLoaderRef& product) {
  SGeoGrids grids;
  auto expLat = Dataset(product, "GEOLOC_VNIR_Lat");
  if (expLat.isError()) return expLat.error();
  grids.lat = expLat.get();
  auto expLon = Dataset(product, "GEOLOC_VNIR_Lon");
  if (expLon.isError()) return expLon.error();
  grids.lon = expLon.get();
  if (grids.lat.widthInPixel() != grids.lon.widthInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "LAT/LON datasets have different widthInPixel");
  if (grids.lat.heightInPixel() != grids.lon.heightInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "LAT/LON datasets have different heightInPixel");
  grids.cx = grids.lat.widthInPixel() / 2;
  grids.cy = grids.lat.heightInPixel() / 2;
  return grids;
}

tqcore::CExpected<tqmath::Vec3d, tqcore::CError> CentrePoint(const tqcore::CCoreTrace& caller, const SGeoGrids& grids,
                                                             bool singlePrecision) {
  auto expLat = Sample(caller, grids.lat, "GEOLOC_VNIR_Lat", grids.cy, grids.cx, SampleKind::kReal);
  if (expLat.isError()) return expLat.error();
  auto expLon = Sample(caller, grids.lon, "GEOLOC_VNIR_Lon", grids.cy, grids.cx, SampleKind::kReal);
  if (expLon.isError()) return expLon.error();
  double lat = expLat.get(), lon = expLon.get();
  if (singlePrecision) {
    lat = static_cast<float>(lat);
    lon = static_cast<float>(lon);
  }
  return tqmath::Vec3d{lat, lon, 0.0};
}

}  // namespace tq_en_coordconv_vaveru
