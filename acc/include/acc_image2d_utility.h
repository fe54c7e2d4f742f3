#pragma once
// tqacc::CImage2DUtility: whole-image operations (static only): clearing to a colour, cropping
// the region of a shape, raw copy between images of one pixel type, conversion into another
// pixel type, the all-zero test and temporary images in memory or in a TGX file.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_array.h"
#include "core_buffer.h"
#include "core_expected.h"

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
};

}  // namespace tqacc
