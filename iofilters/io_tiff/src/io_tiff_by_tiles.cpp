// Tile reader: tiled directories, contiguous or with separate sample planes, 1-bit tiles
// expanded; edge tiles clipped to the image.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "acc_image2d_writer.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_by_tiles");

namespace tqiotiffex {

tqacc::CImage2D TqTIFF_ReadTiles(TIFF* tif, const STiffInfo& si) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_ReadTiles");
  auto& console = tqcore::CConsole::GetInstance();
  tqacc::CImage2D image = TqTIFF_CreateDirectoryImage(tif, si, "TILES", ___ct);
  if (image.isNIL()) return image;
  if (0 == si.uTileWidth || 0 == si.uTileLength || 0 == si.szTileSize) {
    console.pout("[%s %s] E=%s\n", "IO TIFF", "TILES", "Invalid tile size");
    return tqacc::CImage2D();
  }
  std::unique_ptr<unsigned char[]> bufferTile(new (std::nothrow) unsigned char[si.szTileSize]);
  if (!bufferTile) {
    ___ct.logE(nullptr, "C=%s R=%s", "bufferTile.isNIL()", "{}");
    return tqacc::CImage2D();
  }
  tqacc::CImage2DWriter writer(image);
  const tqacc::PixelType type = image.info().type;
  const uint64_t depth = image.info().uDepthInBytes;
  const bool separate = 2 == si.uPlanarConfig;
  const uint32_t planes = separate ? si.uSamplesPerPixel : 1;
  const uint64_t sampleBytes = si.uBitsPerSample / 8;
  // Bytes of one tile pixel as the tile holds it (one sample per plane when separate).
  const uint64_t tilePixelBytes = separate ? sampleBytes : depth;
  const uint64_t expected = uint64_t(si.uTileLength) * tilePixelBytes * si.uTileWidth;
  for (uint32_t y = 0; y < si.uHeight; y += si.uTileLength) {
    for (uint32_t x = 0; x < si.uWidth; x += si.uTileWidth) {
      for (uint32_t s = 0; s < planes; ++s) {
        tmsize_t n = TIFFReadTile(tif, bufferTile.get(), x, y, 0, uint16_t(s));
        if (n < 0) {
          console.pout("[%s %s] READ-TILE ERROR !\n", "IO TIFF", "TILES");
          si.bReadFailed = 1;
          return tqacc::CImage2D();
        }
        const unsigned char* pSource = bufferTile.get();
        tqacc::CImage2D converted;
        if (si.bIs1bit) {
          auto expConv = 1 == si.uSamplesPerPixel
                             ? BufferMask1bit_ToGRAY8(bufferTile.get(), uint64_t(n), si.uTileWidth, si.uTileLength)
                             : tqcore::CExpected<tqacc::CImage2D>(TQ_ERROR("Several 1-bit samples per pixel"));
          if (expConv.isError()) {
            console.pout("Could not convert from 1bit MASK to GRAY8: %s\n", expConv.error().messageOnly());
            si.bReadFailed = 1;
            return tqacc::CImage2D();
          }
          converted = expConv.get();
          if (converted.info().type != type) {
            TQ_BUG("converted.info().type != type", "Image types mismatch detected");
            return tqacc::CImage2D();
          }
          tqacc::CImage2DWriter convWriter(converted);
          pSource = convWriter.unsafeScanlineAt(0, 0);
          n = tmsize_t(converted.sizeInBytes());
          if (nullptr == pSource) {
            TQ_BUG("nullptr == pSource", "Invalid pointer after 1bit MASK conversion");
            return tqacc::CImage2D();
          }
        }
        if (uint64_t(n) != expected) {
          console.pout("[%s %s]: Tiles size different than expected size (pt=%s)\n", "IO TIFF", "TILES",
                       tqacc::PixelTypeToString(type));
          si.bReadFailed = 1;
          return tqacc::CImage2D();
        }
        const uint64_t columns = std::min<uint64_t>(si.uTileWidth, uint64_t(si.uWidth) - x);
        const uint64_t tileRowBytes = uint64_t(si.uTileWidth) * tilePixelBytes;
        for (uint64_t i = 0; i < si.uTileLength && y + i < si.uHeight; ++i) {
          unsigned char* pDst = writer.unsafeScanlineAt(x, y + i);
          if (nullptr == pDst) return tqacc::CImage2D();
          const unsigned char* pRow = pSource + i * tileRowBytes;
          if (!separate) {
            std::memcpy(pDst, pRow, columns * depth);
            continue;
          }
          for (uint64_t c = 0; c < columns; ++c)
            std::memcpy(pDst + c * depth + s * sampleBytes, pRow + c * sampleBytes, sampleBytes);
        }
      }
    }
  }
  return image;
}

}  // namespace tqiotiffex
