#pragma once
// tqacc::CImage2D: the raster that the system passes around by value. A small handle on a
// reference-counted image handler that owns the pixels (RAM, a caller's buffer or a mapped
// file); the handle adds its own view: a copy of the description, an optional window into the
// handler's image, tile placement, borders, a registry id and its property set in the handler.
// Copying a handle never copies pixels. Pixels are reached through the accessors of
// acc_image2d_reader.h, acc_image2d_writer.h and acc_image2d_pixel_accessors.h.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "acc_export.h"
#include "acc_pixel_types.h"
#include "core_buffer_heap.h"
#include "core_exchange_item.h"
#include "core_expected.h"
#include "core_progress_info.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CImage2DHandler;
class CImage2DReader;
class CImage2DWriter;
class CImage2DCreator;
class CImage2DLoader;

// What creators and loaders take. Only uOpenMode and szBlockSize are read by the image model;
// the other fields are carried for their users.
struct TQACC_API CImage2DOptions {
  CImage2DOptions();
  CImage2DOptions(const CImage2DOptions&) = default;
  CImage2DOptions(CImage2DOptions&&) = default;
  CImage2DOptions& operator=(const CImage2DOptions&) = default;
  CImage2DOptions& operator=(CImage2DOptions&&) = default;
  ~CImage2DOptions();

  uint32_t uOpenMode = 1;               // mapped files: 0 read-only, 1 read-write
  std::function<void()> fnCallback;     // not consulted by the image model
  uint64_t szBlockSize = 0;             // mapped files: 0 keeps the handler's default
  uint64_t szReserved = 0;
  tqcore::CHeapBuffer buffer;           // 256 bytes, not consulted by the image model
  std::string strBaseName;              // base name of the layer files of band stacks
};

// Sample orders of a multi-layer image: band interleaved by line, by pixel, band sequential, and
// custom (dimensions and order from the image's "multilayer.CUS.*" properties).
enum MultiLayerLayout : uint32_t { BIL = 1, BIP = 2, BSQ = 3, CUS = 4 };

class TQACC_API CImage2D : public tqcore::CExchangeItem {
 public:
  // The description of a raster, exchanged between libraries and processes byte for byte.
#pragma pack(push, 1)
  struct Info {
    uint32_t szWidthInPixel = 0;
    uint32_t szHeightInPixel = 0;
    PixelType type = UNDEF;
    uint64_t szDataOffset = 0;       // first pixel in the handler's storage (file header size)
    uint16_t uDepthInBytes = 0;      // all layers of one pixel
    uint16_t uDepthInBits = 0;       // 8 x uDepthInBytes
    uint16_t uReserved = 0;
    uint16_t uSampleSizeInBits = 0;  // one layer's sample
  };
#pragma pack(pop)

  enum MakeTileFlags : uint32_t { kNONE = 0, kOPTIMIZED = 1 };
  // How forLines runs the lines: on the calling thread in selection order, or as tasks on the
  // library's pool; any value other than kSEQUENTIAL runs as kMULTITHREAD.
  enum LineProcessingMode : uint32_t { kSEQUENTIAL = 0, kMULTITHREAD = 1 };
  using LineSelectFn = std::function<bool(std::vector<uint64_t>&)>;
  using LineFn = std::function<bool(CImage2D&, uint64_t)>;
  using LineProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;
  static constexpr uint32_t kINVALID_ID = 0;

  CImage2D();
  // A copy of the image registered under id in the image registry (CCSImage2DRegistry); NIL
  // when the registry does not hold the id.
  explicit CImage2D(const unsigned int& id);
  CImage2D(const CImage2D& other);
  CImage2D(CImage2D&& other) noexcept;
  CImage2D& operator=(const CImage2D& other);
  CImage2D& operator=(CImage2D&& other) noexcept;
  ~CImage2D() override;

  // A new image in RAM (the options are not consulted).
  static tqcore::CExpected<CImage2D> Create(const Info& info, const CImage2DOptions& options);
  static tqcore::CExpected<CImage2D> Load(const std::string& fileName, const CImage2DOptions& options);
  // Completes the depths of a description; a width or height of 0 or an unknown type is a bug.
  static Info ValidateImageInfo(const Info& info);

  const Info& info() const { return m_ii; }
  uint64_t widthInPixel() const { return m_ii.szWidthInPixel; }
  uint64_t heightInPixel() const { return m_ii.szHeightInPixel; }
  uint64_t depthInBytes() const { return m_ii.uDepthInBytes; }
  uint64_t sizeInBytes() const {
    return uint64_t(m_ii.uDepthInBytes) * uint64_t(m_ii.szHeightInPixel) * uint64_t(m_ii.szWidthInPixel);
  }
  uint64_t strideInPixels() const { return m_szStrideInPixels; }
  uint64_t strideInBytes() const { return m_szStrideInBytes; }
  bool isNIL() const { return nullptr == m_pImageHandler; }
  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }
  bool isSubImage() const { return m_bSubImage; }
  uint64_t subImageX() const { return m_szSubImageX; }
  uint64_t subImageY() const { return m_szSubImageY; }
  bool isTile() const { return m_bTile; }
  uint64_t tileX() const { return m_szTileX; }
  uint64_t tileY() const { return m_szTileY; }
  bool isOptimizedTile() const { return (m_uTileFlags & kOPTIMIZED) != 0; }
  uint64_t effectiveWidth() const { return isOptimizedTile() ? m_szManagedW : widthInPixel(); }
  uint64_t effectiveHeight() const { return isOptimizedTile() ? m_szManagedH : heightInPixel(); }
  uint64_t borderSizeL() const { return m_szBorderL; }
  uint64_t borderSizeR() const { return m_szBorderR; }
  uint64_t borderSizeT() const { return m_szBorderT; }
  uint64_t borderSizeB() const { return m_szBorderB; }
  void setBorderL(uint64_t size) { m_szBorderL = size; }
  void setBorderR(uint64_t size) { m_szBorderR = size; }
  void setBorderT(uint64_t size) { m_szBorderT = size; }
  void setBorderB(uint64_t size) { m_szBorderB = size; }
  // The handler's flag, shared by every handle on it; a NIL image is read-only.
  bool isReadOnly() const;
  void setReadOnly(bool readOnly);
  // (file, function, module, line) of the code that asked for the storage.
  std::tuple<std::string, std::string, std::string, int> petitioner() const;
  void normalizedSize(float& w, float& h) const;

  // This handle's property set (shared with its copies); a NIL image is a bug.
  tqcore::CProperties& properties();
  const tqcore::CProperties& properties() const;
  // A window of at most w x h pixels at (x, y), sharing the pixels, with its own property set.
  tqcore::CExpected<CImage2D> subImage(uint64_t x, uint64_t y, uint64_t w, uint64_t h) const;
  void makeTile(uint64_t x, uint64_t y, MakeTileFlags flags, uint64_t managedW, uint64_t managedH);
  // Replaces this handle's description; a 0 x 0 description restores the handler's.
  void forceInfo(const Info& info);
  // Layer `layer` of a LYNU08/LYNU16/LYNF32 image read in the given sample order, as a new RAM
  // image of the sample's type (GRAY8, GRAY16, REAL32, REAL64); on a colour image the channel
  // of the low 8 bits of `layer` (0 R, 1 G, 2 B, 3 alpha) as GRAY8 or REAL32. No property of
  // this image is carried over.
  tqcore::CExpected<CImage2D> multilayerExtract(MultiLayerLayout layout, uint64_t layer) const;

  // Calls fnLine(*this, line) for every line that fnSelect lists; the result is the number of
  // calls that returned true. In parallel mode at most szThreads line tasks (0: one per
  // hardware thread) are outstanding at once, and every task has finished when the call
  // returns. fnProgress, when set, is told the position reached (uProgressTotal: line count).
  tqcore::CExpected<uint64_t> forLines(const LineSelectFn& fnSelect, const LineFn& fnLine, LineProcessingMode mode,
                                       uint64_t szThreads, const LineProgressFn& fnProgress);
  // forLines over lines 0 .. heightInPixel() - 1.
  tqcore::CExpected<uint64_t> forEachLine(const LineFn& fnLine, LineProcessingMode mode, uint64_t szThreads,
                                          const LineProgressFn& fnProgress);
  // Packed copy of this view's pixels (no stride), row after row, into the buffer; its byte
  // count becomes the copy's size.
  tqcore::CExpected<bool> toBuffer(tqcore::CBuffer& buffer);

  std::string exchangeItemType() override;
  tqcore::CExpected<bool> load() override;
  tqcore::CExpected<bool> save() override;
  void setDrivingProperties(const tqcore::CProperties& properties) override;

 protected:
  explicit CImage2D(CImage2DHandler* pHandler);
  // Address of pixel (x, y) of this view (sub-image origin added), no window check.
  tqcore::CExpected<const unsigned char*> rpixel(uint64_t x, uint64_t y) const;
  tqcore::CExpected<unsigned char*> wpixel(uint64_t x, uint64_t y);

 private:
  friend class CImage2DHandler;
  friend class CImage2DReader;
  friend class CImage2DWriter;
  friend class CImage2DCreator;
  friend class CImage2DLoader;

  void dropReferences();
  void copyValues(const CImage2D& other);
  void clearValues();

  CImage2DHandler* m_pImageHandler = nullptr;
  uint64_t m_szSubImageX = 0;
  uint64_t m_szSubImageY = 0;
  bool m_bSubImage = false;
  uint64_t m_szSubImageW = 0;
  uint64_t m_szSubImageH = 0;
  uint64_t m_szStrideInPixels = 0;
  uint64_t m_szStrideInBytes = 0;
  uint32_t m_id = kINVALID_ID;
  bool m_bTile = false;
  uint32_t m_uTileFlags = kNONE;
  uint64_t m_szTileX = 0;
  uint64_t m_szTileY = 0;
  uint64_t m_szManagedW = 0;
  uint64_t m_szManagedH = 0;
  uint64_t m_szBorderR = 0;
  uint64_t m_szBorderL = 0;
  uint64_t m_szBorderT = 0;
  uint64_t m_szBorderB = 0;
  uint32_t m_idPro = 0;
  Info m_ii;
};

static_assert(sizeof(CImage2D::Info) == 25, "the description is exchanged byte for byte");

// The description of a multi-layer image of `layers` samples of `type` per pixel.
TQACC_API CImage2D::Info LYN(uint64_t width, uint64_t height, uint64_t layers, PixelType type);

}  // namespace tqacc
