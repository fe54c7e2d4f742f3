// Saver and header writer: the image's rows packed into a raster file, the header built from
// the image's description and properties. Raster and header are written under temporary names
// beside their targets and renamed once both are complete, so that a failed save never leaves
// half a pair (or a damaged old pair) behind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "acc_image2d_reader.h"
#include "acc_pixel_types.h"
#include "core_buffer_disk.h"
#include "core_buffer_writer.h"
#include "core_memory.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "io_envi_common.h"

TQ_TRACE_MODULE("io_envi_save");

namespace tqioenviex {
namespace {

std::string Slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

const char* InterleaveForLayout(const std::string& layout) {
  static const std::pair<const char*, const char*> rows[] = {{"BSQ", "bsq"}, {"BIL", "bil"}, {"BIP", "bip"}};
  for (const auto& [upper, lower] : rows)
    if (layout == upper) return lower;
  return nullptr;
}

bool IsLayered(tqacc::PixelType type) {
  return tqacc::LYNU08 == type || tqacc::LYNU16 == type || tqacc::LYNF32 == type;
}

template <typename T>
uint32_t TypeId() {
  return tqcore::GetTypeIDHelper<T>::GetTypeID();
}

// The shortest text that reads back as the same number.
template <typename F>
std::string FloatText(F value) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

template <typename F>
std::string FloatListText(const tqcore::CProperties& header, const std::string& key) {
  const std::vector<F> values = tqcore::PGet<std::vector<F>>(header, key, std::vector<F>());
  std::string text = "{";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + FloatText(values[i]);
  return text + "}";
}

// The text of one header value: its text form by type, lists in braces; floating-point values
// in a form that reads back exactly. Line ends inside a value would start new header lines, so
// they become blanks.
std::string ValueText(const tqcore::CProperties& header, const std::string& key, uint32_t typeId) {
  std::string text;
  if (TypeId<double>() == typeId) {
    text = FloatText(tqcore::PGet<double>(header, key, 0.0));
  } else if (TypeId<float>() == typeId) {
    text = FloatText(tqcore::PGet<float>(header, key, 0.0f));
  } else if (TypeId<std::vector<double>>() == typeId) {
    text = FloatListText<double>(header, key);
  } else if (TypeId<std::vector<float>>() == typeId) {
    text = FloatListText<float>(header, key);
  } else {
    text = header.stringOf(key, 0);
    const char* pPublic = tqcore::CTypes::PublicTypeForTypeID(typeId);
    const std::string publicName = nullptr != pPublic ? pPublic : "";
    if (publicName.size() >= 6 && publicName.find("vector") != std::string::npos && text.size() >= 2) {
      text.front() = '{';
      text.back() = '}';
    }
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

std::atomic<uint64_t> gTemporaryCount{0};

// A name beside the target that no other save of this process uses.
std::string TemporaryName(const std::string& target) {
  return target + "." + std::to_string(getpid()) + "-" + std::to_string(gTemporaryCount.fetch_add(1)) + ".part";
}

// Writes the rows of the image into a new file of exactly their size.
tqcore::CExpected<bool> WriteRaster(const tqacc::CImage2D& image, const std::string& path,
                                    const tqcore::CCoreTrace& ___ct) {
  const tqacc::CImage2D::Info& info = image.info();
  const uint64_t rowBytes = uint64_t(info.szWidthInPixel) * info.uDepthInBytes;
  const uint64_t size = rowBytes * info.szHeightInPixel;
  tqcore::CDiskBuffer disk(path.c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0, size);
  if (disk.isNIL()) return TQ_ERROR("Could not create disk buffer");
  tqcore::CUnsafeBufferWriter writer(disk);
  unsigned char* pDst = writer.unsafeBytePtrAt(0);
  if (nullptr == pDst) return TQ_ERROR("Writer pointer is NULL");
  tqacc::CImage2DReader reader(image);
  uint64_t left = size;
  for (uint32_t y = 0; y < info.szHeightInPixel; ++y) {
    const unsigned char* pSrc = reader.unsafeScanlineAt(0, y);
    if (nullptr == pSrc) return TQ_ERROR("Error reading image scan-line");
    const uint64_t n = std::min(rowBytes, left);
    tqcore::CMemory::Copy(pDst, left, pSrc, n);
    pDst += n;
    left -= n;
  }
  return true;
}

// Writes the text into a new file; every failure (creation, short write, close) is an error.
tqcore::CExpected<bool> WriteText(const std::string& text, const std::string& path, const tqcore::CCoreTrace& ___ct) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return TQ_ERROR("Could not create header file");
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      return TQ_ERROR("Could not write header file");
    }
    done += size_t(n);
  }
  if (0 != ::close(fd)) return TQ_ERROR("Could not write header file");
  return true;
}

// Raster checks that come before anything else.
tqcore::CExpected<bool> CheckRaster(const tqacc::CImage2D& image, const tqcore::CCoreTrace& ___ct) {
  if (image.isNIL()) return TQ_ERROR("NIL input image");
  const tqacc::CImage2D::Info& info = image.info();
  if (0 == uint64_t(info.szWidthInPixel) * info.uDepthInBytes * info.szHeightInPixel)
    return TQ_ERROR("Output size cannot be 0");
  return true;
}

// Moves a complete temporary file to its target; the temporary goes away on failure.
tqcore::CExpected<bool> Publish(const std::string& temporary, const std::string& target,
                                const tqcore::CCoreTrace& ___ct) {
  if (0 == std::rename(temporary.c_str(), target.c_str())) return true;
  ::unlink(temporary.c_str());
  return TQ_ERROR("Could not replace file");
}

}  // namespace

uint32_t TqENVI_DataTypeFor(tqacc::PixelType type) {
  switch (type) {
    case tqacc::GRAY8:
    case tqacc::LYNU08: return 1;
    case tqacc::REAL32:
    case tqacc::LYNF32: return 4;
    case tqacc::REAL64: return 5;
    case tqacc::GRAY16:
    case tqacc::LYNU16: return 12;
    default: return 0;
  }
}

tqcore::CExpected<std::string> TqENVI_HeaderNameForWriting(const std::string& rasterPath) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_HeaderNameForWriting");
  const size_t dot = rasterPath.rfind('.');
  if (dot == std::string::npos) return TQ_ERROR("File extension not found.");
  return rasterPath.substr(0, dot) + ".hdr";
}

tqcore::CExpected<std::string> TqENVI_HeaderText(const tqacc::CImage2D& image, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_HeaderText");
  if (image.isNIL()) return TQ_ERROR("NIL input image");
  const tqacc::CImage2D::Info& info = image.info();
  const uint32_t code = TqENVI_DataTypeFor(info.type);
  // A layered description without a sample size has no band count.
  if (0 == code || 0 == info.uSampleSizeInBits) return TQ_ERROR("Pixel type unmanaged");
  const tqcore::CProperties& own = image.properties();
  const std::string layout = tqcore::PGet<std::string>(own, "multilayer.layout", std::string("BIP"));
  const char* pInterleave = InterleaveForLayout(layout);
  if (nullptr == pInterleave) return TQ_ERROR("Multi layer layout unrecognized");

  // Lowest precedence: a loaded header (its first line "ENVI" is written anyway); then the
  // caller's keys; then the writer's own.
  tqcore::CProperties header;
  if (own.contains("ENVI")) {
    const tqcore::CProperties loaded = tqcore::PGet<tqcore::CProperties>(own, "ENVI", tqcore::CProperties());
    auto exp = tqcore::CProperties::Copy(loaded, header);
    if (exp.isError()) return exp.error();
  }
  {
    auto exp = tqcore::CProperties::Copy(properties, header);
    if (exp.isError()) return exp.error();
  }
  // The loaded header's own first line "ENVI" is not written twice; a caller's key of that
  // name is.
  const bool callerEnvi = properties.contains("ENVI");
  const uint64_t bands = IsLayered(info.type) ? info.uDepthInBits / info.uSampleSizeInBits : 1u;
  const uint8_t byteOrder = std::endian::native == std::endian::big ? 1 : 0;
  bool failed = false;
  auto check = [&failed](auto&& exp) { failed = exp.isError() || failed; };
  check(tqcore::PSet<std::string>(header, "file type", "ENVI Standard"));
  check(tqcore::PSet<uint64_t>(header, "header offset", 0));
  check(tqcore::PSet<uint8_t>(header, "byte order", byteOrder));
  check(tqcore::PSet<uint8_t>(header, "data type", uint8_t(code)));
  check(tqcore::PSet<std::string>(header, "interleave", pInterleave));
  check(tqcore::PSet<uint64_t>(header, "lines", info.szHeightInPixel));
  check(tqcore::PSet<uint64_t>(header, "samples", info.szWidthInPixel));
  check(tqcore::PSet<uint64_t>(header, "bands", bands));
  for (const char* key : {"map info", "geo points"})
    if (own.contains(key)) check(tqcore::PSet<std::string>(header, key, tqcore::PGet<std::string>(own, key, std::string())));
  if (failed) return TQ_ERROR("Could not build header");

  std::vector<std::pair<std::string, uint32_t>> keys;
  header.keys(keys);
  std::string text = "ENVI";
  for (const auto& [key, typeId] : keys) {
    // Nested property sets have no header form.
    if (TypeId<tqcore::CProperties>() == typeId || ("ENVI" == key && !callerEnvi)) continue;
    std::string name = key;
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    text += "\n" + name + " = " + ValueText(header, key, typeId);
  }
  return text;
}

tqcore::CExpected<bool> propertyToHeaderFileSaver(const tqacc::CImage2D& image, const tqcore::CProperties& properties,
                                                  const char* pStrFN) {
  TQ_TRACE_SCOPE("tqioenviex::propertyToHeaderFileSaver");
  if (nullptr == pStrFN) return TQ_ERROR("NULL filename pointer");
  auto expText = TqENVI_HeaderText(image, properties);
  if (expText.isError()) return expText.error();
  auto expName = TqENVI_HeaderNameForWriting(Slashes(pStrFN));
  if (expName.isError()) return expName.error();
  const std::string temporary = TemporaryName(expName.get());
  auto expWrite = WriteText(expText.get(), temporary, ___ct);
  if (expWrite.isError()) {
    ::unlink(temporary.c_str());
    return expWrite.error();
  }
  return Publish(temporary, expName.get(), ___ct);
}

tqcore::CExpected<bool> image2dRasterFileSaver(const tqacc::CImage2D& image, const char* pStrFN) {
  TQ_TRACE_SCOPE("tqioenviex::image2dRasterFileSaver");
  if (nullptr == pStrFN) return TQ_ERROR("NULL filename pointer");
  auto expCheck = CheckRaster(image, ___ct);
  if (expCheck.isError()) return expCheck.error();
  const std::string target = Slashes(pStrFN);
  const std::string temporary = TemporaryName(target);
  auto expWrite = WriteRaster(image, temporary, ___ct);
  if (expWrite.isError()) {
    ::unlink(temporary.c_str());
    return expWrite.error();
  }
  return Publish(temporary, target, ___ct);
}

tqcore::CExpected<bool> TqENVI_SaveImage(const char* pStrFN, const tqacc::CImage2D& image,
                                         const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioenviex::TqENVI_SaveImage");
  if (nullptr == pStrFN) return TQ_ERROR("NULL filename pointer");
  // Everything that can be refused is refused before the file system is touched.
  auto expCheck = CheckRaster(image, ___ct);
  if (expCheck.isError()) return expCheck.error();
  auto expText = TqENVI_HeaderText(image, properties);
  if (expText.isError()) return expText.error();
  const std::string target = Slashes(pStrFN);
  auto expName = TqENVI_HeaderNameForWriting(target);
  if (expName.isError()) return expName.error();
  const std::string& headerName = expName.get();
  if (headerName == target) return TQ_ERROR("Raster and header would share one name");

  const std::string rasterTemporary = TemporaryName(target);
  auto expRaster = WriteRaster(image, rasterTemporary, ___ct);
  if (expRaster.isError()) {
    ::unlink(rasterTemporary.c_str());
    return expRaster.error();
  }
  const std::string headerTemporary = TemporaryName(headerName);
  auto expHeader = WriteText(expText.get(), headerTemporary, ___ct);
  if (expHeader.isError()) {
    ::unlink(rasterTemporary.c_str());
    ::unlink(headerTemporary.c_str());
    return expHeader.error();
  }
  // The old raster keeps a second name until the header is in place, so that a header that
  // cannot take its name leaves the old pair as it was.
  const std::string backup = TemporaryName(target);
  const bool backedUp = 0 == ::link(target.c_str(), backup.c_str());
  auto expMove = Publish(rasterTemporary, target, ___ct);
  if (expMove.isError()) {
    ::unlink(headerTemporary.c_str());
    if (backedUp) ::unlink(backup.c_str());
    return expMove.error();
  }
  auto expHeaderMove = Publish(headerTemporary, headerName, ___ct);
  if (expHeaderMove.isError()) {
    if (backedUp)
      (void)std::rename(backup.c_str(), target.c_str());
    else
      ::unlink(target.c_str());
    return expHeaderMove.error();
  }
  if (backedUp) ::unlink(backup.c_str());
  return true;
}

}  // namespace tqioenviex
