#pragma once
// tqacc::CShape: a region of interest over an image. A value type (copies are deep) with an
// outline in two forms (float view coordinates and unsigned pixel coordinates), id and name,
// four interaction flags, a change flag, the side of the square that stands in for a
// single-point outline, and typed attributes ("is_roi", "gcp_id", ...).
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_aabbf64.h"
#include "math_rect.h"
#include "math_vec_inlines.h"

namespace tqacc {

class CLayerModel;

// One span of one row: columns szFirstColumn to szLastColumn (both included) of row szRow. In a
// buffer: the three values in this order, little-endian, 24 bytes.
struct SLine {
  uint64_t szRow;
  uint64_t szFirstColumn;
  uint64_t szLastColumn;
};
static_assert(sizeof(SLine) == 24);
// Orders spans by row alone.
TQACC_API bool operator<(const SLine& a, const SLine& b);

// The packed records from which fromGeoData builds a pixel outline: 25 bytes for a point
// (header, x and y as floats at byte 9, the box side as a float at byte 17), 202 bytes for a
// polygon (header, a vertex count byte at 9, up to 24 float pairs from byte 10). Little-endian.
struct geo_base_t {
  uint8_t header[9];
};

class CImage2D;

class TQACC_API CShape {
 public:
  using GeometryF = std::vector<tqmath::Vec<float, 3>>;
  using GeometryImage2D = std::vector<tqmath::Vec<uint64_t, 2>>;
  static constexpr uint64_t kINVALID_ID = 0;

  CShape();
  CShape(const CShape& other);
  CShape(CShape&& other) noexcept;
  CShape& operator=(const CShape& other);
  CShape& operator=(CShape&& other) noexcept;
  ~CShape();

  uint64_t id() const;
  std::string name() const;

  bool isSelectable() const;
  bool isVisible() const;
  bool isEnabled() const;
  bool isSelected() const;
  // Each stores the value and sets the change flag, even when the value does not change.
  void setSelectable(bool value);
  void setVisible(bool value);
  void setEnabled(bool value);
  void setSelected(bool value);

  bool isChanged() const;
  void resetChanged();

  const tqcore::CProperties& properties() const;
  // Typed attributes (bool, the 8- to 64-bit integers, float, double, std::string). A failed
  // read returns the property set's error and sets out to zero.
  template <typename T>
  tqcore::CExpected<bool> attributeSet(const std::string& key, const T& value);
  template <typename T>
  tqcore::CExpected<bool> attributeGet(const std::string& key, T& out) const;
  // "key:type=value" (a text value may leave out ":type").
  tqcore::CExpected<bool> attributeSetByDescriptor(const std::string& descriptor);

  // An empty list changes nothing. A single point (one vertex, or two equal ones) becomes the
  // closed square of side boxSideSize around it and "is_roi" 0; other outlines "is_roi" 1.
  // setGeometry sets the 3-D box and leaves the pixel outline alone; setGeometryImage2D fills
  // the float outline only when it is empty and leaves the 3-D box alone.
  void setGeometry(const GeometryF& vertices, uint64_t boxSideSize);
  void geometry(GeometryF& out) const;
  void setGeometryImage2D(const GeometryImage2D& vertices, uint64_t boxSideSize);
  void geometryImage2D(GeometryImage2D& out) const;
  uint64_t boxSideSize() const;
  // Builds the pixel outline from a 25- or 202-byte record from the other process; errors
  // "Unsupported shape type", "Bad vertex count" (count above 24), "Bad coordinate" (NaN,
  // infinite or not below 2^64; negative values become 0), "Record is NULL". A failed call
  // leaves the shape unchanged.
  tqcore::CExpected<bool> fromGeoData(const geo_base_t* record, uint64_t size);

  // The box last set by setGeometry: minimum corner, then extents.
  tqmath::Rect3D<float> boundingBox() const;
  tqmath::Vec<float, 3> center() const;
  // The box of the pixel outline (z range 0), its centre, and its rectangle (sizes are
  // max - min, without + 1).
  tqmath::CAxisAlignedBoundingBox<float, 3> boundingBoxImage2D() const;
  tqmath::Vec<uint64_t, 2> boundingBoxCenterImage2D() const;
  tqmath::Rect2D<uint64_t> rectangleImage2D() const;

  // The pixel outline split into convex pieces of at most eight vertices, each a new shape
  // (id 0, "NO-NAME", side 129). Polygons that no split makes smaller stay whole (one logged
  // warning each).
  std::vector<CShape> decompose() const;
  // Row spans of the outline taken as one convex polygon (rows in increasing order), appended
  // to out. An outline whose rasterised ring needs more than maxPoints points (0 stands for
  // 1,000,000) or has a coordinate from 2^31 on adds nothing (one logged error line); the buffer
  // form fails "Outline too large" then, and "Buffer is NIL", "Buffer is FULL", "Not enough
  // space in buffer", "Empty", or "Request outside boundaries" when a whole span no longer fits
  // (spans written before stay). The buffer form returns the number of spans written.
  void scanlinesConvex(std::vector<SLine>& out, uint64_t maxPoints) const;
  tqcore::CExpected<uint64_t> scanlinesConvex(tqcore::CBuffer& out, uint64_t maxPoints) const;
  // The spans of every convex piece, piece after piece (spans of neighbouring pieces may cover
  // the same pixels); the buffer form returns the total and stops at the first failing piece.
  void scanlines(std::vector<SLine>& out, uint64_t maxPoints) const;
  tqcore::CExpected<uint64_t> scanlines(tqcore::CBuffer& out, uint64_t maxPoints) const;

  // Images attached to the shape are not kept yet: imageAdd sets the change flag and fails
  // "Not implemented yet", imageAt gives a NIL image and imageCount 0.
  tqcore::CExpected<uint64_t> imageAdd(const CImage2D& image);
  CImage2D imageAt(uint64_t index) const;
  uint64_t imageCount() const;

 protected:
  void setID(const uint64_t& id);
  void setName(const std::string& name);
  void signalChanged();
  tqcore::CProperties& pro();
  const tqcore::CProperties& pro() const;

 private:
  friend class CLayerModel;
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
