#pragma once
// tqacc::CImage2DTiler: cuts one image into a regular grid of tiles placed both in image pixels
// and in scene coordinates centred on the grid, hands out tiles as images (views where a tile
// fits, padded copies that it caches otherwise), finds the tile under a scene point and reduces
// the whole image or one tile on a task of the library's pool.
//
// Used from one thread at a time. Tasks read the tiler's image and tile size: the tiler waits
// for its tasks before it replaces its image or goes away.
#include <cstdint>
#include <future>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"
#include "math_rect.h"
#include "math_vec_inlines.h"

namespace tqacc {

// One tile of the grid, copied member by member.
struct TQACC_API CI2DTile {
  uint64_t szIndex;                  // row x columns + column; kINVID when invalid
  uint64_t szRow;
  uint64_t szColumn;
  tqmath::Rect3D<float> rWorld;      // scene rectangle, z and depth 0
  tqmath::Rect2D<uint64_t> rPixels;  // source pixels, always the nominal tile size

  static constexpr uint64_t kINVID = 0xFFFFFFFFu;
};
static_assert(sizeof(CI2DTile) == 80, "tile records are exchanged as they are");

enum ScalingMethod : uint32_t { kSCALING_FAST = 1, kSCALING_LINEAR = 2, kSCALING_GAMMA2 = 3 };

class TQACC_API CImage2DTiler {
 public:
  static constexpr uint64_t kTILE_MAX = 262144;

  CImage2DTiler();
  explicit CImage2DTiler(const CImage2D& image);
  ~CImage2DTiler();
  CImage2DTiler(const CImage2DTiler&) = delete;
  CImage2DTiler& operator=(const CImage2DTiler&) = delete;

  // New image, empty cache, every record of the grid invalid; the counters stay until the next
  // division.
  void setImage(const CImage2D& image);
  void setBorderSize(uint64_t border) { m_szBorderSize = border; }
  tqcore::CExpected<bool> divideInTiles(uint64_t w, uint64_t h);

  // The tile at (row, column) with its borders: a view where it fits, else a padded copy in RAM
  // (outside opaque black) that is cached until the next setImage.
  tqcore::CExpected<CImage2D> tileAt(uint64_t row, uint64_t column);
  tqcore::CExpected<CImage2D> tileAtPoint(const tqmath::Vec<float, 2>& point);
  // (column, row) of the first tile whose scene rectangle holds the point; (0, 0) when none.
  tqmath::Vec<uint64_t, 2> tilePointFromPoint(const tqmath::Vec<float, 2>& point) const;
  const CI2DTile& tileInfoAt(uint64_t row, uint64_t column);
  const CI2DTile& tileInfoAtIndex(uint64_t index);

  // The whole image reduced by an integer factor near 1 / scale; NIL when that cannot be done.
  // A scale of 0 or less, or NaN, gives a NIL image.
  std::future<CImage2D> asyncScaled(double scale, ScalingMethod method);
  // One tile reduced to floor(scale x tile size). A scale outside (0, 1] or a tile that cannot
  // be had gives a future without state and starts nothing.
  std::future<CImage2D> asyncScaledTileAt(uint64_t row, uint64_t column, double scale, ScalingMethod method);
  std::future<CImage2D> asyncScaledTileAt(const tqmath::Vec<float, 2>& point, double scale, ScalingMethod method);

  const CImage2D& image() const { return m_image; }
  uint64_t imageWidth() const { return m_image.widthInPixel(); }
  uint64_t imageHeight() const { return m_image.heightInPixel(); }
  uint64_t tileWidth() const { return m_szTileWidth; }
  uint64_t tileHeight() const { return m_szTileHeight; }
  uint64_t rowCount() const { return m_szRows; }
  uint64_t columnCount() const { return m_szColumns; }
  uint64_t tileCount() const { return m_szNumTiles; }
  uint64_t borderSize() const { return m_szBorderSize; }
  uint64_t adjustedWidth() const { return m_szTileWidth * m_szColumns; }
  uint64_t adjustedHeight() const { return m_szTileHeight * m_szRows; }

  // Returns when every reduction task that this tiler started has finished.
  void waitForTasks();

 private:
  struct Impl;
  void invalidate();

  Impl* m_pImpl = nullptr;
  CImage2D m_image;
  uint64_t m_szNumTiles = 0;
  uint64_t m_szRows = 0;
  uint64_t m_szColumns = 0;
  uint64_t m_szTileWidth = 0;
  uint64_t m_szTileHeight = 0;
  uint64_t m_szBorderSize = 0;
};

}  // namespace tqacc
