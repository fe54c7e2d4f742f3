#pragma once
// tqacc::CImage2DCreator: where new images come from, apart from loading files: in RAM, inside a
// caller's writable buffer, or as a new PPM, TGA or TGX file filled with one colour and then
// loaded (mapped read-write).
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_array.h"
#include "core_const_text.h"
#include "core_expected.h"

namespace tqcore {
class CBuffer;
class CCoreTrace;
}  // namespace tqcore

namespace tqacc {

class TQACC_API CImage2DCreator {
 public:
  CImage2DCreator& operator=(const CImage2DCreator&) { return *this; }
  CImage2DCreator& operator=(CImage2DCreator&&) { return *this; }

  // trace and line name the requesting code (the handler's petitioner).
  static tqcore::CExpected<CImage2D> CreateInRAM(const CImage2D::Info& info, const tqcore::CCoreTrace& trace, int line);
  // The caller keeps owning the memory and keeps it alive, unmoved, while the image lives.
  static tqcore::CExpected<CImage2D> CreateFromBuffer(const CImage2D::Info& info, tqcore::CBuffer& buffer);
  // A new file of the format of the name's extension ("ppm", "tga", "tgx"), then loaded.
  static tqcore::CExpected<CImage2D> Create(const char* fileName, const CImage2D::Info& info,
                                            const CGenericColor<unsigned char>& colour);
  static bool CanCreate(const char* fileName);
  // Writes "ppm", "tga", "tgx" into entries 0 to 2; returns 3.
  static uint64_t SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& formats);
};

}  // namespace tqacc
