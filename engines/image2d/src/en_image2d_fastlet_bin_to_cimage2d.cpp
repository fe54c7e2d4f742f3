// Headerless binary rasters: the pixels of an image, row after row, each in its in-memory
// little-endian form. Width, height and pixel type travel in the image, never in the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_expected.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_bin_to_cimage2d");

namespace tq_en_image2d {

namespace {

// Bytes of one pixel and of one of its samples (a complex pixel has two samples).
struct SBinaryLayout {
  uint64_t pixel = 0;
  uint64_t sample = 0;
};

// The six types a raster file can hold; 0 bytes for every other type.
SBinaryLayout LayoutOf(tqacc::PixelType type) {
  switch (type) {
    case tqacc::GRAY8: return {1, 1};
    case tqacc::GRAY16: return {2, 2};
    case tqacc::REAL32: return {4, 4};
    case tqacc::CPXF32: return {8, 4};
    case tqacc::CPXF64: return {16, 8};
    case tqacc::REAL64: return {8, 8};
    default: return {};
  }
}

std::string PortablePath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if ('\\' == c) c = '/';
  return out;
}

bool LargerThan(const std::string& path, uint64_t size) {
  struct stat st {};
  return 0 == ::stat(path.c_str(), &st) && S_ISREG(st.st_mode) && uint64_t(st.st_size) > size;
}

// Rows are copied whole; a row that the file does not fill keeps the whole samples it has and
// ends the read.
tqcore::CExpected<bool> CopyRows(const tqcore::CBuffer& staging, tqacc::CImage2D& image, const SBinaryLayout& layout,
                                 const tqcore::CCoreTrace& ___ct) {
  tqcore::CBufferReader reader(staging);
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = image.widthInPixel() * layout.pixel;
  const uint64_t content = reader.countInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    tqcore::CExpected<unsigned char*> row = writer.scanlineAt(0, y);
    if (row.isError()) return row.error();
    const uint64_t offset = y * rowBytes;
    const uint64_t available = content > offset ? (content - offset) / layout.sample * layout.sample : 0;
    const uint64_t want = available < rowBytes ? available : rowBytes;
    if (want > 0) {
      tqcore::CExpected<uint64_t> copied = reader.readBytesAt(offset, row.get(), want);
      if (copied.isError()) return copied.error();
    }
    if (want < rowBytes) return TQ_ERROR("Request outside content size");
  }
  return true;
}

tqcore::CExpected<bool> BinToImage2D(const std::string& path, tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tq_en_image2d::BinToImage2D");
  const SBinaryLayout layout = LayoutOf(image.info().type);
  if (0 == layout.pixel) return TQ_ERROR("Pixel type not supported.");
  if (image.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  const uint64_t size = image.widthInPixel() * image.heightInPixel() * layout.pixel;
  tqcore::CHeapBuffer staging = tqcore::CHeapBuffer::Create(size, 0, ___ct, __LINE__);
  const std::string file = PortablePath(path);
  tqcore::CExpected<bool> loaded = tqcore::CBuffer::Load(file.c_str(), staging, 0, 0);
  if (loaded.isError()) {
    const tqcore::CError error = loaded.error();
    if (!staging.isNIL() && LargerThan(file, size)) return TQ_ERROR("File is larger than the image");
    return error;
  }
  return CopyRows(staging, image, layout, ___ct);
}

// Writes the staged bytes to a fresh file beside the target and renames it over the target, so
// that an existing file is replaced whole or not at all.
tqcore::CExpected<bool> SaveReplacing(const std::string& path, const tqcore::CBuffer& staging,
                                      const tqcore::CCoreTrace& ___ct) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string folder =
      (std::string::npos == slash) ? std::string(".") : path.substr(0, 0 == slash ? 1 : slash);
  std::string temporary = folder + "/.tq_raster_XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return TQ_ERROR("Could not open file for writing");
  (void)::fchmod(fd, 0644);
  ::close(fd);
  tqcore::CExpected<bool> saved = tqcore::CBuffer::Save(temporary.c_str(), staging, 0, 0);
  if (saved.isError()) {
    ::unlink(temporary.c_str());
    return saved.error();
  }
  if (0 != ::rename(temporary.c_str(), path.c_str())) {
    ::unlink(temporary.c_str());
    return TQ_ERROR("Could not open file for writing");
  }
  return true;
}

tqcore::CExpected<bool> Image2DToBin(const tqacc::CImage2D& image, const std::string& path) {
  TQ_TRACE_SCOPE("tq_en_image2d::Image2DToBin");
  const SBinaryLayout layout = LayoutOf(image.info().type);
  if (0 == layout.pixel) return TQ_ERROR("Pixel type not supported.");
  const uint64_t rowBytes = image.widthInPixel() * layout.pixel;
  tqcore::CHeapBuffer staging = tqcore::CHeapBuffer::Create(rowBytes * image.heightInPixel(), 0, ___ct, __LINE__);
  tqcore::CUnsafeBufferWriter writer(staging);
  tqacc::CImage2DReader reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    tqcore::CExpected<const unsigned char*> row = reader.scanlineAt(0, y);
    if (row.isError()) return row.error();
    tqcore::CExpected<uint64_t> written = writer.writeBytesAt(y * rowBytes, row.get(), rowBytes);
    if (written.isError()) return written.error();
  }
  return SaveReplacing(PortablePath(path), staging, ___ct);
}

// The registered bodies: each works on its own copy of the path.
tqcore::CExpected<bool> FromBinaryFile(const std::string& path, tqacc::CImage2D& image) {
  const std::string copy = path;
  return BinToImage2D(copy, image);
}

tqcore::CExpected<bool> ToBinaryFile(const tqacc::CImage2D& image, const std::string& path) {
  const std::string copy = path;
  return Image2DToBin(image, copy);
}

}  // namespace

TQ_EN_IMAGE2D_ROW(bin_to_cimage2d, Row("IMAGE2D::FROM_BINARY_FILE", &FromBinaryFile))
TQ_EN_IMAGE2D_ROW(cimage2d_to_bin, Row("IMAGE2D::TO_BINARY_FILE", &ToBinaryFile))

}  // namespace tq_en_image2d
