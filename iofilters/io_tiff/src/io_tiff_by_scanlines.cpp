// Scanline reader: strip-organised directories, contiguous or with separate sample planes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "acc_image2d_writer.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_by_scanlines");

namespace tqiotiffex {
namespace {

tqacc::CImage2D ReadFailed(const STiffInfo& si, uint32_t row, uint32_t sample) {
  si.bReadFailed = 1;
  tqcore::CConsole::GetInstance().pout("[%s %s] READ-SCANLINE ERROR (row=%u, sample=%u) !\n", "IO TIFF", "SCANLINES",
                                       row, sample);
  return tqacc::CImage2D();
}

}  // namespace

tqacc::CImage2D TqTIFF_ReadScanlines(TIFF* tif, const STiffInfo& si) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_ReadScanlines");
  tqacc::CImage2D image = TqTIFF_CreateDirectoryImage(tif, si, "SCANLINES", ___ct);
  if (image.isNIL()) return image;
  tqacc::CImage2DWriter writer(image);
  const uint64_t depth = image.info().uDepthInBytes;
  const uint64_t rowBytes = uint64_t(si.uWidth) * depth;
  const uint64_t sampleBytes = si.uBitsPerSample / 8;
  const bool separate = 2 == si.uPlanarConfig;
  // Values one file row holds: the samples of a pixel row, or one plane's samples.
  const uint64_t rowValues = uint64_t(si.uWidth) * (separate ? 1 : si.uSamplesPerPixel);
  // libtiff writes a whole scanline: the line buffer holds it and the row it expands to.
  const uint64_t lineBytes = std::max<uint64_t>(si.szScanlineSize, rowValues * sampleBytes);
  std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[lineBytes]);
  std::unique_ptr<unsigned char[]> bits(si.bIs1bit ? new (std::nothrow) unsigned char[lineBytes] : nullptr);
  if (!line || (si.bIs1bit && !bits)) return tqacc::CImage2D();
  // The bytes of one file row, as 8-bit values when the file holds bits.
  auto readRow = [&](uint32_t y, uint16_t s) -> const unsigned char* {
    unsigned char* pTarget = si.bIs1bit ? bits.get() : line.get();
    if (TIFFReadScanline(tif, pTarget, y, s) < 0) return nullptr;
    if (si.bIs1bit) Expand1bitRows(bits.get(), uint32_t(rowValues), 1, line.get());
    return line.get();
  };
  if (separate) {
    for (uint32_t s = 0; s < si.uSamplesPerPixel; ++s) {
      for (uint32_t y = 0; y < si.uHeight; ++y) {
        unsigned char* pRow = writer.unsafeScanlineAt(0, y);
        if (nullptr == pRow) return tqacc::CImage2D();
        const unsigned char* pLine = readRow(y, uint16_t(s));
        if (nullptr == pLine) return ReadFailed(si, y, s);
        for (uint64_t x = 0; x < si.uWidth; ++x)
          std::memcpy(pRow + x * depth + s * sampleBytes, pLine + x * sampleBytes, sampleBytes);
      }
    }
    return image;
  }
  for (uint32_t y = 0; y < si.uHeight; ++y) {
    unsigned char* pRow = writer.unsafeScanlineAt(0, y);
    if (nullptr == pRow) return tqacc::CImage2D();
    if (!si.bIs1bit && si.szScanlineSize == rowBytes) {
      if (TIFFReadScanline(tif, pRow, y, 0) < 0) return ReadFailed(si, y, 0);
      continue;
    }
    const unsigned char* pLine = readRow(y, 0);
    if (nullptr == pLine) return ReadFailed(si, y, 0);
    std::memcpy(pRow, pLine, std::min(rowBytes, rowValues * sampleBytes));
  }
  return image;
}

}  // namespace tqiotiffex
