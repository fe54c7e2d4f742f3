// TIFF and GeoTIFF writer: one image as an uncompressed, strip-organised file, its tag and
// GeoKey properties written back. The file is built under a temporary name beside the target
// and takes the target's name only when every step succeeded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "acc_image2d_reader.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_time.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_save");

namespace tqiotiffex {
namespace {

struct SSaveContext {
  bool bGeoTIFF = false;
  GTIF* pKeys = nullptr;
};

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  tqcore::CConsole::GetInstance().perr("[%s %s] %s", "IO TIFF", "SAVER", text);
}

// The twelve fields the writer always sets itself, and the layout fields that describe how
// this writer stores the pixels: never taken from properties.
const std::unordered_set<uint32_t>& OwnFields() {
  static const std::unordered_set<uint32_t> fields = {
      TIFFTAG_IMAGEWIDTH,    TIFFTAG_IMAGELENGTH,   TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_BITSPERSAMPLE,
      TIFFTAG_ORIENTATION,   TIFFTAG_PLANARCONFIG,  TIFFTAG_COMPRESSION,     TIFFTAG_SOFTWARE,
      TIFFTAG_DATETIME,      TIFFTAG_SAMPLEFORMAT,  TIFFTAG_PHOTOMETRIC,     TIFFTAG_ROWSPERSTRIP,
      TIFFTAG_TILEWIDTH,     TIFFTAG_TILELENGTH,    TIFFTAG_STRIPOFFSETS,    TIFFTAG_STRIPBYTECOUNTS,
      TIFFTAG_TILEOFFSETS,   TIFFTAG_TILEBYTECOUNTS};
  return fields;
}

// A property read with the failure line of the field setters; false when it cannot be read.
template <typename T>
bool ReadField(const tqcore::CProperties& pro, const std::string& name, T& out) {
  bool failed = false;
  out = tqcore::PGet<T>(pro, name, T{}, [&failed](const std::string&, const tqcore::CError&) { failed = true; });
  if (failed) Say("Field \"%s\" not in properties(), ignoring...\n", name.c_str());
  return !failed;
}

// An integer in the argument form libtiff reads for a field of that size.
int SetInteger(TIFF* tif, uint32_t tag, uint64_t value, int size) {
  if (8 == size) return TIFFSetField(tif, tag, uint64_t(value));
  if (4 == size) return TIFFSetField(tif, tag, uint32_t(value));
  return TIFFSetField(tif, tag, int(value));
}

template <typename T>
int SetScalar(TIFF* tif, uint32_t tag, const std::string& name, const tqcore::CProperties& pro, const STagForm& form) {
  const bool integer = TagForm::kINTEGER == form.form;
  const bool floating = TagForm::kFLOAT == form.form || TagForm::kDOUBLE == form.form;
  if (std::is_floating_point_v<T> ? !floating : !integer) return 0;  // not the form libtiff takes
  T value{};
  if (!ReadField(pro, name, value)) return 0;
  Say("TIFFSetField(\"%s\") [SCALAR]...\n", name.c_str());
  if constexpr (std::is_floating_point_v<T>)
    return TIFFSetField(tif, tag, double(value));
  else
    return SetInteger(tif, tag, uint64_t(value), form.valueSize);
}

template <typename T>
int SetArray(TIFF* tif, uint32_t tag, const std::string& name, const tqcore::CProperties& pro, const STagForm& form,
             const char* label) {
  if (TagForm::kCOUNTED != form.form || int(sizeof(T)) != form.valueSize) return 0;
  std::vector<T> values;
  if (!ReadField(pro, name, values)) return 0;
  const uint64_t limit = 4 == form.countSize ? 0xFFFFFFFFull : 0xFFFFull;
  if (values.size() > limit) return 0;
  Say("TIFFSetField(\"%s\") [%s]...\n", name.c_str(), label);
  if (4 == form.countSize) return TIFFSetField(tif, tag, uint32_t(values.size()), values.data());
  return TIFFSetField(tif, tag, int(values.size()), values.data());
}

int TqTIFF_SetFieldFromProperty(TIFF* tif, uint32_t tag, const std::string& name, uint64_t kind,
                                const tqcore::CProperties& pro) {
  const STagForm form = TqTIFF_TagForm(tif, tag);
  switch (kind) {
    case 0:
    case 100: return SetScalar<uint8_t>(tif, tag, name, pro, form);
    case 110:
      // The reader stores what libtiff delivers: a number, or a float or double value.
      if (TagForm::kFLOAT == form.form) return SetScalar<float>(tif, tag, name, pro, form);
      if (TagForm::kDOUBLE == form.form) return SetScalar<double>(tif, tag, name, pro, form);
      return SetScalar<uint16_t>(tif, tag, name, pro, form);
    case 120: return SetScalar<uint32_t>(tif, tag, name, pro, form);
    case 121: return SetScalar<uint64_t>(tif, tag, name, pro, form);
    case 130: return SetScalar<float>(tif, tag, name, pro, form);
    case 140: return SetScalar<double>(tif, tag, name, pro, form);
    case 1000: {
      if (TagForm::kTEXT != form.form) return 0;
      std::string text;
      if (!ReadField(pro, name, text)) return 0;
      Say("TIFFSetField(\"%s\") [STRING]...\n", name.c_str());
      return TIFFSetField(tif, tag, text.c_str());
    }
    case 1100: return SetArray<uint16_t>(tif, tag, name, pro, form, " ARRAY");
    case 1200: return SetArray<uint32_t>(tif, tag, name, pro, form, " ARRAY");
    case 1210: return SetArray<uint64_t>(tif, tag, name, pro, form, " ARRAY");
    case 1300: return SetArray<float>(tif, tag, name, pro, form, " ARRAY");
    case 1400: return SetArray<double>(tif, tag, name, pro, form, " ARRAY");
    case 2000: return SetArray<double>(tif, tag, name, pro, form, "CARRAY");
    default: {
      TQ_TRACE_SCOPE("TqTIFF_SetFieldFromProperty");
      TQ_BUG("true", "Unexpected data type");
      return 0;
    }
  }
}

// GeoKeys of SHORT and DOUBLE type: a code name is written as its number.
template <typename T>
int SetGeoNumber(GTIF* keys, uint32_t key, const std::string& name, const tqcore::CProperties& pro, tagtype_t type) {
  T value{};
  auto expType = pro.typeFor(name);
  const bool isText = !expType.isError() && expType.get() == tqcore::GetTypeIDHelper<std::string>::GetTypeID();
  if (isText) {
    value = T(GeoKeyFromStringToNumber(name, tqcore::PGet<std::string>(pro, name, std::string())));
  } else {
    Say("Getting GEOKEY \"%s\" as typed property.\n", name.c_str());
    bool failed = false;
    value = tqcore::PGet<T>(pro, name, T{}, [&failed, &name](const std::string&, const tqcore::CError& e) {
      failed = true;
      Say("ERROR ON %s, E=%s\n", name.c_str(), e.message());
    });
    if (failed) return 0;
  }
  char shown[64];
  if constexpr (std::is_floating_point_v<T>)
    std::snprintf(shown, sizeof shown, "%.12f", double(value));
  else
    std::snprintf(shown, sizeof shown, "%u", unsigned(value));
  Say("Set GEOKEY \"%s\" to VALUE %s\n", name.c_str(), shown);
  if constexpr (std::is_floating_point_v<T>)
    return GTIFKeySet(keys, geokey_t(key), type, 1, double(value));
  else
    return GTIFKeySet(keys, geokey_t(key), type, 1, int(value));
}

int TqGeoTIFF_SetKeyFromProperty(GTIF* keys, uint32_t key, const std::string& name, uint64_t kind,
                                 const tqcore::CProperties& pro) {
  switch (kind) {
    case 110: return SetGeoNumber<uint16_t>(keys, key, name, pro, TYPE_SHORT);
    case 140: return SetGeoNumber<double>(keys, key, name, pro, TYPE_DOUBLE);
    case 1000: {
      bool failed = false;
      const std::string text =
          tqcore::PGet<std::string>(pro, name, std::string(), [&failed, &name](const std::string&, const tqcore::CError& e) {
            failed = true;
            Say("ERROR ON %s, E=%s\n", name.c_str(), e.message());
          });
      if (failed) return 0;
      return GTIFKeySet(keys, geokey_t(key), TYPE_ASCII, 0, text.c_str());
    }
    default: {
      TQ_TRACE_SCOPE("TqGeoTIFF_SetKeyFromProperty");
      TQ_BUG("true", "Unexpected data type");
      return 0;
    }
  }
}

#define TQ_SAVE_STEP_CHECKS()                                               \
  if (nullptr == pCtx) {                                                    \
    TQ_BUG("nullptr == pCtx", "Pointer to context is NULL");                \
    return TQ_ERROR("Pointer to context is NULL");                          \
  }                                                                         \
  if (nullptr == pH) {                                                      \
    TQ_BUG("nullptr == pH", "Pointer to TIFF handle is NULL");              \
    return TQ_ERROR("Pointer to TIFF handle is NULL");                      \
  }                                                                         \
  if (image.isNIL()) return TQ_ERROR("Input image is NIL")

const char* const kModelTags[] = {"TIFFTAG_GEOTIEPOINTS", "TIFFTAG_GEOPIXELSCALE", "TIFFTAG_GEOTRANSMATRIX"};
const uint32_t kModelTagNumbers[] = {TIFFTAG_GEOTIEPOINTS, TIFFTAG_GEOPIXELSCALE, TIFFTAG_GEOTRANSMATRIX};
const char* const kModelTagLines[] = {"GEOTIEPOINTS set.\n", "GEOPIXELSCALE set.\n", "GEOTRANSMATRIX set.\n"};

tqcore::CExpected<bool> TqTIFF_CheckImageForGeoTIFF(SSaveContext* pCtx, const tqacc::CImage2D& image,
                                                    const tqcore::CProperties&, TIFF* pH) {
  TQ_TRACE_SCOPE("TqTIFF_CheckImageForGeoTIFF");
  TQ_SAVE_STEP_CHECKS();
  Say("Detecting ELEMENTS relevant for GEOTIFF...\n");
  pCtx->bGeoTIFF = false;
  const tqcore::CProperties& pro = image.properties();
  std::vector<double> model[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    model[i] = tqcore::PGet<std::vector<double>>(pro, kModelTags[i], {});
    any = any || !model[i].empty();
  }
  if (!any) return true;
  Say("Input image has geo-data...\n");
  Say("GeoTIFF enabled.\n");
  pCtx->bGeoTIFF = true;
  pCtx->pKeys = GTIFNew(pH);
  GTIF* pG = pCtx->pKeys;
  if (nullptr == pG) {
    TQ_BUG("nullptr == pG", "Pointer to GTIF is NULL");
    return TQ_ERROR("Pointer to GTIF is NULL");
  }
  Say("Acquiring geo-data from image...\n");
  Say("Setting defaults...\n");
  // WGS 84 in degrees; the ellipsoid's own doubles come from its code.
  (void)GTIFKeySet(pG, GTModelTypeGeoKey, TYPE_SHORT, 1, int(ModelTypeGeographic));
  (void)GTIFKeySet(pG, GTRasterTypeGeoKey, TYPE_SHORT, 1, int(RasterPixelIsArea));
  (void)GTIFKeySet(pG, GTCitationGeoKey, TYPE_ASCII, 0, "NOT-SET");
  (void)GTIFKeySet(pG, GeographicTypeGeoKey, TYPE_SHORT, 1, int(GCS_WGS_84));
  (void)GTIFKeySet(pG, GeogCitationGeoKey, TYPE_ASCII, 0, "NOT-SET");
  (void)GTIFKeySet(pG, GeogAngularUnitsGeoKey, TYPE_SHORT, 1, int(Angular_Degree));
  (void)GTIFKeySet(pG, GeogLinearUnitsGeoKey, TYPE_SHORT, 1, int(Linear_Meter));
  (void)GTIFKeySet(pG, GeogGeodeticDatumGeoKey, TYPE_SHORT, 1, int(Datum_WGS84));
  (void)GTIFKeySet(pG, GeogEllipsoidGeoKey, TYPE_SHORT, 1, int(Ellipse_WGS_84));
  for (uint64_t k = 0; k < TqGeoTIFF_GetFieldsCount(); ++k) {
    const std::string name = TqGeoTIFF_GetFieldNameAt(k);
    if (!pro.contains(name)) {
      Say("GEOTAG \"%s\" NOT IN IMAGE.\n", name.c_str());
      continue;
    }
    const int r = TqGeoTIFF_SetKeyFromProperty(pG, TqGeoTIFF_GetFieldTagAt(k), name, TqGeoTIFF_GetFieldTypeAt(k), pro);
    Say(">>>> GEO \"%s\" SET %s\n", name.c_str(), 0 != r ? "OK" : "FAILED");
  }
  for (int i = 0; i < 3; ++i) {
    // libtiff counts these values in 16 bits.
    if (model[i].empty() || model[i].size() > 0xFFFF) continue;
    (void)TIFFSetField(pH, kModelTagNumbers[i], int(model[i].size()), model[i].data());
    Say("%s", kModelTagLines[i]);
  }
  return true;
}

struct SSamples {
  uint32_t samples;
  uint32_t bits;
};

SSamples SamplesOf(const tqacc::CImage2D& image) {
  const tqacc::CImage2D::Info& info = image.info();
  switch (info.type) {
    case tqacc::RGB24:
    case tqacc::BGR24: return {3, 8};
    case tqacc::RGBA:
    case tqacc::ABGR: return {4, 8};
    case tqacc::CPXI16:
    case tqacc::CPXU16: return {2, 16};
    case tqacc::CPXF32:
    case tqacc::CPXI32:
    case tqacc::CPXU32: return {2, 32};
    case tqacc::CPXF64: return {2, 64};
    case tqacc::REAL64: return {1, 64};
    case tqacc::RGBF32: return {3, 32};
    case tqacc::CH4F32: return {4, 32};
    default: break;
  }
  const uint32_t samples = 0 == info.uSampleSizeInBits ? 1 : info.uDepthInBits / info.uSampleSizeInBits;
  return {samples, uint32_t(8 * tqacc::PixelSize(info.type, 1))};
}

tqcore::CExpected<bool> TqTIFF_WriteTIFFStandardFields(SSaveContext* pCtx, const tqacc::CImage2D& image,
                                                       const tqcore::CProperties&, TIFF* pH) {
  TQ_TRACE_SCOPE("TqTIFF_WriteTIFFStandardFields");
  TQ_SAVE_STEP_CHECKS();
  const SSamples ss = SamplesOf(image);
  const uint32_t height = image.heightInPixel();
  char dateTime[128];
  tqcore::TimeGetString(dateTime, sizeof dateTime, "%Y-%m-%dT%H:%M:%S", true);
  TIFFSetField(pH, TIFFTAG_IMAGEWIDTH, uint32_t(image.widthInPixel()));
  TIFFSetField(pH, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(pH, TIFFTAG_SAMPLESPERPIXEL, int(ss.samples));
  TIFFSetField(pH, TIFFTAG_BITSPERSAMPLE, int(ss.bits));
  TIFFSetField(pH, TIFFTAG_ORIENTATION, int(ORIENTATION_TOPLEFT));
  TIFFSetField(pH, TIFFTAG_PLANARCONFIG, int(PLANARCONFIG_CONTIG));
  TIFFSetField(pH, TIFFTAG_COMPRESSION, int(COMPRESSION_NONE));
  TIFFSetField(pH, TIFFTAG_SOFTWARE, "TqOrvantis, Acc 9.12.0");
  TIFFSetField(pH, TIFFTAG_DATETIME, dateTime);
  TIFFSetField(pH, TIFFTAG_SAMPLEFORMAT, int(TqTIFF_GetSampleFormat(image)));
  TIFFSetField(pH, TIFFTAG_PHOTOMETRIC, int(TqTIFF_GetPhotometric(image)));
  TIFFSetField(pH, TIFFTAG_ROWSPERSTRIP, uint32_t(std::ceil(double(height) / 10.0)));
  const tqcore::CProperties& pro = image.properties();
  for (uint64_t k = 0; k < TqTIFF_SupportedFieldsCount(); ++k) {
    const uint32_t tag = TqTIFF_TagForFieldAt(k);
    if (OwnFields().count(tag)) continue;
    const std::string name = TqTIFF_NameForFieldAt(k);
    if (!pro.contains(name)) continue;
    const int r = TqTIFF_SetFieldFromProperty(pH, tag, name, TqTIFF_DataTypeForFieldAt(k), pro);
    Say(">>>> \"%s\" SET %s\n", name.c_str(), 0 != r ? "OK" : "FAILED");
  }
  return true;
}

tqcore::CExpected<bool> TqTIFF_WriteRasterData(SSaveContext* pCtx, const tqacc::CImage2D& image,
                                               const tqcore::CProperties&, TIFF* pH) {
  TQ_TRACE_SCOPE("TqTIFF_WriteRasterData");
  TQ_SAVE_STEP_CHECKS();
  const tqacc::CImage2D::Info& info = image.info();
  tqacc::CImage2D::Info layerInfo{};
  uint64_t layers = SamplesOf(image).samples;
  // Only multi-layer images have layers to examine (other types are a misuse report there).
  if (tqacc::LYNU08 == info.type || tqacc::LYNU16 == info.type || tqacc::LYNF32 == info.type) {
    auto exp = tqacc::CImage3D::ExamineLayeredImage2D(image, layerInfo);
    if (!exp.isError()) layers = exp.get();
  }
  const uint64_t width = image.widthInPixel();
  const uint64_t lineBytes = width * tqacc::PixelSize(info.type, uint32_t(layers));
  const uint64_t rowBytes = width * info.uDepthInBytes;
  std::unique_ptr<unsigned char[]> line(0 == lineBytes ? nullptr : new (std::nothrow) unsigned char[lineBytes]());
  if (!line) return TQ_ERROR("Could not allocate line buffer");
  tqacc::CImage2DReader reader(image);
  for (uint32_t y = 0; y < image.heightInPixel(); ++y) {
    const unsigned char* pRow = reader.unsafeScanlineAt(0, y);
    if (nullptr == pRow) return TQ_ERROR("Pointer to scanline is NULL");
    // Never more than the row holds.
    std::memcpy(line.get(), pRow, std::min(lineBytes, rowBytes));
    // Photometric RGB wants red, green, blue (, alpha) in that order.
    if (tqacc::BGR24 == info.type) {
      for (uint64_t x = 0; x < width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
    } else if (tqacc::ABGR == info.type) {
      for (uint64_t x = 0; x < width; ++x) {
        unsigned char* p = line.get() + 4 * x;
        const unsigned char a = p[0], b = p[1], g = p[2], r = p[3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
      }
    }
    if (1 != TIFFWriteScanline(pH, line.get(), y, 0)) return TQ_ERROR("Could not write scanline");
  }
  return true;
}

tqcore::CExpected<bool> TqTIFF_Finalize(SSaveContext* pCtx, const tqacc::CImage2D& image, const tqcore::CProperties&,
                                        TIFF* pH) {
  TQ_TRACE_SCOPE("TqTIFF_Finalize");
  TQ_SAVE_STEP_CHECKS();
  if (pCtx->bGeoTIFF && nullptr != pCtx->pKeys) {
    (void)GTIFWriteKeys(pCtx->pKeys);
    GTIFFree(pCtx->pKeys);
    pCtx->pKeys = nullptr;
  }
  return true;
}

#undef TQ_SAVE_STEP_CHECKS

// "<target>.XXXXXX" in the target's folder, created 0644 (a file that readers may open).
std::string TemporaryBeside(const std::string& target) {
  std::string name = target + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return std::string();
  (void)fchmod(fd, 0644);
  close(fd);
  return name;
}

}  // namespace

uint16_t TqTIFF_GetPhotometric(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("TqTIFF_GetPhotometric");
  switch (image.info().type) {
    case tqacc::RGB16:
    case tqacc::RGB24:
    case tqacc::BGR24:
    case tqacc::RGBA:
    case tqacc::ABGR:
    case tqacc::RGBF32: return PHOTOMETRIC_RGB;
    case tqacc::UNDEF:
    case tqacc::GRAY8:
    case tqacc::GRAY16:
    case tqacc::REAL32:
    case tqacc::REAL64:
    case tqacc::CPXF32:
    case tqacc::CPXF64:
    case tqacc::CPXI16:
    case tqacc::CPXU16:
    case tqacc::CPXI32:
    case tqacc::CPXU32:
    case tqacc::CH4F32:
    case tqacc::LYNU08:
    case tqacc::LYNU16:
    case tqacc::LYNF32:
    case tqacc::HSI: return PHOTOMETRIC_MINISBLACK;
  }
  TQ_BUG("true", "Unrecognized image type");
  return PHOTOMETRIC_MINISBLACK;
}

uint16_t TqTIFF_GetSampleFormat(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("TqTIFF_GetSampleFormat");
  switch (image.info().type) {
    case tqacc::UNDEF: return SAMPLEFORMAT_VOID;
    case tqacc::RGB16:
    case tqacc::GRAY8:
    case tqacc::GRAY16:
    case tqacc::RGB24:
    case tqacc::BGR24:
    case tqacc::RGBA:
    case tqacc::ABGR:
    case tqacc::LYNU08:
    case tqacc::LYNU16:
    case tqacc::HSI: return SAMPLEFORMAT_UINT;
    case tqacc::REAL32:
    case tqacc::REAL64:
    case tqacc::RGBF32:
    case tqacc::CH4F32:
    case tqacc::LYNF32: return SAMPLEFORMAT_IEEEFP;
    case tqacc::CPXF32:
    case tqacc::CPXF64: return SAMPLEFORMAT_COMPLEXIEEEFP;
    case tqacc::CPXI16:
    case tqacc::CPXU16:
    case tqacc::CPXI32:
    case tqacc::CPXU32: return SAMPLEFORMAT_COMPLEXINT;
  }
  TQ_BUG("true", "Unrecognized image type");
  return SAMPLEFORMAT_VOID;
}

tqcore::CExpected<bool> TqTIFF_Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& options) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_Save");
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Input filename is NULL");
    return TQ_ERROR("Input filename is NULL");
  }
  std::string target(pStrFN);
  for (char& ch : target)
    if ('\\' == ch) ch = '/';
  const std::string temporary = TemporaryBeside(target);
  TIFF* pH = temporary.empty() ? nullptr : XTIFFOpen(temporary.c_str(), "w");
  if (nullptr == pH) {
    if (!temporary.empty()) unlink(temporary.c_str());
    return TQ_ERROR("Could not open file for writing");
  }
  SSaveContext ctx;
  using Step = tqcore::CExpected<bool> (*)(SSaveContext*, const tqacc::CImage2D&, const tqcore::CProperties&, TIFF*);
  const Step steps[] = {TqTIFF_CheckImageForGeoTIFF, TqTIFF_WriteTIFFStandardFields, TqTIFF_WriteRasterData,
                        TqTIFF_Finalize};
  for (Step step : steps) {
    auto exp = step(&ctx, image, options, pH);
    if (!exp.isError()) continue;
    if (nullptr != ctx.pKeys) GTIFFree(ctx.pKeys);
    XTIFFClose(pH);
    unlink(temporary.c_str());
    return exp.error();
  }
  // The directory is written here: a failure to write it is a failed save, not a broken file.
  const int flushed = TIFFFlush(pH);
  XTIFFClose(pH);
  if (1 != flushed) {
    unlink(temporary.c_str());
    return TQ_ERROR("Could not write file");
  }
  if (0 != std::rename(temporary.c_str(), target.c_str())) {
    unlink(temporary.c_str());
    return TQ_ERROR("Could not replace file");
  }
  return true;
}

}  // namespace tqiotiffex
