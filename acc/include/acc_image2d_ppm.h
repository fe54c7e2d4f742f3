#pragma once
// PPM files: the raw colour pixmap "P6" (3 bytes a pixel) and the system's own "TQ32" (4 bytes)
// and "TQ64" (8 bytes) variants, each with a three-line header (magic word, "width height",
// maximum sample value) and packed rows from the top. The reader maps the pixels in place:
// "P6" as RGB24, "TQ32" as RGBA, "TQ64" as CPXF32; other magic words or a maximum above 255
// give no image.
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_handler_map.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqacc {

// A new file of the description's depth (3, 4 or 8) filled with the colour (depth 8: zeros).
TQACC_API tqcore::CExpected<bool> CImage2DCreatePPM(const char* fileName, const CImage2D::Info& info,
                                                    const CGenericColor<unsigned char>& colour);
// Not implemented: always "Not implemented yet.".
TQACC_API tqcore::CExpected<bool> CImage2DSavePPM(const char* fileName, const CImage2D& image);

class TQACC_API CI2DHandlerPPM : public CImage2DHandlerMap {
 public:
  // A handler on the file (null when memory is short); it is active only when the file is a
  // PPM file of this system whose pixels all lie inside it.
  static CI2DHandlerPPM* Create(const char* fileName, const CImage2DOptions& options);
  ~CI2DHandlerPPM() override;

  std::string type() const override;
  bool isSupported(const char* fileName) const override;
  CImage2DHandler* create(const char* fileName, const CImage2DOptions& options) override;

 protected:
  CI2DHandlerPPM(const char* fileName, const CImage2DOptions& options);
};

}  // namespace tqacc
