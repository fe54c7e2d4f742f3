// Directory detection, the tag table, the GeoKey table and the attribute reader: everything
// that turns one TIFF directory into a description and into typed image properties.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_detect");

namespace tqiotiffex {
namespace {

constexpr uint64_t kSCRATCH_SIZE = 1048576;

struct PrivTag;
// Context of one row for one directory: the handles, the directory and the element count of
// the array kinds.
struct SRowContext {
  const PrivTag* pRow;
  TIFF* tif;
  GTIF* gtif;
  const STiffInfo* pInfo;
  uint64_t count;
};
using PostReadHook = tqcore::CExpected<bool> (*)(const SRowContext&, tqcore::CProperties&);

struct PrivTag {
  uint32_t tag;
  const char* name;
  uint64_t kind;
  PostReadHook post;
};

#define TQ_ROW(macro, kind) PrivTag{macro, #macro, kind, nullptr}
const PrivTag gaTags[] = {
    TQ_ROW(TIFFTAG_SUBFILETYPE, 110),
    TQ_ROW(TIFFTAG_OSUBFILETYPE, 110),
    TQ_ROW(TIFFTAG_IMAGEWIDTH, 120),
    TQ_ROW(TIFFTAG_IMAGELENGTH, 120),
    TQ_ROW(TIFFTAG_BITSPERSAMPLE, 110),
    TQ_ROW(TIFFTAG_COMPRESSION, 110),
    TQ_ROW(TIFFTAG_PHOTOMETRIC, 110),
    TQ_ROW(TIFFTAG_THRESHHOLDING, 110),
    TQ_ROW(TIFFTAG_CELLWIDTH, 110),
    TQ_ROW(TIFFTAG_CELLLENGTH, 110),
    TQ_ROW(TIFFTAG_FILLORDER, 110),
    TQ_ROW(TIFFTAG_DOCUMENTNAME, 1000),
    TQ_ROW(TIFFTAG_IMAGEDESCRIPTION, 1000),
    TQ_ROW(TIFFTAG_MAKE, 1000),
    TQ_ROW(TIFFTAG_MODEL, 1000),
    TQ_ROW(TIFFTAG_STRIPOFFSETS, 1210),
    TQ_ROW(TIFFTAG_ORIENTATION, 110),
    TQ_ROW(TIFFTAG_SAMPLESPERPIXEL, 110),
    TQ_ROW(TIFFTAG_ROWSPERSTRIP, 110),
    TQ_ROW(TIFFTAG_STRIPBYTECOUNTS, 1210),
    TQ_ROW(TIFFTAG_MINSAMPLEVALUE, 110),
    TQ_ROW(TIFFTAG_MAXSAMPLEVALUE, 110),
    TQ_ROW(TIFFTAG_XRESOLUTION, 110),
    TQ_ROW(TIFFTAG_YRESOLUTION, 110),
    TQ_ROW(TIFFTAG_PLANARCONFIG, 110),
    TQ_ROW(TIFFTAG_PAGENAME, 1000),
    TQ_ROW(TIFFTAG_XPOSITION, 110),
    TQ_ROW(TIFFTAG_YPOSITION, 110),
    TQ_ROW(TIFFTAG_FREEOFFSETS, 0),
    TQ_ROW(TIFFTAG_FREEBYTECOUNTS, 0),
    TQ_ROW(TIFFTAG_GRAYRESPONSEUNIT, 110),
    TQ_ROW(TIFFTAG_GRAYRESPONSECURVE, 110),
    TQ_ROW(TIFFTAG_GROUP3OPTIONS, 110),
    TQ_ROW(TIFFTAG_T4OPTIONS, 110),
    TQ_ROW(TIFFTAG_GROUP4OPTIONS, 110),
    TQ_ROW(TIFFTAG_T6OPTIONS, 110),
    TQ_ROW(TIFFTAG_RESOLUTIONUNIT, 110),
    TQ_ROW(TIFFTAG_PAGENUMBER, 110),
    TQ_ROW(TIFFTAG_COLORRESPONSEUNIT, 110),
    TQ_ROW(TIFFTAG_TRANSFERFUNCTION, 1100),
    TQ_ROW(TIFFTAG_SOFTWARE, 1000),
    TQ_ROW(TIFFTAG_DATETIME, 1000),
    TQ_ROW(TIFFTAG_ARTIST, 1000),
    TQ_ROW(TIFFTAG_HOSTCOMPUTER, 1000),
    TQ_ROW(TIFFTAG_PREDICTOR, 110),
    TQ_ROW(TIFFTAG_WHITEPOINT, 110),
    TQ_ROW(TIFFTAG_PRIMARYCHROMATICITIES, 110),
    TQ_ROW(TIFFTAG_COLORMAP, 110),
    TQ_ROW(TIFFTAG_HALFTONEHINTS, 110),
    TQ_ROW(TIFFTAG_TILEWIDTH, 110),
    TQ_ROW(TIFFTAG_TILELENGTH, 110),
    TQ_ROW(TIFFTAG_TILEOFFSETS, 1210),
    TQ_ROW(TIFFTAG_TILEBYTECOUNTS, 1210),
    TQ_ROW(TIFFTAG_BADFAXLINES, 110),
    TQ_ROW(TIFFTAG_CLEANFAXDATA, 110),
    TQ_ROW(TIFFTAG_CONSECUTIVEBADFAXLINES, 110),
    TQ_ROW(TIFFTAG_SUBIFD, 110),
    TQ_ROW(TIFFTAG_INKSET, 110),
    TQ_ROW(TIFFTAG_INKNAMES, 110),
    TQ_ROW(TIFFTAG_NUMBEROFINKS, 110),
    TQ_ROW(TIFFTAG_DOTRANGE, 110),
    TQ_ROW(TIFFTAG_TARGETPRINTER, 1000),
    TQ_ROW(TIFFTAG_EXTRASAMPLES, 110),
    TQ_ROW(TIFFTAG_SAMPLEFORMAT, 110),
    TQ_ROW(TIFFTAG_SMINSAMPLEVALUE, 110),
    TQ_ROW(TIFFTAG_SMAXSAMPLEVALUE, 110),
    TQ_ROW(TIFFTAG_CLIPPATH, 110),
    TQ_ROW(TIFFTAG_XCLIPPATHUNITS, 110),
    TQ_ROW(TIFFTAG_YCLIPPATHUNITS, 110),
    TQ_ROW(TIFFTAG_INDEXED, 110),
    TQ_ROW(TIFFTAG_JPEGTABLES, 110),
    TQ_ROW(TIFFTAG_OPIPROXY, 110),
    TQ_ROW(TIFFTAG_GLOBALPARAMETERSIFD, 110),
    TQ_ROW(TIFFTAG_PROFILETYPE, 110),
    TQ_ROW(TIFFTAG_FAXPROFILE, 110),
    TQ_ROW(TIFFTAG_CODINGMETHODS, 110),
    TQ_ROW(TIFFTAG_VERSIONYEAR, 110),
    TQ_ROW(TIFFTAG_MODENUMBER, 110),
    TQ_ROW(TIFFTAG_DECODE, 110),
    TQ_ROW(TIFFTAG_IMAGEBASECOLOR, 110),
    TQ_ROW(TIFFTAG_T82OPTIONS, 110),
    TQ_ROW(TIFFTAG_JPEGPROC, 110),
    TQ_ROW(TIFFTAG_JPEGIFOFFSET, 110),
    TQ_ROW(TIFFTAG_JPEGIFBYTECOUNT, 110),
    TQ_ROW(TIFFTAG_JPEGRESTARTINTERVAL, 110),
    TQ_ROW(TIFFTAG_JPEGLOSSLESSPREDICTORS, 110),
    TQ_ROW(TIFFTAG_JPEGPOINTTRANSFORM, 110),
    TQ_ROW(TIFFTAG_JPEGQTABLES, 110),
    TQ_ROW(TIFFTAG_JPEGDCTABLES, 110),
    TQ_ROW(TIFFTAG_JPEGACTABLES, 110),
    TQ_ROW(TIFFTAG_YCBCRCOEFFICIENTS, 110),
    TQ_ROW(TIFFTAG_YCBCRSUBSAMPLING, 110),
    TQ_ROW(TIFFTAG_YCBCRPOSITIONING, 110),
    TQ_ROW(TIFFTAG_REFERENCEBLACKWHITE, 110),
    TQ_ROW(TIFFTAG_STRIPROWCOUNTS, 110),
    TQ_ROW(TIFFTAG_XMLPACKET, 110),
    TQ_ROW(TIFFTAG_OPIIMAGEID, 110),
    TQ_ROW(TIFFTAG_REFPTS, 110),
    TQ_ROW(TIFFTAG_REGIONTACKPOINT, 110),
    TQ_ROW(TIFFTAG_REGIONWARPCORNERS, 110),
    TQ_ROW(TIFFTAG_REGIONAFFINE, 110),
    TQ_ROW(TIFFTAG_MATTEING, 110),
    TQ_ROW(TIFFTAG_DATATYPE, 110),
    TQ_ROW(TIFFTAG_IMAGEDEPTH, 110),
    TQ_ROW(TIFFTAG_TILEDEPTH, 110),
    TQ_ROW(TIFFTAG_PIXAR_IMAGEFULLWIDTH, 110),
    TQ_ROW(TIFFTAG_PIXAR_IMAGEFULLLENGTH, 110),
    TQ_ROW(TIFFTAG_PIXAR_TEXTUREFORMAT, 110),
    TQ_ROW(TIFFTAG_PIXAR_WRAPMODES, 110),
    TQ_ROW(TIFFTAG_PIXAR_FOVCOT, 110),
    TQ_ROW(TIFFTAG_PIXAR_MATRIX_WORLDTOSCREEN, 110),
    TQ_ROW(TIFFTAG_PIXAR_MATRIX_WORLDTOCAMERA, 110),
    TQ_ROW(TIFFTAG_WRITERSERIALNUMBER, 110),
    TQ_ROW(TIFFTAG_CFAREPEATPATTERNDIM, 110),
    TQ_ROW(TIFFTAG_CFAPATTERN, 110),
    TQ_ROW(TIFFTAG_COPYRIGHT, 1000),
    TQ_ROW(TIFFTAG_RICHTIFFIPTC, 110),
    TQ_ROW(TIFFTAG_IT8SITE, 110),
    TQ_ROW(TIFFTAG_IT8COLORSEQUENCE, 110),
    TQ_ROW(TIFFTAG_IT8HEADER, 110),
    TQ_ROW(TIFFTAG_IT8RASTERPADDING, 110),
    TQ_ROW(TIFFTAG_IT8BITSPERRUNLENGTH, 110),
    TQ_ROW(TIFFTAG_IT8BITSPEREXTENDEDRUNLENGTH, 110),
    TQ_ROW(TIFFTAG_IT8COLORTABLE, 110),
    TQ_ROW(TIFFTAG_IT8IMAGECOLORINDICATOR, 110),
    TQ_ROW(TIFFTAG_IT8BKGCOLORINDICATOR, 110),
    TQ_ROW(TIFFTAG_IT8IMAGECOLORVALUE, 110),
    TQ_ROW(TIFFTAG_IT8BKGCOLORVALUE, 110),
    TQ_ROW(TIFFTAG_IT8PIXELINTENSITYRANGE, 110),
    TQ_ROW(TIFFTAG_IT8TRANSPARENCYINDICATOR, 110),
    TQ_ROW(TIFFTAG_IT8COLORCHARACTERIZATION, 110),
    TQ_ROW(TIFFTAG_IT8HCUSAGE, 110),
    TQ_ROW(TIFFTAG_IT8TRAPINDICATOR, 110),
    TQ_ROW(TIFFTAG_IT8CMYKEQUIVALENT, 110),
    TQ_ROW(TIFFTAG_FRAMECOUNT, 110),
    TQ_ROW(TIFFTAG_PHOTOSHOP, 110),
    TQ_ROW(TIFFTAG_EXIFIFD, 110),
    TQ_ROW(TIFFTAG_ICCPROFILE, 110),
    TQ_ROW(TIFFTAG_IMAGELAYER, 110),
    TQ_ROW(TIFFTAG_JBIGOPTIONS, 110),
    TQ_ROW(TIFFTAG_GPSIFD, 110),
    TQ_ROW(TIFFTAG_FAXRECVPARAMS, 110),
    TQ_ROW(TIFFTAG_FAXSUBADDRESS, 110),
    TQ_ROW(TIFFTAG_FAXRECVTIME, 110),
    TQ_ROW(TIFFTAG_FAXDCS, 110),
    TQ_ROW(TIFFTAG_STONITS, 110),
    TQ_ROW(TIFFTAG_FEDEX_EDR, 110),
    TQ_ROW(TIFFTAG_INTEROPERABILITYIFD, 110),
    TQ_ROW(TIFFTAG_DNGVERSION, 110),
    TQ_ROW(TIFFTAG_DNGBACKWARDVERSION, 110),
    TQ_ROW(TIFFTAG_UNIQUECAMERAMODEL, 110),
    TQ_ROW(TIFFTAG_LOCALIZEDCAMERAMODEL, 110),
    TQ_ROW(TIFFTAG_CFAPLANECOLOR, 110),
    TQ_ROW(TIFFTAG_CFALAYOUT, 110),
    TQ_ROW(TIFFTAG_LINEARIZATIONTABLE, 110),
    TQ_ROW(TIFFTAG_BLACKLEVELREPEATDIM, 110),
    TQ_ROW(TIFFTAG_BLACKLEVEL, 110),
    TQ_ROW(TIFFTAG_BLACKLEVELDELTAH, 110),
    TQ_ROW(TIFFTAG_BLACKLEVELDELTAV, 110),
    TQ_ROW(TIFFTAG_WHITELEVEL, 110),
    TQ_ROW(TIFFTAG_DEFAULTSCALE, 110),
    TQ_ROW(TIFFTAG_DEFAULTCROPORIGIN, 110),
    TQ_ROW(TIFFTAG_DEFAULTCROPSIZE, 110),
    TQ_ROW(TIFFTAG_COLORMATRIX1, 110),
    TQ_ROW(TIFFTAG_COLORMATRIX2, 110),
    TQ_ROW(TIFFTAG_CAMERACALIBRATION1, 110),
    TQ_ROW(TIFFTAG_CAMERACALIBRATION2, 110),
    TQ_ROW(TIFFTAG_REDUCTIONMATRIX1, 110),
    TQ_ROW(TIFFTAG_REDUCTIONMATRIX2, 110),
    TQ_ROW(TIFFTAG_ANALOGBALANCE, 110),
    TQ_ROW(TIFFTAG_ASSHOTNEUTRAL, 110),
    TQ_ROW(TIFFTAG_ASSHOTWHITEXY, 110),
    TQ_ROW(TIFFTAG_BASELINEEXPOSURE, 110),
    TQ_ROW(TIFFTAG_BASELINENOISE, 110),
    TQ_ROW(TIFFTAG_BASELINESHARPNESS, 110),
    TQ_ROW(TIFFTAG_BAYERGREENSPLIT, 110),
    TQ_ROW(TIFFTAG_LINEARRESPONSELIMIT, 110),
    TQ_ROW(TIFFTAG_CAMERASERIALNUMBER, 110),
    TQ_ROW(TIFFTAG_LENSINFO, 110),
    TQ_ROW(TIFFTAG_CHROMABLURRADIUS, 110),
    TQ_ROW(TIFFTAG_ANTIALIASSTRENGTH, 110),
    TQ_ROW(TIFFTAG_SHADOWSCALE, 110),
    TQ_ROW(TIFFTAG_DNGPRIVATEDATA, 110),
    TQ_ROW(TIFFTAG_MAKERNOTESAFETY, 110),
    TQ_ROW(TIFFTAG_CALIBRATIONILLUMINANT1, 110),
    TQ_ROW(TIFFTAG_CALIBRATIONILLUMINANT2, 110),
    TQ_ROW(TIFFTAG_BESTQUALITYSCALE, 110),
    TQ_ROW(TIFFTAG_RAWDATAUNIQUEID, 110),
    TQ_ROW(TIFFTAG_ORIGINALRAWFILENAME, 110),
    TQ_ROW(TIFFTAG_ORIGINALRAWFILEDATA, 110),
    TQ_ROW(TIFFTAG_ACTIVEAREA, 110),
    TQ_ROW(TIFFTAG_MASKEDAREAS, 110),
    TQ_ROW(TIFFTAG_ASSHOTICCPROFILE, 110),
    TQ_ROW(TIFFTAG_ASSHOTPREPROFILEMATRIX, 110),
    TQ_ROW(TIFFTAG_CURRENTICCPROFILE, 110),
    TQ_ROW(TIFFTAG_CURRENTPREPROFILEMATRIX, 110),
    TQ_ROW(TIFFTAG_DCSHUESHIFTVALUES, 110),
    TQ_ROW(TIFFTAG_FAXMODE, 110),
    TQ_ROW(TIFFTAG_JPEGQUALITY, 110),
    TQ_ROW(TIFFTAG_JPEGCOLORMODE, 110),
    TQ_ROW(TIFFTAG_JPEGTABLESMODE, 110),
    TQ_ROW(TIFFTAG_FAXFILLFUNC, 110),
    TQ_ROW(TIFFTAG_PIXARLOGDATAFMT, 110),
    TQ_ROW(TIFFTAG_DCSIMAGERTYPE, 110),
    TQ_ROW(TIFFTAG_DCSINTERPMODE, 110),
    TQ_ROW(TIFFTAG_DCSBALANCEARRAY, 110),
    TQ_ROW(TIFFTAG_DCSCORRECTMATRIX, 110),
    TQ_ROW(TIFFTAG_DCSGAMMA, 110),
    TQ_ROW(TIFFTAG_DCSTOESHOULDERPTS, 110),
    TQ_ROW(TIFFTAG_DCSCALIBRATIONFD, 110),
    TQ_ROW(TIFFTAG_ZIPQUALITY, 110),
    TQ_ROW(TIFFTAG_PIXARLOGQUALITY, 110),
    TQ_ROW(TIFFTAG_DCSCLIPRECTANGLE, 110),
    TQ_ROW(TIFFTAG_SGILOGDATAFMT, 110),
    TQ_ROW(TIFFTAG_SGILOGENCODE, 110),
    TQ_ROW(TIFFTAG_LZMAPRESET, 110),
    TQ_ROW(TIFFTAG_PERSAMPLE, 110),
    TQ_ROW(TIFFTAG_GEOTIEPOINTS, 2000),
    TQ_ROW(TIFFTAG_GEOPIXELSCALE, 2000),
    TQ_ROW(TIFFTAG_INTERGRAPH_MATRIX, 2000),
    TQ_ROW(TIFFTAG_GEOTRANSMATRIX, 2000),
    TQ_ROW(TIFFTAG_GEOASCIIPARAMS, 1000),
};
#undef TQ_ROW
constexpr uint64_t kTAG_ROWS = sizeof(gaTags) / sizeof(gaTags[0]);
static_assert(kTAG_ROWS == 222);

struct SGeoKey {
  uint32_t key;
  const char* name;
  uint64_t kind;
  PostReadHook post;
};
#define TQ_KEY(number, name, kind) SGeoKey{number, #name, kind, nullptr}
const SGeoKey gaGeoKeys[] = {
    TQ_KEY(1024, GTModelTypeGeoKey, 110),          TQ_KEY(1025, GTRasterTypeGeoKey, 110),
    TQ_KEY(1026, GTCitationGeoKey, 1000),          TQ_KEY(2048, GeographicTypeGeoKey, 110),
    TQ_KEY(2049, GeogCitationGeoKey, 1000),        TQ_KEY(2054, GeogAngularUnitsGeoKey, 110),
    TQ_KEY(2052, GeogLinearUnitsGeoKey, 110),      TQ_KEY(2050, GeogGeodeticDatumGeoKey, 110),
    TQ_KEY(2056, GeogEllipsoidGeoKey, 110),        TQ_KEY(2057, GeogSemiMajorAxisGeoKey, 140),
    TQ_KEY(2059, GeogInvFlatteningGeoKey, 140),    TQ_KEY(2051, GeogPrimeMeridianGeoKey, 110),
    TQ_KEY(2053, GeogLinearUnitSizeGeoKey, 140),   TQ_KEY(2055, GeogAngularUnitSizeGeoKey, 140),
    TQ_KEY(2058, GeogSemiMinorAxisGeoKey, 140),    TQ_KEY(2060, GeogAzimuthUnitsGeoKey, 110),
    TQ_KEY(2061, GeogPrimeMeridianLongGeoKey, 140), TQ_KEY(3072, ProjectedCSTypeGeoKey, 110),
    TQ_KEY(3073, PCSCitationGeoKey, 1000),         TQ_KEY(3074, ProjectionGeoKey, 110),
    TQ_KEY(3075, ProjCoordTransGeoKey, 110),       TQ_KEY(3076, ProjLinearUnitsGeoKey, 110),
    TQ_KEY(3077, ProjLinearUnitSizeGeoKey, 140),   TQ_KEY(3078, ProjStdParallelGeoKey, 140),
    TQ_KEY(3079, ProjStdParallel2GeoKey, 140),     TQ_KEY(3080, ProjOriginLongGeoKey, 140),
    TQ_KEY(3081, ProjOriginLatGeoKey, 140),        TQ_KEY(3082, ProjFalseEastingGeoKey, 140),
    TQ_KEY(3083, ProjFalseNorthingGeoKey, 140),    TQ_KEY(3084, ProjFalseOriginLongGeoKey, 140),
    TQ_KEY(3085, ProjFalseOriginLatGeoKey, 140),   TQ_KEY(3086, ProjFalseOriginEastingGeoKey, 140),
    TQ_KEY(3087, ProjFalseOriginNorthingGeoKey, 140), TQ_KEY(3088, ProjCenterLongGeoKey, 140),
    TQ_KEY(3089, ProjCenterLatGeoKey, 140),        TQ_KEY(3090, ProjCenterEastingGeoKey, 140),
    TQ_KEY(3091, ProjCenterNorthingGeoKey, 140),   TQ_KEY(3092, ProjScaleAtOriginGeoKey, 140),
    TQ_KEY(3093, ProjScaleAtCenterGeoKey, 140),    TQ_KEY(3094, ProjAzimuthAngleGeoKey, 140),
    TQ_KEY(3095, ProjStraightVertPoleLongGeoKey, 140), TQ_KEY(4096, VerticalCSTypeGeoKey, 110),
    TQ_KEY(4097, VerticalCitationGeoKey, 1000),    TQ_KEY(4098, VerticalDatumGeoKey, 110),
    TQ_KEY(4099, VerticalUnitsGeoKey, 110),
};
#undef TQ_KEY
constexpr uint64_t kKEY_ROWS = sizeof(gaGeoKeys) / sizeof(gaGeoKeys[0]);
static_assert(kKEY_ROWS == 45);

template <typename T>
T FirstBytesAs(uint64_t slot) {
  T value{};
  std::memcpy(&value, &slot, sizeof(T));
  return value;
}

void LogIfError(const tqcore::CCoreTrace& ___ct, tqcore::CExpected<uint64_t>&& exp, const char* what) {
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", what, exp.error().message());
}

// The array readers of kinds 1100 to 1400 and 1210: the row's element count of values from
// the pointer libtiff gave.
template <typename T, int N>
struct Handler {
  static int Get(const SRowContext& ctx, uint64_t pointerSlot, tqcore::CProperties& pro, int result) {
    TQ_TRACE_SCOPE("Handler::Get");
    if (nullptr == ctx.pRow) {
      TQ_BUG("nullptr == ppt", "PrivTag pointer is NULL");
      return 0;
    }
    const T* pValues = reinterpret_cast<const T*>(static_cast<uintptr_t>(pointerSlot));
    std::vector<T> values;
    if (nullptr != pValues) values.assign(pValues, pValues + ctx.count);
    if (!values.empty()) {
      const uint64_t bytes = values.size() * sizeof(T);
      if (bytes > kSCRATCH_SIZE)
        tqcore::CConsole::GetInstance().pout(
            "[%s %s] [WARNING]: Not all items copied, output buffer too small (expected size %zu, actual size %zu)!\n",
            "IO TIFF", "DETECT", size_t(bytes), size_t(kSCRATCH_SIZE));
      LogIfError(___ct, tqcore::PSet<std::vector<T>>(pro, ctx.pRow->name, values), ctx.pRow->name);
    }
    return result;
  }
};

// Values libtiff holds for the offset and byte-count arrays: never more than that is copied.
uint64_t HeldLayoutEntries(TIFF* tif, const STiffInfo& si) {
  return si.bIsTiled ? uint64_t(TIFFNumberOfTiles(tif)) : uint64_t(TIFFNumberOfStrips(tif));
}

tqcore::CExpected<bool> fn_Auto(const SRowContext& ctx, tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("fn_Auto");
  const PrivTag& row = *ctx.pRow;
  // Three aligned 8-byte outputs: enough for every form libtiff writes (a value, a count and
  // a pointer, a pair, three colour-map pointers).
  uint64_t a = 0, b = 0, c = 0;
  const int got = TIFFGetField(ctx.tif, row.tag, &a, &b, &c);
  if (0 == got) return true;
  switch (row.kind) {
    case 0:
    case 100:
      LogIfError(___ct, tqcore::PSet<uint8_t>(pro, row.name, FirstBytesAs<uint8_t>(a)), row.name);
      break;
    case 110: {
      const STagForm form = TqTIFF_TagForm(ctx.tif, row.tag);
      switch (form.form) {
        case TagForm::kINTEGER:
        case TagForm::kCOUNTED:
        case TagForm::kPAIR:
          LogIfError(___ct, tqcore::PSet<uint16_t>(pro, row.name, FirstBytesAs<uint16_t>(a)), row.name);
          break;
        case TagForm::kFLOAT:
          LogIfError(___ct, tqcore::PSet<float>(pro, row.name, FirstBytesAs<float>(a)), row.name);
          break;
        case TagForm::kDOUBLE:
          LogIfError(___ct, tqcore::PSet<double>(pro, row.name, FirstBytesAs<double>(a)), row.name);
          break;
        default:  // only pointers: nothing of the tag fits a number
          break;
      }
      break;
    }
    case 120:
      LogIfError(___ct, tqcore::PSet<uint32_t>(pro, row.name, FirstBytesAs<uint32_t>(a)), row.name);
      break;
    case 121:
      LogIfError(___ct, tqcore::PSet<uint64_t>(pro, row.name, a), row.name);
      break;
    case 130:
      LogIfError(___ct, tqcore::PSet<float>(pro, row.name, FirstBytesAs<float>(a)), row.name);
      break;
    case 140:
      LogIfError(___ct, tqcore::PSet<double>(pro, row.name, FirstBytesAs<double>(a)), row.name);
      break;
    case 1000: {
      const char* pText = reinterpret_cast<const char*>(static_cast<uintptr_t>(a));
      if (nullptr == pText) break;
      const std::string text(pText, strnlen(pText, kSCRATCH_SIZE - 1));
      LogIfError(___ct, tqcore::PSet<std::string>(pro, row.name, text), row.name);
      break;
    }
    case 1100:
      (void)Handler<uint16_t, 1>::Get(ctx, a, pro, got);
      break;
    case 1200:
      (void)Handler<uint32_t, 1>::Get(ctx, a, pro, got);
      break;
    case 1210: {
      SRowContext held = ctx;
      held.count = std::min(ctx.count, HeldLayoutEntries(ctx.tif, *ctx.pInfo));
      (void)Handler<uint64_t, 1>::Get(held, a, pro, got);
      break;
    }
    case 1300:
      (void)Handler<float, 1>::Get(ctx, a, pro, got);
      break;
    case 1400:
      (void)Handler<double, 1>::Get(ctx, a, pro, got);
      break;
    case 2000: {
      const STagForm form = TqTIFF_TagForm(ctx.tif, row.tag);
      const uint64_t count = 4 == form.countSize ? FirstBytesAs<uint32_t>(a) : FirstBytesAs<uint16_t>(a);
      const double* pValues = reinterpret_cast<const double*>(static_cast<uintptr_t>(b));
      if (nullptr == pValues || TagForm::kCOUNTED != form.form || 8 != form.valueSize) break;
      const std::vector<double> values(pValues, pValues + count);
      if (values.size() * sizeof(double) > kSCRATCH_SIZE)
        tqcore::CConsole::GetInstance().pout(
            "[%s %s] [WARNING]: Not all items copied, output buffer too small (expected size %zu, actual size %zu)!\n",
            "IO TIFF", "DETECT", size_t(values.size() * sizeof(double)), size_t(kSCRATCH_SIZE));
      LogIfError(___ct, tqcore::PSet<std::vector<double>>(pro, row.name, values), row.name);
      break;
    }
    default:
      TQ_BUG("true", "Unexpected data type");
      return true;
  }
  if (nullptr != row.post) return row.post(ctx, pro);
  return true;
}

tqcore::CExpected<bool> fn_GeoA(const SGeoKey& row, GTIF* gtif, tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("fn_GeoA");
  const geokey_t key = static_cast<geokey_t>(row.key);
  switch (row.kind) {
    case 0:
    case 100:
    case 110:
    case 120:
    case 121: {
      unsigned short value = 0;
      if (1 != GTIFKeyGetSHORT(gtif, key, &value, 0, 1)) break;
      const std::string name = GeoKeyFromNumberToString(row.name, value);
      if (!name.empty())
        LogIfError(___ct, tqcore::PSet<std::string>(pro, row.name, name), row.name);
      else
        LogIfError(___ct, tqcore::PSet<uint16_t>(pro, row.name, value), row.name);
      break;
    }
    case 130:
    case 140: {
      double value = 0.0;
      if (1 == GTIFKeyGetDOUBLE(gtif, key, &value, 0, 1))
        LogIfError(___ct, tqcore::PSet<double>(pro, row.name, value), row.name);
      break;
    }
    case 1000: {
      int size = 0;
      tagtype_t type = TYPE_UNKNOWN;
      const int count = GTIFKeyInfo(gtif, key, &size, &type);
      if (count <= 0 || TYPE_ASCII != type) break;
      // Only the text's own bytes are zeroed and read, cut to the scratch size of one value.
      std::string text(std::min<uint64_t>(uint64_t(count) + 1, kSCRATCH_SIZE), '\0');
      const int read = GTIFKeyGetASCII(gtif, key, text.data(), int(text.size()));
      if (read <= 0) break;
      text.resize(strnlen(text.c_str(), text.size()));
      LogIfError(___ct, tqcore::PSet<std::string>(pro, row.name, text), row.name);
      break;
    }
    default:
      TQ_BUG("true", "Unsupported GeoTIFF tags types");
      return true;
  }
  return true;
}

uint32_t Clamp32(uint64_t value) { return uint32_t(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max())); }

}  // namespace

// ---- table accessors ----

namespace {

constexpr const char* kTAG_RANGE = "szIndex >= TqTIFF_SupportedFieldsCount()";
constexpr const char* kKEY_RANGE = "szIndex >= TqGeoTIFF_GetFieldsCount()";

// One field of one row of a table, under the accessor's own trace scope; an index past the
// table is a bug report "Out of range" and gives the field's empty value.
template <typename TField, typename TRow, size_t N>
TField FieldAt(const TRow (&rows)[N], uint64_t szIndex, TField (*pick)(const TRow&), const char* scope,
               const char* range) {
  tqcore::CCoreTrace ___ct(scope, ___cm);
  if (szIndex >= N) {
    TQ_BUG(range, "Out of range");
    return TField();
  }
  return pick(rows[szIndex]);
}

template <typename TRow>
TagSetterHook NoHook(const TRow&) {
  return TagSetterHook();
}

}  // namespace

uint64_t TqTIFF_SupportedFieldsCount() { return kTAG_ROWS; }

uint32_t TqTIFF_TagForFieldAt(uint64_t szIndex) {
  return FieldAt<uint32_t>(gaTags, szIndex, +[](const PrivTag& r) { return r.tag; }, "TqTIFF_TagForFieldAt",
                           kTAG_RANGE);
}

std::string TqTIFF_NameForFieldAt(uint64_t szIndex) {
  return FieldAt<std::string>(gaTags, szIndex, +[](const PrivTag& r) { return std::string(r.name); },
                              "TqTIFF_NameForFieldAt", kTAG_RANGE);
}

uint64_t TqTIFF_DataTypeForFieldAt(uint64_t szIndex) {
  return FieldAt<uint64_t>(gaTags, szIndex, +[](const PrivTag& r) { return r.kind; }, "TqTIFF_DataTypeForFieldAt",
                           kTAG_RANGE);
}

TagSetterHook TqTIFF_SetterHandlerForFieldAt(uint64_t szIndex) {
  return FieldAt<TagSetterHook>(gaTags, szIndex, &NoHook<PrivTag>, "TqTIFF_SetterHandlerForFieldAt", kTAG_RANGE);
}

uint64_t TqGeoTIFF_GetFieldsCount() {
  TQ_TRACE_SCOPE("TqGeoTIFF_GetFieldsCount");
  return kKEY_ROWS;
}

std::string TqGeoTIFF_GetFieldNameAt(uint64_t szIndex) {
  return FieldAt<std::string>(gaGeoKeys, szIndex, +[](const SGeoKey& r) { return std::string(r.name); },
                              "TqGeoTIFF_GetFieldNameAt", kKEY_RANGE);
}

uint32_t TqGeoTIFF_GetFieldTagAt(uint64_t szIndex) {
  return FieldAt<uint32_t>(gaGeoKeys, szIndex, +[](const SGeoKey& r) { return r.key; }, "TqGeoTIFF_GetFieldTagAt",
                           kKEY_RANGE);
}

uint64_t TqGeoTIFF_GetFieldTypeAt(uint64_t szIndex) {
  return FieldAt<uint64_t>(gaGeoKeys, szIndex, +[](const SGeoKey& r) { return r.kind; }, "TqGeoTIFF_GetFieldTypeAt",
                           kKEY_RANGE);
}

TagSetterHook TqGeoTIFF_SetterHandlerForFieldAt(uint64_t szIndex) {
  return FieldAt<TagSetterHook>(gaGeoKeys, szIndex, &NoHook<SGeoKey>, "TqGeoTIFF_SetterHandlerForFieldAt",
                                kKEY_RANGE);
}

// ---- libtiff's form of a tag ----

STagForm TqTIFF_TagForm(TIFF* tif, uint32_t tag) {
  STagForm f;
  // Tags whose get/set code in libtiff does not follow their field description.
  switch (tag) {
    case TIFFTAG_XRESOLUTION:
    case TIFFTAG_YRESOLUTION:
    case TIFFTAG_XPOSITION:
    case TIFFTAG_YPOSITION:
      f.form = TagForm::kFLOAT;
      f.valueSize = 4;
      return f;
    case TIFFTAG_SMINSAMPLEVALUE:
    case TIFFTAG_SMAXSAMPLEVALUE:
      f.form = TagForm::kDOUBLE;
      f.valueSize = 8;
      return f;
    case TIFFTAG_PAGENUMBER:
    case TIFFTAG_HALFTONEHINTS:
    case TIFFTAG_YCBCRSUBSAMPLING:
    case TIFFTAG_DOTRANGE:
      f.form = TagForm::kPAIR;
      f.valueSize = 2;
      return f;
    case TIFFTAG_WHITEPOINT:
    case TIFFTAG_PRIMARYCHROMATICITIES:
    case TIFFTAG_COLORMAP:
    case TIFFTAG_TRANSFERFUNCTION:
    case TIFFTAG_INKNAMES:
    case TIFFTAG_YCBCRCOEFFICIENTS:
    case TIFFTAG_REFERENCEBLACKWHITE:
    case TIFFTAG_STRIPOFFSETS:
    case TIFFTAG_STRIPBYTECOUNTS:
    case TIFFTAG_TILEOFFSETS:
    case TIFFTAG_TILEBYTECOUNTS:
      return f;
    default:
      break;
  }
  const TIFFField* fip = TIFFFindField(tif, tag, TIFF_ANY);
  if (nullptr == fip) return f;
  f.dataType = TIFFFieldDataType(fip);
  f.valueSize = TIFFFieldSetGetSize(fip);
  if (TIFFFieldPassCount(fip)) {
    f.form = TagForm::kCOUNTED;
    f.countSize = TIFFFieldSetGetCountSize(fip);
    if (0 == f.countSize) f.countSize = TIFF_VARIABLE2 == TIFFFieldReadCount(fip) ? 4 : 2;
    return f;
  }
  if (TIFF_ASCII == f.dataType) {
    f.form = TagForm::kTEXT;
    return f;
  }
  const int readCount = TIFFFieldReadCount(fip);
  if ((0 != readCount && 1 != readCount) || 0 == f.valueSize) return STagForm{};
  switch (f.dataType) {
    case TIFF_FLOAT:
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_DOUBLE:
      f.form = 8 == f.valueSize ? TagForm::kDOUBLE : TagForm::kFLOAT;
      break;
    default:
      f.form = TagForm::kINTEGER;
      break;
  }
  return f;
}

// ---- directory detection ----

int TqTIFF_DetectInfo(TIFF* tif, STiffInfo& si) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_DetectInfo");
  uint16_t compression = 0, photometric = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // JPEG-compressed YCbCr: libtiff's codec delivers RGB when asked, before the sizes are
  // taken (they follow the colour mode).
  if (COMPRESSION_JPEG == compression && PHOTOMETRIC_YCBCR == photometric &&
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
    si.bIsJpegRGB = 1;
  si.bIsTiled = TIFFIsTiled(tif) ? 1 : 0;
  si.szStripSize = uint64_t(std::max<tmsize_t>(0, TIFFStripSize(tif)));
  si.szScanlineSize = uint64_t(std::max<tmsize_t>(0, TIFFScanlineSize(tif)));
  si.szTileSize = si.bIsTiled ? uint64_t(std::max<tmsize_t>(0, TIFFTileSize(tif))) : 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &si.uWidth);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &si.uHeight);
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &si.uTileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &si.uTileLength);
  // Fields with a default in the TIFF standard take it when the directory leaves them out.
  uint16_t spp = 0, bps = 0, planar = 0, sampleFormat = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  si.uSamplesPerPixel = spp;
  si.uBitsPerSample = bps;
  si.uPlanarConfig = planar;
  si.uSampleFormat = sampleFormat;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &si.uRows);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &si.uRowsPerStrip);
  si.uStripsPerImage =
      0 == si.uRowsPerStrip ? 0 : (uint64_t(si.uRows) + si.uRowsPerStrip - 1) / uint64_t(si.uRowsPerStrip);
  si.uTilesPerImage = (0 == si.uTileWidth || 0 == si.uTileLength)
                          ? 0
                          : ((uint64_t(si.uWidth) + si.uTileWidth - 1) / si.uTileWidth) *
                                ((uint64_t(si.uHeight) + si.uTileLength - 1) / si.uTileLength);
  si.bIsRGB = PHOTOMETRIC_RGB == photometric ? 1 : 0;
  si.bIsCompressed = COMPRESSION_NONE != compression ? 1 : 0;
  si.bIsYCbCr = PHOTOMETRIC_YCBCR == photometric ? 1 : 0;
  if (1 == si.uBitsPerSample) {
    si.bIs1bit = 1;
    si.uBitsPerSample = 8;
  }
  if (si.bIsYCbCr && !si.bIsJpegRGB) return kREAD_RGBA;
  if (si.bIsTiled) return kREAD_TILES;
  if (0 != si.szScanlineSize) return kREAD_SCANLINES;
  if (0 != si.szStripSize) return kREAD_STRIPS;
  return kREAD_NONE;
}

tqacc::PixelType TqTIFF_DetectPixelType(TIFF*, const STiffInfo& si) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_DetectPixelType");
  const uint32_t bps = si.uBitsPerSample;
  const uint32_t depth = (si.uSamplesPerPixel * bps) >> 3;
  // Only whole-byte samples that an image row can hold.
  const bool wholeSamples = (8 == bps || 16 == bps || 32 == bps || 64 == bps) && 0 != depth;
  tqacc::PixelType type = tqacc::UNDEF;
  if (wholeSamples) {
    switch (depth) {
      case 1: type = tqacc::GRAY8; break;
      case 2: if (16 == bps) type = tqacc::GRAY16; break;
      case 3: type = tqacc::RGB24; break;
      case 4:
        if (si.bIsRGB) type = tqacc::RGBA;
        else if (2 == si.uSamplesPerPixel) type = tqacc::CPXI16;
        else if (3 == si.uSampleFormat) type = tqacc::REAL32;
        break;
      case 8:
        if (32 == bps) type = tqacc::CPXF32;
        else if (64 == bps) {
          if (3 != si.uSampleFormat) {
            tqcore::CConsole::GetInstance().pout("[%s %s] CANNOT DETERMINE PIXEL TYPE: BitPS=%u Depth=%u [bytes]!\n",
                                                 "IO TIFF", "DETECT", bps, depth);
            return tqacc::UNDEF;
          }
          type = tqacc::REAL64;
        }
        break;
      case 12: if (32 == bps) type = tqacc::RGBF32; break;
      case 16: if (64 == bps) type = tqacc::CPXF64; break;
      default: break;
    }
    if (tqacc::UNDEF == type) {
      if (8 == bps) type = tqacc::LYNU08;
      else if (16 == bps) type = tqacc::LYNU16;
      else if (32 == bps) type = tqacc::LYNF32;
    }
  }
  if (tqacc::UNDEF == type)
    tqcore::CConsole::GetInstance().pout("[%s %s] CANNOT DETERMINE PIXEL TYPE: BitPS=%u Depth=%u [bytes]!\n", "IO TIFF",
                                         "DETECT", bps, depth);
  return type;
}

// ---- attributes ----

void TqTIFF_ReadAttributes(TIFF* tif, GTIF* gtif, const STiffInfo& si, tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_ReadAttributes");
  tqcore::CProperties& pro = image.properties();
  for (uint64_t k = 0; k < kTAG_ROWS; ++k) {
    const PrivTag& row = gaTags[k];
    uint64_t a = 0, b = 0, c = 0;
    if (0 == TIFFGetField(tif, row.tag, &a, &b, &c)) continue;
    SRowContext ctx{&row, tif, gtif, &si, 0};
    if (TIFFTAG_STRIPOFFSETS == row.tag || TIFFTAG_STRIPBYTECOUNTS == row.tag) ctx.count = si.uStripsPerImage;
    if (TIFFTAG_TILEOFFSETS == row.tag || TIFFTAG_TILEBYTECOUNTS == row.tag) ctx.count = si.uTilesPerImage;
    auto exp = fn_Auto(ctx, pro);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "fn_Auto(&gaTags[k], pro)", exp.error().message());
  }
  LogIfError(___ct, tqcore::PSet<uint32_t>(pro, "StripsPerImage", Clamp32(si.uStripsPerImage)), "StripsPerImage");
  LogIfError(___ct, tqcore::PSet<uint32_t>(pro, "TilesPerImage", Clamp32(si.uTilesPerImage)), "TilesPerImage");
  if (nullptr == gtif) return;
  for (const SGeoKey& row : gaGeoKeys) {
    auto exp = fn_GeoA(row, gtif, pro);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "fn_GeoA(pgt, pro)", exp.error().message());
  }
}

}  // namespace tqiotiffex
