#include "acc_image2d_utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "acc_hsi_2rgb.h"
#include "acc_hsi_rgb2.h"
#include "acc_image2d_conversions.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_painter.h"
#include "acc_image2d_painter_easy.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_image3d.h"
#include "acc_pixel_convert.h"
#include "acc_shape.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_file_temporary.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_time.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_utility");

namespace tqacc {

namespace {

template <typename T>
struct Tag {
  using type = T;
};

// Calls f(Tag<P>{}) for the record P of the pixel type t among Ps; false when none matches.
template <typename... Ps, typename F>
bool VisitRecord(PixelType t, F&& f) {
  return ((PixelTypeFor<Ps>() == t ? (f(Tag<Ps>{}), true) : false) || ...);
}

// The records that clearing and copying handle (every one but CH4F32; HSI last).
#define TQACC_UTILITY_RECORDS                                                                                  \
  SPixelRGB16, SPixelGray8, SPixelGray16, SPixelRGB24, SPixelBGR24, SPixelRGBA, SPixelABGR, SPixelF32,       \
      SPixelComplexF32, SPixelComplexI16, SPixelComplexU16, SPixelComplexI32, SPixelComplexU32, SPixelComplexF64, \
      SPixelF64, SPixelRGBF32

// The channel type of the colour record that ClearEx reads for the record P.
template <typename P>
using ColourChannel = std::conditional_t<
    std::is_same_v<P, SPixelF64> || std::is_same_v<P, SPixelComplexF64>, double,
    std::conditional_t<std::is_same_v<P, SPixelF32> || std::is_same_v<P, SPixelComplexF32> ||
                           std::is_same_v<P, SPixelRGBF32> || std::is_same_v<P, detail::SPixelCH4F32>,
                       float, unsigned char>>;

template <typename P, typename C>
void Fill(CImage2D& image, const CGenericColor<C>& colour) {
  CImage2DPixelWriter<P> writer(image);
  CPainter<P, C, uint64_t> painter(writer);
  painter.setColor(colour);
  painter.fillRect(0, 0, image.widthInPixel(), image.heightInPixel());
}

uint64_t MinU64(uint64_t a, uint64_t b) { return a < b ? a : b; }

// The fifteen records of the arithmetic (RGB16 to REAL64).
#define TQACC_ARITH_LIST                                                                                     \
  SPixelRGB16, SPixelGray8, SPixelGray16, SPixelRGB24, SPixelBGR24, SPixelRGBA, SPixelABGR, SPixelF32,       \
      SPixelComplexF32, SPixelComplexI16, SPixelComplexU16, SPixelComplexI32, SPixelComplexU32, SPixelComplexF64, \
      SPixelF64

// f(Tag<P>) for the input's record P among the fifteen, else "Unsupported pixel type".
template <typename R, typename F>
tqcore::CExpected<R> ByArithRecord(PixelType type, F f, const tqcore::CCoreTrace& ___ct) {
  tqcore::CExpected<R> result = R();
  if (!VisitRecord<TQACC_ARITH_LIST>(type, [&](auto tag) { result = f(tag); })) return TQ_ERROR("Unsupported pixel type");
  return result;
}

// One layer of a layered image (samples interleaved per pixel) as a single-layer RAM image.
tqcore::CExpected<CImage2D> LayerImage(const CImage2D& image, uint32_t layer, const tqcore::CCoreTrace& ___ct) {
  CImage2D::Info info;
  info.szWidthInPixel = image.info().szWidthInPixel;
  info.szHeightInPixel = image.info().szHeightInPixel;
  info.type = PixelTypeForLYN(image.info().type);
  const uint64_t sample = PixelSize(info.type, 1);
  const uint64_t depth = image.info().uDepthInBytes;
  tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (made.isError()) return made.error();
  CImage2D out = made.get();
  CImage2DReader reader(image);
  CImage2DWriter writer(out);
  for (uint64_t y = 0; y < info.szHeightInPixel; ++y) {
    auto in = reader.scanlineAt(0, y);
    if (in.isError()) return in.error();
    auto to = writer.scanlineAt(0, y);
    if (to.isError()) return to.error();
    unsigned char* pTo = to.get();
    const unsigned char* pIn = in.get() + uint64_t(layer) * sample;
    for (uint64_t x = 0; x < info.szWidthInPixel; ++x) std::memcpy(pTo + x * sample, pIn + x * depth, sample);
  }
  return out;
}

// Layer by layer through ImgCompare; the first differing layer's error ends the comparison.
tqcore::CExpected<bool> compareImgLYN(const CImage2D& a, const CImage2D& b, float tolerance, bool verbose) {
  TQ_TRACE_SCOPE("compareImgLYN");
  CImage2D::Info ia, ib;
  tqcore::CExpected<uint64_t> na = CImage3D::ExamineLayeredImage2D(a, ia);
  if (na.isError()) return na.error();
  tqcore::CExpected<uint64_t> nb = CImage3D::ExamineLayeredImage2D(b, ib);
  if (nb.isError()) return nb.error();
  if (na.get() != nb.get()) return TQ_ERROR("Error, different number of layers.");
  for (uint64_t i = 0; i < na.get(); ++i) {
    tqcore::CExpected<CImage2D> la = LayerImage(a, i, ___ct);
    if (la.isError()) return la.error();
    tqcore::CExpected<CImage2D> lb = LayerImage(b, i, ___ct);
    if (lb.isError()) return lb.error();
    tqcore::CExpected<bool> same = CImage2DUtility::ImgCompare(la.get(), lb.get(), tolerance, verbose);
    if (same.isError()) return same.error();
  }
  return true;
}

}  // namespace

// Grey rendering of one input record: intensity / scale onto 0..255, wrapping.
template <typename P>
class CImage2DConverterHelper {
 public:
  static tqcore::CExpected<uint64_t> convert(CImage2D& output, const CImage2D& input, float scale) {
    TQ_TRACE_MODULE("acc_image2d_conversions");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DConverterHelper", "convert");
    if (0.0f == scale) scale = 1.0f;
    const float f = 1.0f / scale;
    const uint64_t width = input.info().szWidthInPixel, height = input.info().szHeightInPixel;
    if (output.info().szHeightInPixel != height) return TQ_ERROR("Height mismatch");
    if (output.info().szWidthInPixel != width) return TQ_ERROR("Width mismatch");
    // Three bytes are written per pixel: only an RGB24 output can take them.
    if (output.info().type != RGB24) return TQ_ERROR("Output image must be RGB24");
    auto grey = [f](const P& p) {
      const float v = (PixelIntensity<P>(p) * f) * 255.0f;
      const uint8_t g = (v > -2147483649.0f && v < 2147483648.0f) ? static_cast<uint8_t>(static_cast<int32_t>(v)) : 0;
      return SPixelRGB24{g, g, g};
    };
    tqcore::CExpected<bool> done = detail::MapRows<P, SPixelRGB24>(input, output, width, height, grey, ___ct);
    if (done.isError()) return done.error();
    return height;
  }
};

namespace {

bool IsSafeName(const char* name) {
  if (nullptr == name) return false;
  const std::string text(name);
  return text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
         text.find("..") == std::string::npos;
}

}  // namespace

tqcore::CExpected<bool> CImage2DUtility::Clear(CImage2D& image, const CGenericColor<unsigned char>& colour) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::Clear");
  const PixelType type = image.info().type;
  if (IsLayeredType(type)) return true;
  const bool done = VisitRecord<TQACC_UTILITY_RECORDS, SPixelHSI>(
      type, [&](auto tag) { Fill<typename decltype(tag)::type>(image, colour); });
  if (!done) return TQ_ERROR("Unsupported pixel type");
  return true;
}

tqcore::CExpected<bool> CImage2DUtility::ClearEx(CImage2D& image, const tqcore::CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ClearEx");
  char text[2048];
  const PixelType type = image.info().type;
  uint32_t layers = 1;
  if (IsLayeredType(type)) {
    CImage2D::Info info;
    tqcore::CExpected<uint64_t> examined = CImage3D::ExamineLayeredImage2D(image, info);
    if (examined.isError()) return examined.error();
    layers = static_cast<uint32_t>(examined.get());
  }
  const uint64_t pixelSize = PixelSize(type, layers);
  if (0 == pixelSize) return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Unsupported pixel type: %s", PixelTypeToString(type)));
  // The whole colour record must be there, not only as many bytes as one pixel.
  uint64_t required = pixelSize;
  VisitRecord<TQACC_UTILITY_RECORDS, detail::SPixelCH4F32>(type, [&](auto tag) {
    using P = typename decltype(tag)::type;
    required = pixelSize > sizeof(CGenericColor<ColourChannel<P>>) ? pixelSize : sizeof(CGenericColor<ColourChannel<P>>);
  });
  tqcore::CBufferReader reader(buffer);
  const uint64_t count = reader.countInBytes();
  if (count < required) {
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "The input buffer is not completely set (count %zu, expected %zu)",
                                static_cast<size_t>(count), static_cast<size_t>(required)));
  }
  if (IsLayeredType(type)) {
    tqcore::CConsole::GetInstance().err("[CLEAREX]: LYNXX image not cleared.\n");
    return true;
  }
  tqcore::CExpected<bool> result = true;
  const bool known = VisitRecord<TQACC_UTILITY_RECORDS, detail::SPixelCH4F32>(type, [&](auto tag) {
    using P = typename decltype(tag)::type;
    CGenericColor<ColourChannel<P>> colour{};
    tqcore::CExpected<uint64_t> read = reader.readBytesAt(0, reinterpret_cast<unsigned char*>(&colour), sizeof(colour));
    if (read.isError()) {
      result = read.error();
      return;
    }
    Fill<P>(image, colour);
  });
  if (!known) return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Unsupported pixel type: %s", PixelTypeToString(type)));
  return result;
}

tqcore::CExpected<bool> CImage2DUtility::Crop(CImage2D& output, const CImage2D& input, const CShape& shape,
                                              uint64_t pointCapacity, const std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::Crop");
  if (input.isNIL()) return TQ_ERROR("Input image is NIL");
  if (0 == pointCapacity) return TQ_ERROR("Number of points is 0");
  const auto box = shape.boundingBoxImage2D();
  const std::vector<CShape> pieces = shape.decompose();
  const auto w = static_cast<uint64_t>(T64(std::ceil(box.xSize())));
  const auto h = static_cast<uint64_t>(T64(std::ceil(box.ySize())));
  const auto xmin = static_cast<uint64_t>(T64(box.xmin()));
  const auto ymin = static_cast<uint64_t>(T64(box.ymin()));
  if (!output.isNIL()) {
    if (output.widthInPixel() < w + 1) return TQ_ERROR("Output image width too small");
    if (output.heightInPixel() < h + 1) return TQ_ERROR("Output image height too small");
    if (output.info().type != input.info().type) return TQ_ERROR("Output image type differs from the input");
  } else {
    CImage2D::Info info;
    info.szWidthInPixel = static_cast<uint32_t>(w + 1);
    info.szHeightInPixel = static_cast<uint32_t>(h + 1);
    info.type = input.info().type;
    const CGenericColor<unsigned char> zero{0, 0, 0, 0};
    if (!path.empty()) {
      tqcore::CExpected<CImage2D> made = CImage2DCreator::Create(path.c_str(), info, zero);
      if (made.isError()) return made.error();
      output = made.get();
    } else {
      tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
      if (made.isError()) return made.error();
      output = made.get();
      tqcore::CExpected<bool> cleared = Clear(output, zero);
      if (cleared.isError()) return cleared.error();
    }
  }
  const uint64_t depth = input.depthInBytes();
  const uint64_t inW = input.widthInPixel(), inH = input.heightInPixel();
  const uint64_t outW = output.widthInPixel(), outH = output.heightInPixel();
  std::vector<SLine> lines;
  for (const CShape& piece : pieces) {
    lines.clear();
    piece.scanlines(lines, pointCapacity);
    CImage2DReader reader(input);
    CImage2DWriter writer(output);
    for (const SLine& line : lines) {
      // Every span is clipped to both images: a shape may reach past their edges.
      const uint64_t y = line.szRow;
      uint64_t x0 = line.szFirstColumn;
      uint64_t x1 = MinU64(line.szLastColumn, inW - 1);
      if (y >= inH || y < ymin || y - ymin >= outH || x0 < xmin || x0 > x1 || x0 - xmin >= outW) continue;
      x1 = MinU64(x1, xmin + outW - 1);
      const unsigned char* src = reader.unsafeScanlineAt(x0, y);
      if (nullptr == src) return TQ_ERROR("Could not read input scanline");
      unsigned char* dst = writer.unsafeScanlineAt(x0 - xmin, y - ymin);
      if (nullptr == dst) return TQ_ERROR("Could not read output scanline");
      const uint64_t room = (outW - (x0 - xmin)) * depth;
      tqcore::CMemory::Copy(dst, room, src, (x1 - x0 + 1) * depth);
    }
  }
  (void)tqcore::PSet<uint8_t>(output.properties(), "hasNilPixel", 1);
  return true;
}

tqcore::CExpected<bool> CImage2DUtility::PixelCopy(CImage2D& output, const CImage2D& input) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::PixelCopy");
  // Rows are copied at the output's pixel size: a source of another type is refused first.
  if (!output.isNIL() && !input.isNIL() && output.info().type != input.info().type)
    return TQ_ERROR("Input and output pixel types differ");
  if (output.isNIL()) {
    tqcore::CExpected<CImage2D> made = CImage2D::Create(input.info(), CImage2DOptions());
    if (made.isError()) return made.error();
    output = made.get();
  }
  const PixelType type = output.info().type;
  if (IsLayeredType(type)) return true;
  tqcore::CExpected<bool> result = true;
  const bool known = VisitRecord<TQACC_UTILITY_RECORDS, SPixelHSI>(
      type, [&](auto tag) { result = Image2DCopy<typename decltype(tag)::type>(output, input); });
  if (!known) return TQ_ERROR("Unsupported pixel type");
  return result;
}

tqcore::CExpected<CImage2D> CImage2DUtility::From(const CImage2D& input, PixelType type) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::From");
  if (input.isNIL()) return TQ_ERROR("NIL input image");
  if (UNDEF == type) type = input.info().type;
  CImage2D::Info info;
  info.szWidthInPixel = input.info().szWidthInPixel;
  info.szHeightInPixel = input.info().szHeightInPixel;
  info.type = type;
  tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (made.isError()) return made.error();
  CImage2D image = made.get();
  tqcore::CExpected<bool> done = (type == input.info().type) ? PixelCopy(image, input) : Pixel2Pixel(input, image);
  if (done.isError()) return done.error();
  return image;
}

bool CImage2DUtility::IsZero(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::IsZero");
  if (image.isNIL()) return true;
  CImage2DReader reader(image);
  // Every byte of the row, all layers of a layered pixel included.
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const unsigned char* pLine = reader.unsafeScanlineAt(0, y);
    if (nullptr == pLine) {
      TQ_BUG("nullptr == pLine", "Line pointer is NULL");
      return false;
    }
    if (!tqcore::IsZero(pLine, rowBytes)) return false;
  }
  return true;
}

tqcore::CExpected<CImage2D> CImage2DUtility::NewTempImage(const std::string& directory, const char* name,
                                                          const char* typeName, tqcore::CArray<uint64_t, 2> size,
                                                          bool inMemory, std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::NewTempImage");
  CImage2D::Info info;
  info.szWidthInPixel = static_cast<uint32_t>(size.at(0));
  info.szHeightInPixel = static_cast<uint32_t>(size.at(1));
  info.type = (nullptr == typeName) ? UNDEF : PixelTypeFromString(typeName);
  const CGenericColor<unsigned char> zero{0, 0, 0, 0};
  if (inMemory) {
    tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
    if (made.isError()) return made.error();
    CImage2D image = made.get();
    tqcore::CExpected<bool> cleared = Clear(image, zero);
    if (cleared.isError()) (void)cleared.error();
    path = (nullptr == name) ? "" : name;
    return image;
  }
  // The name becomes part of a path: it may not leave the directory.
  if (!IsSafeName(name)) return TQ_ERROR("Invalid temporary image name");
  tqcore::CCSOperatingSystem& os = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>();
  tqcore::CExpected<bool> exists = os.directoryExists(directory.c_str());
  if (exists.isError() || !exists.get()) {
    if (exists.isError()) (void)exists.error();
    tqcore::CExpected<bool> made = os.createDirectory(directory.c_str());
    if (made.isError()) return made.error();
  }
  // A new file of our own: the creator makes the raster exclusively, so an existing file of
  // the same name is never touched; a clash takes the next identifier.
  char file[512];
  for (int attempt = 0;; ++attempt) {
    if (attempt == 64) return TQ_ERROR("Could not create temporary image file");
    tqcore::TqF(file, sizeof(file), "%s/%s_%016x.tgx", directory.c_str(), name,
                static_cast<unsigned>(tqcore::UniqueSessionID() & 0xFFFFFFFFu));
    if (0 != ::access(file, F_OK)) break;
  }
  tqcore::CExpected<CImage2D> made = CImage2DCreator::Create(file, info, zero);
  if (made.isError()) return made.error();
  // Temporary pixels are private to the user.
  (void)::chmod(file, 0600);
  { tqcore::CTemporaryFile scheduled(file, tqcore::CTemporaryFile::kREMOVE_AT_EXIT); }
  path = file;
  return made.get();
}

// The value transforms pick the painter instance of the input's record.
#define TQACC_VALUE_TRANSFORM(name, painter)                                                              \
  tqcore::CExpected<bool> CImage2DUtility::name(CImage2D& output, const CImage2D& input) {                \
    TQ_TRACE_SCOPE("tqacc::CImage2DUtility::" #name);                                                     \
    return ByArithRecord<bool>(                                                                           \
        input.info().type, [&](auto tag) { return painter<typename decltype(tag)::type>(output, input); }, \
        ___ct);                                                                                           \
  }
TQACC_VALUE_TRANSFORM(ImgToAbs32, img2AbsF32)
TQACC_VALUE_TRANSFORM(ImgToAbs64, img2AbsF64)
TQACC_VALUE_TRANSFORM(ImgToPowerF32, img2PowF32)
TQACC_VALUE_TRANSFORM(ImgToPowerF64, img2PowF64)
TQACC_VALUE_TRANSFORM(DbImgToPowerF32, dBimg2PowF32)
#undef TQACC_VALUE_TRANSFORM

// Real and colour inputs go to one painter family, complex inputs to the other.
#define TQACC_SAMPLE_TRANSFORM(name, realPainter, complexPainter)                          \
  tqcore::CExpected<bool> CImage2DUtility::name(CImage2D& output, const CImage2D& input) { \
    TQ_TRACE_SCOPE("tqacc::CImage2DUtility::" #name);                                      \
    auto paint = [&](auto tag) {                                                           \
      using P = typename decltype(tag)::type;                                              \
      if constexpr (detail::kIsComplex<P>) return complexPainter<P>(output, input);        \
      else return realPainter<P>(output, input);                                           \
    };                                                                                     \
    return ByArithRecord<bool>(input.info().type, paint, ___ct);                           \
  }
TQACC_SAMPLE_TRANSFORM(ImgTofloat32, realImg2float32, complexImg2float32)
TQACC_SAMPLE_TRANSFORM(ImgTouint16, realImg2uint16, complexImg2uint16)
#undef TQACC_SAMPLE_TRANSFORM

tqcore::CExpected<bool> CImage2DUtility::ImgCompare(const CImage2D& a, const CImage2D& b, float tolerance,
                                                    bool verbose) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ImgCompare");
  if (a.isNIL()) return TQ_ERROR("Error, input image A is NIL.");
  if (b.isNIL()) return TQ_ERROR("Error, input image B is NIL.");
  if (a.info().type != b.info().type) return TQ_ERROR("Error, different pixel type.");
  if (a.info().szWidthInPixel != b.info().szWidthInPixel) return TQ_ERROR("Error, different widthInPixel.");
  if (a.info().szHeightInPixel != b.info().szHeightInPixel) return TQ_ERROR("Error, different heightInPixel.");
  if (IsLayeredType(a.info().type)) return compareImgLYN(a, b, tolerance, verbose);
  return ByArithRecord<bool>(
      a.info().type,
      [&](auto tag) { return compareImg<typename decltype(tag)::type>(a, b, tolerance, verbose); }, ___ct);
}

tqcore::CExpected<bool> CImage2DUtility::RGB2HSI(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::RGB2HSI");
  tqcore::CExpected<bool> result = true;
  const bool known = VisitRecord<SPixelRGB24, SPixelBGR24, SPixelRGBA, SPixelABGR>(
      input.info().type, [&](auto tag) { result = CImage2DRGB2HSI<typename decltype(tag)::type>()(input, output); });
  if (!known) return TQ_ERROR("Unsupported pixel type");
  return result;
}

tqcore::CExpected<bool> CImage2DUtility::HSI2RGB(const CImage2D& input, CImage2D& output, double intensityOffset) {
  return CImage2DHSI2RGB<SPixelRGB24>()(input, output, intensityOffset);
}

tqcore::CExpected<uint64_t> CImage2DUtility::ToRGB24(CImage2D& output, const CImage2D& input, float scale) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ToRGB24");
  tqcore::CExpected<uint64_t> result = uint64_t(0);
  const bool known = VisitRecord<TQACC_ARITH_LIST, SPixelRGBF32>(input.info().type, [&](auto tag) {
    using P = typename decltype(tag)::type;
    if constexpr (!std::is_same_v<P, SPixelComplexF64>) result = CImage2DConverterHelper<P>::convert(output, input, scale);
  });
  if (!known || CPXF64 == input.info().type) return TQ_ERROR("Unsupported pixel type");
  return result;
}

tqcore::CExpected<uint64_t> CImage2DUtility::ToEPS(const std::string& path, const CImage2D& input,
                                                   const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::ToEPS");
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  const std::string fallback = services.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", ".");
  const std::string directory = services.service<tqcore::CCSGlobals>().get<std::string>("working_dir", fallback);
  std::string tempPath;
  tqcore::CArray<uint64_t, 2> size;
  size.at(0) = input.info().szWidthInPixel;
  size.at(1) = input.info().szHeightInPixel;
  tqcore::CExpected<CImage2D> made = NewTempImage(directory, "eps-", "RGB24", size, false, tempPath);
  if (made.isError()) return made.error();
  CImage2D imgRGB = made.get();
  const float gain = tqcore::PGet<float>(properties, "gain", 1.0f);
  tqcore::CExpected<uint64_t> rows = ToRGB24(imgRGB, input, gain);
  if (rows.isError()) return rows.error();
  tqcore::CExpected<bool> saved = CImage2DSaver::Save(path.c_str(), imgRGB, properties);
  if (saved.isError()) return saved.error();
  return rows.get();
}

tqcore::CExpected<bool> CImage2DUtility::Pixel2Pixel(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_SCOPE("tqacc::CImage2DUtility::Pixel2Pixel");
  detail::ConversionCell cell = detail::FindConversionCell(input.info().type, output.info().type);
  if (nullptr == cell) return TQ_ERROR("Unable to convert: missing type/type.");
  return cell(input, output);
}

}  // namespace tqacc
