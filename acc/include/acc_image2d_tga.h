#pragma once
// Uncompressed TGA files: an 18-byte header and the pixels. Written files have a top-left
// origin and the pixel bytes in the image's memory order; the reader maps true-colour (type 2)
// and grey (type 3) files with a top-left origin in place: 16 bits RGB16, 24 bits BGR24,
// 32 bits RGBA, 64 bits CPXF32, grey 8 and 16 bits GRAY8 and GRAY16.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_handler_map.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqacc {

#pragma pack(push, 1)
struct TQACC_API CTGAHeader {
  CTGAHeader& operator=(const CTGAHeader&) = default;
  CTGAHeader& operator=(CTGAHeader&&) = default;

  uint8_t uIdLength = 0;
  uint8_t uColorMapType = 0;
  uint8_t uImageType = 0;
  uint16_t uColorMapFirstEntry = 0;
  uint16_t uColorMapLength = 0;
  uint8_t uColorMapEntrySize = 0;
  uint16_t uXOrigin = 0;
  uint16_t uYOrigin = 0;
  uint16_t uWidth = 0;
  uint16_t uHeight = 0;
  uint8_t uPixelDepth = 0;
  uint8_t uImageDescriptor = 0;
};
#pragma pack(pop)
static_assert(sizeof(CTGAHeader) == 18, "the header is the file's first 18 bytes");

TQACC_API uint64_t TGADataOffset(const CTGAHeader* header);
TQACC_API unsigned char TGAImageType(const CTGAHeader* header);
TQACC_API unsigned char TGAAlphaDepth(const CTGAHeader* header);
TQACC_API unsigned char TGAADirection(const CTGAHeader* header);

// A new file of the description's depth (4, or 8 filled with zeros) filled with the colour.
TQACC_API tqcore::CExpected<bool> CImage2DCreateTGA(const char* fileName, const CImage2D::Info& info,
                                                    const CGenericColor<unsigned char>& colour);
// Writes an image of 4-byte pixels.
TQACC_API tqcore::CExpected<bool> CImage2DSaveTGA(const char* fileName, const CImage2D& image);

class TQACC_API CI2DHandlerTGA : public CImage2DHandlerMap {
 public:
  static CI2DHandlerTGA* Create(const char* fileName, const CImage2DOptions& options);
  ~CI2DHandlerTGA() override;

  std::string type() const override;
  bool isSupported(const char* fileName) const override;
  CImage2DHandler* create(const char* fileName, const CImage2DOptions& options) override;

 protected:
  CI2DHandlerTGA(const char* fileName, const CImage2DOptions& options);
};

}  // namespace tqacc
