#pragma once
// What the ENVI plug-in's modules share: the header reader and writer, the raster loader and
// saver. An ENVI raster is a bare file of pixel bytes with a text header beside it.
#include <cstdint>
#include <string>

#include "acc_image2d.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tqioenviex {

// How the pixels lie in the raster file beyond what the image description says.
struct SEnviRasterLayout {
  uint64_t szHeaderOffset = 0;  // "header offset": bytes before the first pixel
  uint32_t uByteOrder = 0;      // "byte order": 0 little-endian, 1 big-endian samples
};

// ---- header (io_envi_load, io_envi_save) ----

// The header's name for a raster path when reading: the last dot-separated piece replaced by
// "hdr", or by "HDR" when no ".hdr" file exists. Error "Wrong file name" without a dot.
tqcore::CExpected<std::string> TqENVI_HeaderNameForReading(const std::string& rasterPath);
// The header's name when writing: the path up to its last "." followed by ".hdr".
tqcore::CExpected<std::string> TqENVI_HeaderNameForWriting(const std::string& rasterPath);

// Parses header text with ENVI's grammar: "key = value" lines; a value that opens "{" goes on
// over the following lines up to the line that closes it and is kept as one value, braces
// included. Blank lines and "#" lines are skipped; a line without "=" is a key with an empty
// value. Every value is a string.
tqcore::CExpected<tqcore::CProperties> TqENVI_ParseHeaderText(const std::string& text);

// Reads the header of the raster at pStrFN: its keys, the image description and the upper-case
// interleave name ("BSQ", "BIL", "BIP").
tqcore::CExpected<tqcore::CProperties> TqENVI_LoadHeader(const char* pStrFN, tqacc::CImage2D::Info& info,
                                                         std::string& interleave);
// The same, also giving the raster's header offset and byte order (0 when absent).
tqcore::CExpected<tqcore::CProperties> TqENVI_LoadHeader(const char* pStrFN, tqacc::CImage2D::Info& info,
                                                         std::string& interleave, SEnviRasterLayout& layout);

// The header text written for an image: "ENVI" and one "key = value" line per key in byte
// order, from the image's loaded `ENVI` set, the caller's keys and the writer's own keys (in
// rising precedence), "map info" and "geo points" of the image's own properties last. Checks
// pixel type and layout; writes nothing.
tqcore::CExpected<std::string> TqENVI_HeaderText(const tqacc::CImage2D& image, const tqcore::CProperties& properties);
// Writes the header beside the raster path (replacing an existing one only when complete).
tqcore::CExpected<bool> propertyToHeaderFileSaver(const tqacc::CImage2D& image, const tqcore::CProperties& properties,
                                                  const char* pStrFN);

// ---- raster (io_envi_load, io_envi_save) ----

tqcore::CExpected<tqacc::CImage2D> TqENVI_LoadImage(const char* pStrFN);
// Fills the rows of an image already created with the header's description from the raster
// file, skipping layout.szHeaderOffset bytes and bringing samples into the machine's order.
tqcore::CExpected<bool> imageRasterFileLoader(tqacc::CImage2D& image, const char* pStrFN,
                                              const SEnviRasterLayout& layout = SEnviRasterLayout());

// Saves raster and header; both go to temporary names beside their targets and take the final
// names only when both are complete, so a failure leaves an existing pair untouched.
tqcore::CExpected<bool> TqENVI_SaveImage(const char* pStrFN, const tqacc::CImage2D& image,
                                         const tqcore::CProperties& properties);
// Writes the raster file alone (the image's rows packed one after another).
tqcore::CExpected<bool> image2dRasterFileSaver(const tqacc::CImage2D& image, const char* pStrFN);

// The ENVI data type code written for a pixel type, 0 for a type the writer does not manage.
uint32_t TqENVI_DataTypeFor(tqacc::PixelType type);

}  // namespace tqioenviex
