// Header reader and raster loader: the header's text gives the image description and travels
// with the image as the nested set `ENVI`; the raster's bytes are copied row by row into a new
// in-memory image, in the file's band layout.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include "core_memory.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"
#include "io_envi_common.h"

TQ_TRACE_MODULE("io_envi_load");

namespace tqioenviex {
namespace {

std::string Slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Braces still open after the text ("{" minus "}").
int64_t OpenBraces(std::string_view text) {
  int64_t depth = 0;
  for (char c : text) depth += ('{' == c) - ('}' == c);
  return depth;
}

// One row of the data type table: the pixel type and the bytes of one sample.
struct SDataType {
  tqacc::PixelType single;   // 0 or 1 band (UNDEF: refused)
  tqacc::PixelType layered;  // 2 bands or more (UNDEF: refused)
  uint16_t sampleBytes;
};

const SDataType* DataTypeRow(int32_t code) {
  // Code 2 (signed 16-bit) is read into the unsigned layered type, bytes unchanged.
  static const std::pair<int32_t, SDataType> rows[] = {
      {1, {tqacc::GRAY8, tqacc::LYNU08, 1}},  {2, {tqacc::UNDEF, tqacc::LYNU16, 2}},
      {4, {tqacc::REAL32, tqacc::LYNF32, 4}}, {5, {tqacc::REAL64, tqacc::UNDEF, 8}},
      {12, {tqacc::GRAY16, tqacc::LYNU16, 2}}};
  for (const auto& [c, row] : rows)
    if (c == code) return &row;
  return nullptr;
}

const char* LayoutForInterleave(const std::string& name) {
  static const std::pair<const char*, const char*> rows[] = {{"bsq", "BSQ"}, {"bil", "BIL"}, {"bip", "BIP"}};
  for (const auto& [lower, upper] : rows)
    if (name == lower) return upper;
  return nullptr;
}

// A required header number: missing or empty gives `missing`, text without digits an error
// whose message is the text.
tqcore::CExpected<int32_t> RequiredInt(const tqcore::CProperties& header, const char* key, const char* missing,
                                       const tqcore::CCoreTrace& ___ct) {
  const std::string text = tqcore::PGet<std::string>(header, key, std::string());
  if (text.empty()) return TQ_ERROR(missing);
  return tqcore::CByteString::CStringToInt32(text.c_str(), 10);
}

// An optional header number, 0 when missing or empty.
tqcore::CExpected<int64_t> OptionalInt(const tqcore::CProperties& header, const char* key) {
  const std::string text = tqcore::PGet<std::string>(header, key, std::string());
  if (text.empty()) return int64_t(0);
  return tqcore::CByteString::CStringToInt64(text.c_str(), 10);
}

// Reverses the bytes of every sample of a row.
void SwapSamples(unsigned char* p, uint64_t bytes, uint32_t sampleBytes) {
  switch (sampleBytes) {
    case 2:
      for (uint64_t i = 0; i + 2 <= bytes; i += 2) std::swap(p[i], p[i + 1]);
      break;
    case 4:
      for (uint64_t i = 0; i + 4 <= bytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p + i, &v, 4);
      }
      break;
    case 8:
      for (uint64_t i = 0; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        v = __builtin_bswap64(v);
        std::memcpy(p + i, &v, 8);
      }
      break;
    default: break;
  }
}

}  // namespace

tqcore::CExpected<std::string> TqENVI_HeaderNameForReading(const std::string& rasterPath) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_HeaderNameForReading");
  const size_t dot = rasterPath.rfind('.');
  if (dot == std::string::npos || dot + 1 == rasterPath.size()) return TQ_ERROR("Wrong file name");
  const std::string stem = rasterPath.substr(0, dot + 1);
  const std::string lower = stem + "hdr";
  auto exists = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>().fileExists(lower.c_str());
  if (!exists.isError()) return lower;
  (void)exists.error();  // absent: the upper-case name is taken without a further check
  return stem + "HDR";
}

tqcore::CExpected<tqcore::CProperties> TqENVI_ParseHeaderText(const std::string& text) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_ParseHeaderText");
  const std::string_view all(text.data(), ::strnlen(text.data(), text.size()));
  tqcore::CProperties header;
  size_t start = 0;
  // The next line of the text, trimmed; false at the end.
  auto nextLine = [&](std::string_view& line) {
    if (start >= all.size()) return false;
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    line = Trim(all.substr(start, end - start));
    start = end + 1;
    return true;
  };
  std::string_view line;
  while (nextLine(line)) {
    if (line.empty() || '#' == line[0]) continue;
    const size_t eq = line.find('=');
    const std::string key(Trim(line.substr(0, eq)));
    std::string value;
    if (eq != std::string_view::npos) value = std::string(Trim(line.substr(eq + 1)));
    if (!value.empty() && '{' == value[0]) {
      // A braced value goes on until its braces close (or the text ends).
      int64_t depth = OpenBraces(value);
      std::string_view more;
      while (depth > 0 && nextLine(more)) {
        if (more.empty()) continue;
        value += ' ';
        value.append(more);
        depth += OpenBraces(more);
      }
    }
    if (key.empty()) continue;  // nothing can name it
    auto exp = tqcore::PSet<std::string>(header, key, value);
    if (exp.isError()) return exp.error();
  }
  return header;
}

tqcore::CExpected<tqcore::CProperties> TqENVI_LoadHeader(const char* pStrFN, tqacc::CImage2D::Info& info,
                                                         std::string& interleave) {
  SEnviRasterLayout layout;
  return TqENVI_LoadHeader(pStrFN, info, interleave, layout);
}

tqcore::CExpected<tqcore::CProperties> TqENVI_LoadHeader(const char* pStrFN, tqacc::CImage2D::Info& info,
                                                         std::string& interleave, SEnviRasterLayout& layout) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_LoadHeader");
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Input filename is NULL");
    return TQ_ERROR("Input filename is NULL");
  }
  auto expName = TqENVI_HeaderNameForReading(Slashes(pStrFN));
  if (expName.isError()) return expName.error();
  std::string text;
  {
    tqcore::CDiskBuffer disk;
    auto expOpen = disk.activate(expName.get().c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (expOpen.isError()) return expOpen.error();
    tqcore::CUnsafeBufferReader reader(disk);
    const char* pText = reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0));
    if (nullptr == pText) return TQ_ERROR("Could not read header");
    text.assign(pText, ::strnlen(pText, disk.countInBytes()));
  }
  auto expHeader = TqENVI_ParseHeaderText(text);
  if (expHeader.isError()) return expHeader.error();
  const tqcore::CProperties& header = expHeader.get();

  auto expLines = RequiredInt(header, "lines", "Required lines on header", ___ct);
  if (expLines.isError()) return expLines.error();
  if (expLines.get() <= 0) return TQ_ERROR("Invalid lines on header");
  auto expSamples = RequiredInt(header, "samples", "Required samples on header", ___ct);
  if (expSamples.isError()) return expSamples.error();
  if (expSamples.get() <= 0) return TQ_ERROR("Invalid samples on header");
  auto expBands = RequiredInt(header, "bands", "Required bands on header", ___ct);
  if (expBands.isError()) return expBands.error();
  const int32_t bands = expBands.get();
  if (bands < 0) return TQ_ERROR("Invalid bands on header");
  auto expCode = RequiredInt(header, "data type", "Required data type on header", ___ct);
  if (expCode.isError()) return expCode.error();
  const SDataType* pRow = DataTypeRow(expCode.get());
  const bool layered = bands >= 2;
  const tqacc::PixelType type = nullptr == pRow ? tqacc::UNDEF : layered ? pRow->layered : pRow->single;
  if (tqacc::UNDEF == type) return TQ_ERROR("Unsupported pixel depth");
  const uint64_t depth = uint64_t(pRow->sampleBytes) * (layered ? uint64_t(bands) : 1u);
  // The depth is a 16-bit field of the description.
  if (depth > std::numeric_limits<uint16_t>::max()) return TQ_ERROR("Unsupported pixel depth");
  // The raster's byte count must be a number the loader can map and copy.
  uint64_t rowBytes = 0, rasterBytes = 0;
  if (__builtin_mul_overflow(uint64_t(expSamples.get()), depth, &rowBytes) ||
      __builtin_mul_overflow(rowBytes, uint64_t(expLines.get()), &rasterBytes))
    return TQ_ERROR("Image size too large");
  const std::string name = tqcore::PGet<std::string>(header, "interleave", std::string());
  if (name.empty()) return TQ_ERROR("Required interleave on header");
  const char* pLayout = LayoutForInterleave(name);
  if (nullptr == pLayout) return TQ_ERROR("interleave unrecognized");

  auto expOffset = OptionalInt(header, "header offset");
  if (expOffset.isError()) return expOffset.error();
  if (expOffset.get() < 0) return TQ_ERROR("Invalid header offset on header");
  auto expOrder = OptionalInt(header, "byte order");
  if (expOrder.isError()) return expOrder.error();
  if (0 != expOrder.get() && 1 != expOrder.get()) return TQ_ERROR("Invalid byte order on header");

  info = tqacc::CImage2D::Info();
  info.szWidthInPixel = uint32_t(expSamples.get());
  info.szHeightInPixel = uint32_t(expLines.get());
  info.type = type;
  info.uDepthInBytes = uint16_t(depth);
  info.uDepthInBits = uint16_t(8 * depth);
  info.uSampleSizeInBits = uint16_t(8 * pRow->sampleBytes);
  interleave = pLayout;
  layout.szHeaderOffset = uint64_t(expOffset.get());
  layout.uByteOrder = uint32_t(expOrder.get());
  return header;
}

tqcore::CExpected<bool> imageRasterFileLoader(tqacc::CImage2D& image, const char* pStrFN,
                                              const SEnviRasterLayout& layout) {
  TQ_TRACE_SCOPE("tqioenviex::imageRasterFileLoader");
  if (nullptr == pStrFN) return TQ_ERROR("NULL filename pointer");
  const tqacc::CImage2D::Info& info = image.info();
  const uint64_t rowBytes = uint64_t(info.szWidthInPixel) * info.uDepthInBytes;
  const uint64_t size = rowBytes * info.szHeightInPixel;
  if (0 == size) return TQ_ERROR("Input size cannot be 0");
  if (layout.szHeaderOffset > std::numeric_limits<uint64_t>::max() - size) return TQ_ERROR("Could not load disk buffer");
  const std::string path = Slashes(pStrFN);
  tqcore::CDiskBuffer disk(path.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, layout.szHeaderOffset + size);
  if (disk.isNIL()) return TQ_ERROR("Could not load disk buffer");
  tqcore::CUnsafeBufferReader reader(disk);
  const unsigned char* pSrc = reader.unsafeBytePtrAt(layout.szHeaderOffset);
  if (nullptr == pSrc) return TQ_ERROR("Reader pointer is NULL");
  // Samples stored in the other byte order are turned into the machine's.
  const bool bigEndianFile = 1 == layout.uByteOrder;
  const bool swap = bigEndianFile != (std::endian::native == std::endian::big);
  const uint32_t sampleBytes = info.uSampleSizeInBits / 8;
  tqacc::CImage2DWriter writer(image);
  uint64_t left = size;
  for (uint32_t y = 0; y < info.szHeightInPixel; ++y) {
    unsigned char* pDst = writer.unsafeScanlineAt(0, y);
    if (nullptr == pDst) return TQ_ERROR("Error writing image scan-line");
    const uint64_t n = std::min(rowBytes, left);
    tqcore::CMemory::Copy(pDst, rowBytes, pSrc, n);
    if (swap && sampleBytes > 1) SwapSamples(pDst, n, sampleBytes);
    pSrc += n;
    left -= n;
  }
  return true;
}

tqcore::CExpected<tqacc::CImage2D> TqENVI_LoadImage(const char* pStrFN) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_LoadImage");
  tqacc::CImage2D::Info info;
  std::string interleave;
  SEnviRasterLayout layout;
  auto expHeader = TqENVI_LoadHeader(pStrFN, info, interleave, layout);
  if (expHeader.isError()) return expHeader.error();
  auto expImage = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), 0);
  if (expImage.isError()) return expImage.error();
  tqacc::CImage2D image = expImage.get();
  auto expLayout = tqcore::PSet<std::string>(image.properties(), "multilayer.layout", interleave);
  if (expLayout.isError()) return expLayout.error();
  auto expSet = tqcore::PSet<tqcore::CProperties>(image.properties(), "ENVI", expHeader.get());
  if (expSet.isError()) return expSet.error();
  auto expRows = imageRasterFileLoader(image, pStrFN, layout);
  if (expRows.isError()) return expRows.error();
  return image;
}

}  // namespace tqioenviex
