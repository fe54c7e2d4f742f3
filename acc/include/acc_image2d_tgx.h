#pragma once
// TGX rasters, the system's own exchange format: a raster file that holds only the pixels in
// memory order (rows from the top, packed), and beside it "<raster>.info", a text of key=value
// lines that describes them (size=HxW, rank, signed, type, pixel-type, depth-in-bytes,
// sample-size-in-bits, multilayer.layout; a reader also takes data-offset, the length of a
// foreign header in front of the pixels). Rasters are created exclusively: an existing raster
// is never overwritten.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_handler_map.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

// The info file and a zero-filled raster for the description (the colour is not used).
TQACC_API tqcore::CExpected<bool> CImage2DCreateTGX(const char* fileName, const CImage2D::Info& info,
                                                    const CGenericColor<unsigned char>& colour);
// The image's pixels as a raster with its info file.
TQACC_API tqcore::CExpected<bool> CImage2DSaveTGX(const char* fileName, const CImage2D& image);

class TQACC_API CI2DHandlerTGX : public CImage2DHandlerMap {
 public:
  // properties receives the info file's "multilayer.layout" and its unknown keys.
  static CI2DHandlerTGX* Create(const char* fileName, const CImage2DOptions& options, tqcore::CProperties& properties);
  ~CI2DHandlerTGX() override;

  std::string type() const override;
  bool isSupported(const char* fileName) const override;
  // A TGX handler needs a property set: a bug report.
  CImage2DHandler* create(const char* fileName, const CImage2DOptions& options) override;

 protected:
  CI2DHandlerTGX(const char* fileName, const CImage2DOptions& options, tqcore::CProperties& properties);
  tqcore::CExpected<bool> infoFileLoad(const char* fileName, tqcore::CProperties& properties);

 private:
  uint64_t m_szWidth = 0;
  uint64_t m_szHeight = 0;
  uint64_t m_szRank = 0;
  uint64_t m_szDepthInBytes = 0;
  uint64_t m_szSampleSizeInBits = 0;
  uint64_t m_szDataOffset = 0;
  bool m_bFloat = false;
  PixelType m_pixelType = UNDEF;
};

}  // namespace tqacc
