// Tile converters (1-bit masks to GRAY8, YCbCr 4:2:0 to RGB24) and the reader of YCbCr
// directories that only libtiff's RGBA interface decodes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_ycbcr");

namespace tqiotiffex {
namespace {

// A converter's output image in memory and the address of its first pixel (its rows lie one
// after another).
tqcore::CExpected<tqacc::CImage2D> NewImage(uint32_t width, uint32_t height, tqacc::PixelType type,
                                            const tqcore::CCoreTrace& ___ct, unsigned char*& pDst) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = width;
  info.szHeightInPixel = height;
  info.type = type;
  if (0 == width || 0 == height) return TQ_ERROR("Invalid image size");
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (exp.isError()) return exp.error();
  tqacc::CImage2D image = exp.get();
  tqacc::CImage2DWriter writer(image);
  pDst = writer.unsafeScanlineAt(0, 0);
  if (nullptr == pDst) return TQ_ERROR("Pointer to output image raster is NULL");
  return image;
}

uint64_t RowBytes1bit(uint32_t width) { return (uint64_t(width) + 7) / 8; }

void ycbcr12bit_to_rgb(const unsigned char* pSrc, uint64_t szInBytes, unsigned char* pDst, uint32_t width,
                       uint32_t /*height*/) {
  const uint64_t groups = szInBytes / 6;
  const uint64_t perRowPair = width / 2;
  uint64_t x = 0, y = 0, done = 0;
  auto clampByte = [](float v) -> unsigned char {
    if (v < 0.0f) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    return static_cast<unsigned char>(v);
  };
  for (uint64_t g = 0; g < groups; ++g) {
    const unsigned char* b = pSrc + g * 6;
    const float ya = float(((b[0] + 256 * b[1]) >> 4) - 16) * 0.0625f;
    const float yb = float(((b[2] + 256 * b[3]) >> 4) - 16) * 0.0625f;
    const float v = float(b[4]) - 128.0f;
    const float u = float(b[5]) - 128.0f;
    const float yy[2] = {ya, yb};
    for (int p = 0; p < 2; ++p) {
      const unsigned char rgb[3] = {clampByte(yy[p] + 1.77f * u), clampByte(yy[p] - 0.34414f * u - 0.714f * v),
                                    clampByte(yy[p] + 1.403f * v)};
      for (uint64_t r = 0; r < 2; ++r) std::memcpy(pDst + ((y + r) * width + x + p) * 3, rgb, 3);
    }
    x += 2;
    if (++done == perRowPair) {
      done = 0;
      x = 0;
      y += 2;
    }
  }
}

}  // namespace

void Expand1bitRows(const unsigned char* pSrc, uint32_t width, uint32_t height, unsigned char* pDst) {
  const uint64_t stride = RowBytes1bit(width);
  for (uint64_t y = 0; y < height; ++y) {
    const unsigned char* pRow = pSrc + y * stride;
    unsigned char* pOut = pDst + y * uint64_t(width);
    for (uint64_t x = 0; x < width; ++x) pOut[x] = (pRow[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
  }
}

tqcore::CExpected<tqacc::CImage2D> BufferMask1bit_ToGRAY8(const unsigned char* pSrc, uint64_t szInBytes, uint32_t width,
                                                          uint32_t height) {
  TQ_TRACE_SCOPE("tqiotiffex::BufferMask1bit_ToGRAY8");
  unsigned char* pDst = nullptr;
  auto expImage = NewImage(width, height, tqacc::GRAY8, ___ct, pDst);
  if (expImage.isError()) return expImage.error();
  tqacc::CImage2D image = expImage.get();
  // Every row starts on a new byte: a row takes ceil(width / 8) bytes.
  if (nullptr == pSrc || szInBytes < RowBytes1bit(width) * height) {
    TQ_BUG("szInBytes < (((width + 7) / 8) * height)", "Size mismatch");
    return TQ_ERROR("Size mismatch");
  }
  Expand1bitRows(pSrc, width, height, pDst);
  return image;
}

tqcore::CExpected<tqacc::CImage2D> BufferYCbCr12bit_ToRGB24(const unsigned char* pSrc, uint64_t szInBytes,
                                                            uint32_t width, uint32_t height) {
  TQ_TRACE_SCOPE("tqiotiffex::BufferYCbCr12bit_ToRGB24");
  unsigned char* pDst = nullptr;
  auto expImage = NewImage(width, height, tqacc::RGB24, ___ct, pDst);
  if (expImage.isError()) return expImage.error();
  tqacc::CImage2D image = expImage.get();
  if (0 != szInBytes % 3) return TQ_ERROR("Buffer size is not a multple of 3");
  if (szInBytes / 6 > uint64_t(width / 2) * uint64_t(height / 2)) return TQ_ERROR("x, y out of range");
  // Pixels no group reaches are black, never what the memory held before.
  std::memset(pDst, 0, uint64_t(width) * height * 3);
  if (nullptr != pSrc) ycbcr12bit_to_rgb(pSrc, szInBytes, pDst, width, height);
  return image;
}

tqacc::CImage2D TqTIFF_ReadRGBA(TIFF* tif, const STiffInfo& si) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_ReadRGBA");
  tqacc::CImage2D image = TqTIFF_CreateDirectoryImage(tif, si, "RGBA", ___ct);
  if (image.isNIL()) return image;
  if (tqacc::RGB24 != image.info().type) {
    tqcore::CConsole::GetInstance().pout("[%s %s] E=%s\n", "IO TIFF", "RGBA", "Unsupported YCbCr layout");
    return tqacc::CImage2D();
  }
  const uint64_t pixels = uint64_t(si.uWidth) * si.uHeight;
  std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[pixels]);
  if (!raster) {
    tqcore::CConsole::GetInstance().pout("[%s %s] E=%s\n", "IO TIFF", "RGBA", "Could not allocate raster");
    return tqacc::CImage2D();
  }
  if (0 == TIFFReadRGBAImageOriented(tif, si.uWidth, si.uHeight, raster.get(), ORIENTATION_TOPLEFT, 0)) {
    tqcore::CConsole::GetInstance().pout("[%s %s] READ-RGBA ERROR !\n", "IO TIFF", "RGBA");
    si.bReadFailed = 1;
    return tqacc::CImage2D();
  }
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < si.uHeight; ++y) {
    unsigned char* pRow = writer.unsafeScanlineAt(0, y);
    if (nullptr == pRow) return tqacc::CImage2D();
    const uint32_t* pIn = raster.get() + uint64_t(y) * si.uWidth;
    for (uint32_t x = 0; x < si.uWidth; ++x) {
      pRow[3 * x] = static_cast<unsigned char>(TIFFGetR(pIn[x]));
      pRow[3 * x + 1] = static_cast<unsigned char>(TIFFGetG(pIn[x]));
      pRow[3 * x + 2] = static_cast<unsigned char>(TIFFGetB(pIn[x]));
    }
  }
  return image;
}

}  // namespace tqiotiffex
