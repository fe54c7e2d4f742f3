#pragma once
// What the TIFF plug-in's modules share: the directory description, the readers, the tag and
// GeoKey tables and the writer. libtiff and libgeotiff headers stay inside the plug-in.
#include <geotiffio.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "acc_image2d.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqcore {
class CProperties;
}

namespace tqiotiffex {

// One directory as the readers see it; zeroed before each directory.
struct STiffInfo {
  uint32_t bIsTiled;
  uint64_t szStripSize;
  uint64_t szScanlineSize;
  uint64_t szTileSize;
  uint32_t uWidth;
  uint32_t uHeight;
  uint32_t uTileWidth;
  uint32_t uTileLength;
  uint32_t uSamplesPerPixel;
  uint32_t uBitsPerSample;  // 8 when the file says 1 (see bIs1bit)
  uint32_t uPlanarConfig;
  uint32_t bIsRGB;
  uint32_t uSampleFormat;
  uint64_t uStripsPerImage;  // counts in 64 bits: a 32-bit product wraps on huge files
  uint32_t uRows;
  uint32_t uRowsPerStrip;
  uint64_t uTilesPerImage;
  uint32_t bIsCompressed;
  uint32_t bIsYCbCr;
  uint32_t bIs1bit;
  uint32_t bIsJpegRGB;  // JPEG-compressed YCbCr that libtiff converts to RGB while decoding
  // Set by a reader when libtiff could not deliver the pixels: the file is damaged and the
  // load fails, rather than going on with another directory.
  mutable uint32_t bReadFailed;
};

// Read modes of a directory. kREAD_RGBA: YCbCr that only libtiff's RGBA interface decodes.
enum ReadMode : int { kREAD_NONE = 0, kREAD_TILES = 1, kREAD_STRIPS = 2, kREAD_SCANLINES = 3, kREAD_RGBA = 4 };

// How libtiff hands one tag to TIFFGetField / takes it in TIFFSetField.
enum class TagForm : uint8_t {
  kNONE,     // unknown to the directory's field list, or reachable only through pointers
  kINTEGER,  // one integer of FormSize() bytes
  kFLOAT,    // one float (a double through varargs)
  kDOUBLE,   // one double
  kCOUNTED,  // a count and a pointer to the values
  kPAIR,     // two 16-bit values
  kTEXT,     // a pointer to a zero-terminated text
};
struct STagForm {
  TagForm form = TagForm::kNONE;
  int valueSize = 0;  // bytes of one value (integers, counted elements)
  int countSize = 0;  // bytes of the count of kCOUNTED (2 or 4)
  TIFFDataType dataType = TIFF_NOTYPE;
};
STagForm TqTIFF_TagForm(TIFF* tif, uint32_t tag);

// Loader (io_tiff_load, io_tiff_detect, io_tiff_by_*).
tqacc::CImage2D TqTIFF_Load(const char* pStrFN);
int TqTIFF_DetectInfo(TIFF* tif, STiffInfo& si);
tqacc::PixelType TqTIFF_DetectPixelType(TIFF* tif, const STiffInfo& si);
tqacc::CImage2D TqTIFF_ReadScanlines(TIFF* tif, const STiffInfo& si);
tqacc::CImage2D TqTIFF_ReadTiles(TIFF* tif, const STiffInfo& si);
tqacc::CImage2D TqTIFF_ReadStrips(TIFF* tif, const STiffInfo& si);
tqacc::CImage2D TqTIFF_ReadRGBA(TIFF* tif, const STiffInfo& si);
// The image a reader fills: the directory's pixel type and size, or NIL (after the console
// line) when the type is undetermined, a size is zero or the image cannot be created.
tqacc::CImage2D TqTIFF_CreateDirectoryImage(TIFF* tif, const STiffInfo& si, const char* activity,
                                            const tqcore::CCoreTrace& trace);
tqcore::CExpected<bool> COG_RawFileChecks(const std::string& fileName);
tqcore::CExpected<bool> COG_TiffBasedChecks(TIFF* tif, const STiffInfo& si);

// Tile converters (io_tiff_ycbcr).
tqcore::CExpected<tqacc::CImage2D> BufferMask1bit_ToGRAY8(const unsigned char* pSrc, uint64_t szInBytes, uint32_t width,
                                                          uint32_t height);
tqcore::CExpected<tqacc::CImage2D> BufferYCbCr12bit_ToRGB24(const unsigned char* pSrc, uint64_t szInBytes,
                                                            uint32_t width, uint32_t height);
// Expands rows of bits (most significant first, each row starting on a new byte) into bytes
// 255/0: exactly width values per row.
void Expand1bitRows(const unsigned char* pSrc, uint32_t width, uint32_t height, unsigned char* pDst);

// Tag table and attribute reader (io_tiff_detect).
using TagSetterHook = std::function<int(TIFF*, uint32_t, const std::string&, const tqcore::CProperties&)>;
uint64_t TqTIFF_SupportedFieldsCount();
uint32_t TqTIFF_TagForFieldAt(uint64_t szIndex);
std::string TqTIFF_NameForFieldAt(uint64_t szIndex);
uint64_t TqTIFF_DataTypeForFieldAt(uint64_t szIndex);
TagSetterHook TqTIFF_SetterHandlerForFieldAt(uint64_t szIndex);
void TqTIFF_ReadAttributes(TIFF* tif, GTIF* gtif, const STiffInfo& si, tqacc::CImage2D& image);

// GeoKey table (io_tiff_detect) and code maps (io_tiff_geotiff_support).
uint64_t TqGeoTIFF_GetFieldsCount();
std::string TqGeoTIFF_GetFieldNameAt(uint64_t szIndex);
uint32_t TqGeoTIFF_GetFieldTagAt(uint64_t szIndex);
uint64_t TqGeoTIFF_GetFieldTypeAt(uint64_t szIndex);
TagSetterHook TqGeoTIFF_SetterHandlerForFieldAt(uint64_t szIndex);
std::string GeoKeyFromNumberToString(const std::string& what, int value);
int GeoKeyFromStringToNumber(const std::string& what, const std::string& name);
// Entries of the code map of a key (0 for a key without one).
uint64_t GeoKeyCodeCount(const std::string& what);

// Writer (io_tiff_save).
tqcore::CExpected<bool> TqTIFF_Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& options);
uint16_t TqTIFF_GetPhotometric(const tqacc::CImage2D& image);
uint16_t TqTIFF_GetSampleFormat(const tqacc::CImage2D& image);

}  // namespace tqiotiffex
