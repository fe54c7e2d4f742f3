#pragma once
// tqacc::CImage2DUtility: whole-image operations (static only): clearing to a colour, cropping
// the region of a shape, raw copy between images of one pixel type, conversion into another
// pixel type, the all-zero test, temporary images in memory or in a TGX file, value transforms
// (magnitude, power, decibels, float and 16-bit samples), comparison within a tolerance, the
// HSI colour space, grey rendering into RGB24 and EPS output.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_array.h"
#include "core_buffer.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CShape;

class TQACC_API CImage2DUtility {
 public:
  CImage2DUtility& operator=(const CImage2DUtility&) = default;
  CImage2DUtility& operator=(CImage2DUtility&&) = default;

  // Fills the image with the painter's value of the colour; the layered types are left as
  // they are.
  static tqcore::CExpected<bool> Clear(CImage2D& image, const CGenericColor<unsigned char>& colour);
  // The colour record (4, 16 or 32 bytes by the pixel type's channel type) is read from the
  // buffer, which must hold the whole record.
  static tqcore::CExpected<bool> ClearEx(CImage2D& image, const tqcore::CBuffer& buffer);
  // The shape's region of the input, placed at the shape's bounding-box origin of the output
  // (created, cleared, when NIL: in RAM when path is empty, else as the file path).
  static tqcore::CExpected<bool> Crop(CImage2D& output, const CImage2D& input, const CShape& shape,
                                      uint64_t pointCapacity, const std::string& path);
  // Raw copy of the common top-left area; a NIL output is created like the input. An input
  // of another pixel type is refused.
  static tqcore::CExpected<bool> PixelCopy(CImage2D& output, const CImage2D& input);
  // A new RAM image of the given type (UNDEF: the input's) holding the input's pixels.
  static tqcore::CExpected<CImage2D> From(const CImage2D& input, PixelType type);
  // True when every pixel byte of every row is 0 (a NIL image included).
  static bool IsZero(const CImage2D& image);
  // A new image cleared to zero, in RAM or as a new file "<directory>/<name>_<16 hex>.tgx"
  // (path receives the file path, or the name for RAM images).
  static tqcore::CExpected<CImage2D> NewTempImage(const std::string& directory, const char* name,
                                                  const char* typeName, tqcore::CArray<uint64_t, 2> size,
                                                  bool inMemory, std::string& path);
  // Converts the input into the pixel type of the existing output (common top-left area).
  static tqcore::CExpected<bool> Pixel2Pixel(const CImage2D& input, CImage2D& output);

  // Value transforms: output first, input second; the output exists with the input's size and
  // the operation's output type (REAL32 for the F32 forms, REAL64 for the F64 forms).
  // Magnitude, the square root of the power.
  static tqcore::CExpected<bool> ImgToAbs32(CImage2D& output, const CImage2D& input);
  static tqcore::CExpected<bool> ImgToAbs64(CImage2D& output, const CImage2D& input);
  // Power: the squared value or modulus; colour pixels the squares of their weighted channels.
  static tqcore::CExpected<bool> ImgToPowerF32(CImage2D& output, const CImage2D& input);
  static tqcore::CExpected<bool> ImgToPowerF64(CImage2D& output, const CImage2D& input);
  // 10^(value / 10) of GRAY8, GRAY16, REAL32 and REAL64 inputs.
  static tqcore::CExpected<bool> DbImgToPowerF32(CImage2D& output, const CImage2D& input);
  // Real and colour inputs into REAL32 / GRAY16, complex inputs into CPXF32 / CPXU16.
  static tqcore::CExpected<bool> ImgTofloat32(CImage2D& output, const CImage2D& input);
  static tqcore::CExpected<bool> ImgTouint16(CImage2D& output, const CImage2D& input);
  // The 8-bit stretch of GRAY8, GRAY16, REAL32, REAL64, CPXF32 and CPXF64 sources into a GRAY8
  // destination (destination first), on the calling thread or tile by tile on the analysis
  // workers (acc_image2d_painter_easy_parallel.h).
  static tqcore::CExpected<bool> ImgTouint8(CImage2D& dst, const CImage2D& src);
  static tqcore::CExpected<bool> ImgTouint8Anal(CImage2D& dst, const CImage2D& src);

  // True when both images hold the same values within the tolerance; otherwise the error
  // "[imgCompare]: different pixels are ..." (verbose: one console line per differing pixel).
  static tqcore::CExpected<bool> ImgCompare(const CImage2D& a, const CImage2D& b, float tolerance, bool verbose);

  // 8-bit colour (RGB24, BGR24, RGBA, ABGR) into HSI, and HSI into RGB24 with an intensity
  // offset; a NIL output is created with the input's size.
  static tqcore::CExpected<bool> RGB2HSI(const CImage2D& input, CImage2D& output);
  static tqcore::CExpected<bool> HSI2RGB(const CImage2D& input, CImage2D& output, double intensityOffset);

  // Grey rendering: each pixel's intensity / scale mapped onto 0..255 (wrapping) in the three
  // bytes of the RGB24 output of the input's size; the number of rows written.
  static tqcore::CExpected<uint64_t> ToRGB24(CImage2D& output, const CImage2D& input, float scale);
  // Renders the input (scale: the float property "gain", 1 when absent) into a temporary RGB24
  // TGX image and saves that through the saver of the path's extension.
  static tqcore::CExpected<uint64_t> ToEPS(const std::string& path, const CImage2D& input,
                                           const tqcore::CProperties& properties);
};

}  // namespace tqacc
