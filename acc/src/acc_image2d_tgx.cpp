#include "acc_image2d_tgx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "acc_image2d_names.h"
#include "acc_image2d_reader.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_file_writer.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings_from.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_tgx");

namespace tqacc {

namespace {
constexpr uint64_t kMAX_INFO_LINES = 64;

std::string InfoFileName(const char* fileName) { return std::string(fileName) + ".info"; }

// True when the path names an existing file; the service's "invalid file" answer is consumed.
bool Exists(const char* path) {
  tqcore::CExpected<bool> exp =
      tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>().fileExists(path);
  if (exp.isError()) {
    (void)exp.error();
    return false;
  }
  return exp.get();
}

// The raster, created exclusively at its final size; refused when the name exists already.
tqcore::CExpected<bool> CreateRaster(const char* fileName, uint64_t size, tqcore::CDiskBuffer& raster,
                                     const tqcore::CCoreTrace& ___ct) {
  if (Exists(fileName)) return TQ_ERROR("File exists");
  tqcore::CExpected<bool> exp = raster.activate(fileName, tqcore::CDiskBuffer::kDISK_CREATE, 0, size);
  if (exp.isError() || raster.isNIL()) {
    if (exp.isError()) (void)exp.error();
    return TQ_ERROR("Could not create disk buffer");
  }
  return true;
}

tqcore::CExpected<bool> WriteInfoFile(const char* fileName, const CImage2D::Info& info, const std::string& layout,
                                      const tqcore::CCoreTrace& ___ct) {
  PixelTypeInfo sample{};
  PixelTypeToTypeInfo(info.type, sample);
  const std::string infoName = InfoFileName(fileName);
  tqcore::CFileWriter writer(infoName.c_str(), tqcore::CFileWriter::kOPEN_CREATE);
  if (writer.isNIL()) return TQ_ERROR("Could not create info file");
  const std::string text = tqcore::StringFormat(
      "size=%zux%zu\nrank=%d\nsigned=%d\ntype=%s\npixel-type=%s\ndepth-in-bytes=%u\nsample-size-in-bits=%u\n"
      "multilayer.layout=%s\n",
      size_t(info.szHeightInPixel), size_t(info.szWidthInPixel), int(sample.iRank), int(sample.iSigned),
      sample.szType != nullptr ? sample.szType : "undefined", PixelTypeToString(info.type),
      unsigned(info.uDepthInBytes), unsigned(info.uSampleSizeInBits), layout.c_str());
  tqcore::CExpected<bool> exp = writer.print(text.c_str());
  if (exp.isError()) return exp.error();
  writer.flush();
  writer.close();
  return true;
}

uint64_t PixelBytes(const CImage2D::Info& info) {
  return uint64_t(info.uDepthInBytes) * uint64_t(info.szWidthInPixel) * uint64_t(info.szHeightInPixel);
}

// A header number that must fit 16 bits.
tqcore::CExpected<uint64_t> Number(const std::string& text, uint64_t limit, const tqcore::CCoreTrace& ___ct) {
  tqcore::CExpected<uint64_t> exp = tqcore::FromString<uint64_t>(text);
  if (exp.isError()) return exp.error();
  if (exp.get() > limit) return TQ_ERROR("Value out of range");
  return exp.get();
}

// The pixel type of a raster without a usable "pixel-type" line, from its bytes per pixel.
PixelType PixelTypeFromSize(uint64_t b, uint64_t rank, bool isFloat, const char*& reason) {
  reason = "Unsupported pixel type";
  switch (b) {
    case 1:
      return GRAY8;
    case 2:
      return GRAY16;
    case 4:
      if (3 != rank) return isFloat ? REAL32 : ABGR;
      if (!isFloat) return CPXI16;
      reason = "Unsupported rank and pixel size";
      return UNDEF;
    case 8:
      if (3 == rank) return isFloat ? CPXF32 : CPXI32;
      reason = "Unsupported rank";
      return UNDEF;
    default:
      return UNDEF;
  }
}
}  // namespace

tqcore::CExpected<bool> CImage2DCreateTGX(const char* fileName, const CImage2D::Info& info,
                                          const CGenericColor<unsigned char>& colour) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreateTGX");
  (void)colour;
  if (nullptr == fileName) return TQ_ERROR("NULL filename pointer");
  tqcore::CDiskBuffer raster;
  tqcore::CExpected<bool> expRaster = CreateRaster(fileName, PixelBytes(info), raster, ___ct);
  if (expRaster.isError()) return expRaster.error();
  return WriteInfoFile(fileName, info, "BIP", ___ct);
}

tqcore::CExpected<bool> CImage2DSaveTGX(const char* fileName, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaveTGX");
  if (nullptr == fileName) return TQ_ERROR("NULL filename pointer");
  if (image.isNIL()) return TQ_ERROR("NIL input image");
  const CImage2D::Info info = image.info();
  const uint64_t size = PixelBytes(info);
  if (0 == size) return TQ_ERROR("Output size cannot be 0");
  tqcore::CDiskBuffer raster;
  tqcore::CExpected<bool> expRaster = CreateRaster(fileName, size, raster, ___ct);
  if (expRaster.isError()) return expRaster.error();
  const std::string layout = tqcore::PGet<std::string>(image.properties(), "multilayer.layout", "BIP");
  tqcore::CExpected<bool> expInfo = WriteInfoFile(fileName, info, layout, ___ct);
  if (expInfo.isError()) return expInfo.error();
  tqcore::CUnsafeBufferWriter writer(raster);
  unsigned char* pOut = writer.unsafeBytePtrAt(0);
  if (nullptr == pOut) return TQ_ERROR("Writer pointer is NULL");
  CImage2DReader reader(image);
  const uint64_t rowBytes = uint64_t(info.szWidthInPixel) * info.uDepthInBytes;
  for (uint64_t y = 0; y < info.szHeightInPixel; ++y) {
    const unsigned char* pRow = reader.unsafeScanlineAt(0, y);
    if (nullptr == pRow) return TQ_ERROR("Error reading image scan-line");
    tqcore::CMemory::Copy(pOut + y * rowBytes, size - y * rowBytes, pRow, rowBytes);
  }
  raster.sync();
  return true;
}

CI2DHandlerTGX* CI2DHandlerTGX::Create(const char* pStrFN, const CImage2DOptions& options,
                                       tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGX::Create");
  if (!detail::NameGiven(pStrFN, "Filename cannot be NULL", ___ct)) return nullptr;
  return new (std::nothrow) CI2DHandlerTGX(pStrFN, options, properties);
}

tqcore::CExpected<bool> CI2DHandlerTGX::infoFileLoad(const char* fileName, tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGX::infoFileLoad");
  const std::string infoName = InfoFileName(fileName);
  tqcore::CDiskBuffer file;
  tqcore::CExpected<bool> expMap = file.activate(infoName.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (expMap.isError()) return expMap.error();
  tqcore::CUnsafeBufferReader reader(file);
  const char* p = reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0));
  const uint64_t size = file.capacityInBytes();
  // Up to 64 complete lines, each ended by LF (a CR is left out).
  std::vector<std::string> lines;
  uint64_t start = 0;
  for (uint64_t i = 0; i < size && lines.size() < kMAX_INFO_LINES; ++i) {
    if (p[i] != '\n') continue;
    std::string line(p + start, i - start);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(line);
    start = i + 1;
  }
  for (const std::string& line : lines) {
    const std::vector<std::string> parts = detail::CutAt(line, '=');
    if (parts.size() < 2) continue;
    const std::string& key = parts[0];
    const std::string& value = parts[1];
    if (key == "size") {
      const std::vector<std::string> hw = detail::CutAt(value, 'x');
      if (hw.size() < 2) continue;
      tqcore::CExpected<int32_t> expW = tqcore::CByteString::CStringToInt32(hw[1].c_str(), 10);
      if (expW.isError()) return expW.error();
      tqcore::CExpected<int32_t> expH = tqcore::CByteString::CStringToInt32(hw[0].c_str(), 10);
      if (expH.isError()) return expH.error();
      if (expW.get() < 0 || expH.get() < 0) return TQ_ERROR("Negative size");
      m_szWidth = uint64_t(expW.get());
      m_szHeight = uint64_t(expH.get());
    } else if (key == "rank") {
      tqcore::CExpected<int32_t> expRank = tqcore::CByteString::CStringToInt32(value.c_str(), 10);
      if (expRank.isError()) return expRank.error();
      m_szRank = uint64_t(int64_t(expRank.get()));
    } else if (key == "signed") {
      continue;
    } else if (key == "pixel-type") {
      m_pixelType = PixelTypeFromString(value.c_str());
    } else if (key == "type") {
      if (value == "integer8" || value == "integer16" || value == "integer32") {
        m_bFloat = false;
      } else if (value == "float32" || value == "float64") {
        m_bFloat = true;
      } else {
        return TQ_ERROR("Unsupported data type");
      }
    } else if (key == "depth-in-bytes" || key == "sample-size-in-bits") {
      // Both end up in 16-bit fields of the description.
      tqcore::CExpected<uint64_t> exp = Number(value, 65535, ___ct);
      if (exp.isError()) return exp.error();
      (key == "depth-in-bytes" ? m_szDepthInBytes : m_szSampleSizeInBits) = exp.get();
    } else if (key == "data-offset") {
      tqcore::CExpected<uint64_t> exp = tqcore::FromString<uint64_t>(value);
      if (exp.isError()) return exp.error();
      m_szDataOffset = exp.get();
    } else {
      if (key != "multilayer.layout") {
        tqcore::CConsole::GetInstance().perr("Capturing unexpected properties (%s=%s)...\n", key.c_str(), value.c_str());
      }
      tqcore::CExpected<uint64_t> expSet = tqcore::PSet<std::string>(properties, key, value);
      if (expSet.isError()) return expSet.error();
    }
  }
  return true;
}

CI2DHandlerTGX::CI2DHandlerTGX(const char* fileName, const CImage2DOptions& options, tqcore::CProperties& properties)
    : CImage2DHandlerMap(options.szBlockSize) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGX::CI2DHandlerTGX");
  tqcore::CExpected<bool> expInfo = infoFileLoad(fileName, properties);
  if (expInfo.isError()) {
    (void)expInfo.error();
    return;
  }
  if (0 == m_szWidth || 0 == m_szHeight) {
    tqcore::CConsole::GetInstance().pout("W [%s] @%u == %s (C=%s)\n", "tqacc::CI2DHandlerTGX::CI2DHandlerTGX", 100u,
                                         "(0 == m_szWidth) || (0 == m_szHeight)", "");
    return;
  }
  uint64_t rasterSize = 0;
  {
    tqcore::CDiskBuffer raster(fileName, tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (!raster.isNIL()) rasterSize = raster.capacityInBytes();
  }
  if (0 == rasterSize) {
    tqcore::CConsole::GetInstance().perr("HANDLER-TGX: INVALID INPUT FILE.\n");
    return;
  }
  PixelType type = m_pixelType;
  if (UNDEF == type) {
    const char* reason = nullptr;
    type = PixelTypeFromSize(rasterSize / (m_szWidth * m_szHeight), m_szRank, m_bFloat, reason);
    if (UNDEF == type) {
      ___ct.logE(nullptr, "%s", reason);
      return;
    }
  }
  CImage2D::Info ii;
  ii.szWidthInPixel = static_cast<uint32_t>(m_szWidth);
  ii.szHeightInPixel = static_cast<uint32_t>(m_szHeight);
  ii.type = type;
  ii.szDataOffset = m_szDataOffset;
  ii.uDepthInBytes = static_cast<uint16_t>(m_szDepthInBytes);
  ii.uSampleSizeInBits = static_cast<uint16_t>(m_szSampleSizeInBits);
  const bool layered = (LYNU08 == type || LYNU16 == type || LYNF32 == type);
  if (layered && 0 == ii.uDepthInBytes) return;
  setup(CImage2D::ValidateImageInfo(ii), fileName, options);
}

CI2DHandlerTGX::~CI2DHandlerTGX() = default;

std::string CI2DHandlerTGX::type() const { return "TGX_MappedFile"; }

bool CI2DHandlerTGX::isSupported(const char* pStrFN) const {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGX::isSupported");
  return detail::SupportedName(pStrFN, "tgx", "TGX", ___ct);
}

CImage2DHandler* CI2DHandlerTGX::create(const char* fileName, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGX::create");
  (void)fileName;
  (void)options;
  TQ_BUG("true", "EXPLICIT PANIC !");
  return nullptr;
}

}  // namespace tqacc
