#include "acc_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "acc_image2d.h"
#include "acc_image2d_raster.h"
#include "acc_shape_convex.h"
#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_buffer_pod_writer.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_shape");

namespace tqacc {

struct CShape::Impl {
  uint64_t m_id = kINVALID_ID;
  std::string m_strName = "NO-NAME";
  tqmath::CAxisAlignedBoundingBox<float, 3> m_bb;
  GeometryF m_vGeometry;
  GeometryImage2D m_vGeometryImage2D;
  bool m_bSelectable = true;
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bSelected = false;
  tqcore::CProperties m_pro;
  bool m_bChanged = true;
  uint64_t m_szBoxSideSize = 128;
  bool m_bImageGeometry = false;
};

namespace {

template <typename V>
bool IsSinglePoint(const std::vector<V>& vertices) {
  if (vertices.size() == 1) return true;
  if (vertices.size() != 2) return false;
  for (uint64_t i = 0; i < V::size(); ++i)
    if (!(vertices[0].m_v[i] == vertices[1].m_v[i])) return false;
  return true;
}

void WriteIsRoi(tqcore::CProperties& pro, bool isRoi) {
  auto exp = tqcore::PSet<uint32_t>(pro, "is_roi", isRoi ? 1u : 0u);
  if (exp.isError()) (void)exp.error();  // the outcome is not needed
}

// A record coordinate as a pixel coordinate: truncated, below 0 becomes 0; NaN, infinite and
// values from 2^64 on have no pixel.
bool ToPixel(float v, uint64_t& out) {
  if (std::isnan(v) || !(v < 18446744073709551616.0f)) return false;
  out = v <= 0.0f ? 0 : static_cast<uint64_t>(v);
  return true;
}

float ReadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

CShape::CShape() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CShape::CShape");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CShape::CShape(const CShape& other) : CShape() { *this = other; }

CShape::CShape(CShape&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CShape& CShape::operator=(const CShape& other) {
  TQ_TRACE_SCOPE("tqacc::CShape::operator =");
  TQACC_NEEDS_IMPL(*this);
  if (this == &other || other.m_pImpl == nullptr) return *this;
  *m_pImpl = *other.m_pImpl;
  return *this;
}

CShape& CShape::operator=(CShape&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CShape::~CShape() { delete m_pImpl; }

uint64_t CShape::id() const {
  TQ_TRACE_SCOPE("tqacc::CShape::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}
void CShape::setID(const uint64_t& id) {
  TQ_TRACE_SCOPE("tqacc::CShape::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
  m_pImpl->m_bChanged = true;
}
std::string CShape::name() const {
  TQ_TRACE_SCOPE("tqacc::CShape::name");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strName;
}
void CShape::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CShape::setName");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strName = name;
  m_pImpl->m_bChanged = true;
}

#define TQ_SHAPE_FLAG(Getter, Setter, field)             \
  bool CShape::Getter() const {                          \
    TQ_TRACE_SCOPE("tqacc::CShape::" #Getter);           \
    TQACC_NEEDS_IMPL(false);                          \
    return m_pImpl->field;                               \
  }                                                      \
  void CShape::Setter(bool value) {                      \
    TQ_TRACE_SCOPE("tqacc::CShape::" #Setter);           \
    TQACC_NEEDS_IMPL();                               \
    m_pImpl->field = value;                              \
    m_pImpl->m_bChanged = true;                          \
  }
TQ_SHAPE_FLAG(isSelectable, setSelectable, m_bSelectable)
TQ_SHAPE_FLAG(isVisible, setVisible, m_bVisible)
TQ_SHAPE_FLAG(isEnabled, setEnabled, m_bEnabled)
TQ_SHAPE_FLAG(isSelected, setSelected, m_bSelected)
#undef TQ_SHAPE_FLAG

tqcore::CExpected<uint64_t> CShape::imageAdd(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CShape::imageAdd");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  (void)image;
  m_pImpl->m_bChanged = true;
  return TQ_ERROR("Not implemented yet");
}
CImage2D CShape::imageAt(uint64_t index) const {
  (void)index;
  return CImage2D();
}
uint64_t CShape::imageCount() const { return 0; }

bool CShape::isChanged() const {
  TQ_TRACE_SCOPE("tqacc::CShape::isChanged");
  TQACC_NEEDS_IMPL(false);
  return m_pImpl->m_bChanged;
}
void CShape::resetChanged() {
  TQ_TRACE_SCOPE("tqacc::CShape::resetChanged");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_bChanged = false;
}
void CShape::signalChanged() {
  TQ_TRACE_SCOPE("tqacc::CShape::signalChanged");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_bChanged = true;
}

namespace {
const tqcore::CProperties& NoProperties() {
  static const tqcore::CProperties empty;
  return empty;
}
}  // namespace

const tqcore::CProperties& CShape::properties() const {
  TQ_TRACE_SCOPE("tqacc::CShape::properties");
  TQACC_NEEDS_IMPL(NoProperties());
  return m_pImpl->m_pro;
}
tqcore::CProperties& CShape::pro() {
  TQ_TRACE_SCOPE("tqacc::CShape::pro");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    static tqcore::CProperties scratch;  // only reached when the report handler returns
    return scratch;
  }
  return m_pImpl->m_pro;
}
const tqcore::CProperties& CShape::pro() const {
  TQ_TRACE_SCOPE("tqacc::CShape::pro");
  TQACC_NEEDS_IMPL(NoProperties());
  return m_pImpl->m_pro;
}

template <typename T>
tqcore::CExpected<bool> CShape::attributeSet(const std::string& key, const T& value) {
  TQ_TRACE_SCOPE("tqacc::CShape::attributeSet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  auto exp = tqcore::PSet<T>(m_pImpl->m_pro, key, value);
  if (exp.isError()) return exp.error();
  m_pImpl->m_bChanged = true;
  return true;
}

template <typename T>
tqcore::CExpected<bool> CShape::attributeGet(const std::string& key, T& out) const {
  TQ_TRACE_SCOPE("tqacc::CShape::attributeGet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  tqcore::CError failure;
  bool failed = false;
  out = tqcore::PGet<T>(m_pImpl->m_pro, key, T{}, [&](const std::string&, const tqcore::CError& error) {
    failure = error;
    failed = true;
  });
  if (failed) {
    out = T{};
    return failure;
  }
  return true;
}

#define TQ_SHAPE_ATTRIBUTE_TYPE(T)                                                                \
  template TQACC_API tqcore::CExpected<bool> CShape::attributeSet<T>(const std::string&, const T&); \
  template TQACC_API tqcore::CExpected<bool> CShape::attributeGet<T>(const std::string&, T&) const;
TQ_SHAPE_ATTRIBUTE_TYPE(bool)
TQ_SHAPE_ATTRIBUTE_TYPE(int8_t)
TQ_SHAPE_ATTRIBUTE_TYPE(uint8_t)
TQ_SHAPE_ATTRIBUTE_TYPE(int16_t)
TQ_SHAPE_ATTRIBUTE_TYPE(uint16_t)
TQ_SHAPE_ATTRIBUTE_TYPE(int32_t)
TQ_SHAPE_ATTRIBUTE_TYPE(uint32_t)
TQ_SHAPE_ATTRIBUTE_TYPE(int64_t)
TQ_SHAPE_ATTRIBUTE_TYPE(uint64_t)
TQ_SHAPE_ATTRIBUTE_TYPE(float)
TQ_SHAPE_ATTRIBUTE_TYPE(double)
TQ_SHAPE_ATTRIBUTE_TYPE(std::string)
#undef TQ_SHAPE_ATTRIBUTE_TYPE

tqcore::CExpected<bool> CShape::attributeSetByDescriptor(const std::string& descriptor) {
  TQ_TRACE_SCOPE("tqacc::CShape::attributeSetByDescriptor");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  auto exp = m_pImpl->m_pro.setPropertyFromDescriptor(descriptor, ",");
  if (exp.isError()) return exp.error();
  m_pImpl->m_bChanged = true;
  return true;
}

void CShape::setGeometry(const GeometryF& vertices, uint64_t boxSideSize) {
  TQ_TRACE_SCOPE("tqacc::CShape::setGeometry");
  TQACC_NEEDS_IMPL();
  if (vertices.empty()) return;
  Impl& s = *m_pImpl;
  s.m_bImageGeometry = false;
  s.m_szBoxSideSize = boxSideSize;
  s.m_bChanged = true;
  s.m_vGeometry = vertices;
  s.m_bb.zero();
  const bool single = IsSinglePoint(vertices);
  WriteIsRoi(s.m_pro, !single);
  if (single) {
    const float x = vertices[0].m_v[0], y = vertices[0].m_v[1];
    const float h = static_cast<float>(boxSideSize / 2);
    s.m_vGeometry = {{x - h, y + h, 0.0f}, {x + h, y + h, 0.0f}, {x + h, y - h, 0.0f}, {x - h, y - h, 0.0f},
                     {x - h, y + h, 0.0f}};
  }
  for (const auto& v : s.m_vGeometry) s.m_bb.add(v);
}

void CShape::geometry(GeometryF& out) const {
  TQ_TRACE_SCOPE("tqacc::CShape::geometry");
  TQACC_NEEDS_IMPL();
  out = m_pImpl->m_vGeometry;
}

void CShape::setGeometryImage2D(const GeometryImage2D& vertices, uint64_t boxSideSize) {
  TQ_TRACE_SCOPE("tqacc::CShape::setGeometryImage2D");
  TQACC_NEEDS_IMPL();
  if (vertices.empty()) return;
  Impl& s = *m_pImpl;
  s.m_bImageGeometry = true;
  s.m_szBoxSideSize = boxSideSize;
  s.m_bChanged = true;
  s.m_vGeometryImage2D = vertices;
  const bool single = IsSinglePoint(vertices);
  WriteIsRoi(s.m_pro, !single);
  if (single) {
    // Subtractions stop at 0; a side of 0 or 1 gives five copies of the point.
    const uint64_t x = vertices[0].m_v[0], y = vertices[0].m_v[1], h = boxSideSize / 2;
    const uint64_t x0 = x < h ? 0 : x - h, y0 = y < h ? 0 : y - h;
    s.m_vGeometryImage2D = {{x0, y + h}, {x + h, y + h}, {x + h, y0}, {x0, y0}, {x0, y + h}};
  }
  if (s.m_vGeometry.empty()) {
    s.m_vGeometry.reserve(s.m_vGeometryImage2D.size());
    for (const auto& v : s.m_vGeometryImage2D)
      s.m_vGeometry.push_back({static_cast<float>(v.m_v[0]), static_cast<float>(v.m_v[1]), 0.0f});
  }
}

void CShape::geometryImage2D(GeometryImage2D& out) const {
  TQ_TRACE_SCOPE("tqacc::CShape::geometryImage2D");
  TQACC_NEEDS_IMPL();
  out = m_pImpl->m_vGeometryImage2D;
}

uint64_t CShape::boxSideSize() const {
  TQ_TRACE_SCOPE("tqacc::CShape::boxSideSize");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_szBoxSideSize;
}

tqcore::CExpected<bool> CShape::fromGeoData(const geo_base_t* record, uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CShape::fromGeoData");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  constexpr uint64_t kPointRecord = 25, kPolygonRecord = 202, kMaxVertices = 24;
  if (size != kPointRecord && size != kPolygonRecord) return TQ_ERROR("Unsupported shape type");
  if (record == nullptr) return TQ_ERROR("Record is NULL");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
  GeometryImage2D vertices;
  uint64_t side = 129;
  const auto readVertex = [&](const uint8_t* at) {
    uint64_t x, y;
    if (!ToPixel(ReadFloat(at), x) || !ToPixel(ReadFloat(at + 4), y)) return false;
    vertices.push_back({x, y});
    return true;
  };
  if (size == kPointRecord) {
    if (!readVertex(bytes + 9) || !ToPixel(ReadFloat(bytes + 17), side)) return TQ_ERROR("Bad coordinate");
  } else {
    const uint64_t count = bytes[9];
    if (count > kMaxVertices) return TQ_ERROR("Bad vertex count");
    for (uint64_t k = 0; k < count; ++k)
      if (!readVertex(bytes + 10 + 8 * k)) return TQ_ERROR("Bad coordinate");
  }
  setGeometryImage2D(vertices, side);
  return true;
}

tqmath::Rect3D<float> CShape::boundingBox() const {
  TQ_TRACE_SCOPE("tqacc::CShape::boundingBox");
  TQACC_NEEDS_IMPL(tqmath::Rect3D<float>{});
  const auto& bb = m_pImpl->m_bb;
  return {bb.xmin(), bb.ymin(), bb.zmin(), static_cast<float>(bb.xSize()), static_cast<float>(bb.ySize()),
          static_cast<float>(bb.zSize())};
}

tqmath::Vec<float, 3> CShape::center() const {
  TQ_TRACE_SCOPE("tqacc::CShape::center");
  TQACC_NEEDS_IMPL(tqmath::Vec<float, 3>{0, 0, 0});
  const tqmath::Rect3D<float> r = boundingBox();
  return {r.x + 0.5f * r.width, r.y + 0.5f * r.height, r.z + 0.5f * r.depth};
}

tqmath::CAxisAlignedBoundingBox<float, 3> CShape::boundingBoxImage2D() const {
  TQ_TRACE_SCOPE("tqacc::CShape::boundingBoxImage2D");
  tqmath::CAxisAlignedBoundingBox<float, 3> box;
  TQACC_NEEDS_IMPL(box);
  for (const auto& v : m_pImpl->m_vGeometryImage2D)
    box.add(tqmath::Vec<float, 2>{static_cast<float>(v.m_v[0]), static_cast<float>(v.m_v[1])});
  return box;
}

namespace {
// Truncation of a box coordinate: never negative (the vertices are unsigned), and at most the
// float nearest to 2^64, which stands for the largest pixel coordinate.
uint64_t Truncated(float v) {
  if (!(v > 0.0f)) return 0;
  return v < 18446744073709551616.0f ? static_cast<uint64_t>(v) : UINT64_MAX;
}
}  // namespace

tqmath::Vec<uint64_t, 2> CShape::boundingBoxCenterImage2D() const {
  TQ_TRACE_SCOPE("tqacc::CShape::boundingBoxCenterImage2D");
  TQACC_NEEDS_IMPL(tqmath::Vec<uint64_t, 2>{0, 0});
  const auto box = boundingBoxImage2D();
  return {Truncated((box.xmax() + box.xmin()) * 0.5f), Truncated((box.ymax() + box.ymin()) * 0.5f)};
}

tqmath::Rect2D<uint64_t> CShape::rectangleImage2D() const {
  TQ_TRACE_SCOPE("tqacc::CShape::rectangleImage2D");
  TQACC_NEEDS_IMPL(tqmath::Rect2D<uint64_t>{});
  const auto box = boundingBoxImage2D();
  return {Truncated(box.xmin()), Truncated(box.ymin()), Truncated(box.xmax() - box.xmin()),
          Truncated(box.ymax() - box.ymin())};
}

}  // namespace tqacc

// ---- convex pieces and row spans

namespace tqacc {

bool operator<(const SLine& a, const SLine& b) { return a.szRow < b.szRow; }

namespace {

// The outline as a closed ring: the first vertex appended when the last one differs.
CShape::GeometryImage2D ClosedRing(CShape::GeometryImage2D ring) {
  const auto& first = ring.front();
  const auto& last = ring.back();
  if (!(first.m_v[0] == last.m_v[0] && first.m_v[1] == last.m_v[1])) ring.push_back(first);
  return ring;
}

// A piece vertex in pixels: rounded down; below 0 (an added vertex at the image border) it is 0.
uint64_t FloorToPixel(float v) {
  if (!(v > 0.0f)) return 0;
  return v < 18446744073709551616.0f ? static_cast<uint64_t>(std::floor(v)) : UINT64_MAX;
}

uint64_t AbsDiff(uint64_t a, uint64_t b) { return a < b ? b - a : a - b; }

constexpr uint64_t kDefaultMaxPoints = 1000000;
constexpr uint64_t kRasterLimit = uint64_t(1) << 31;

// The points the raster emits for the ring, or 0 when a coordinate is beyond its 32-bit plane.
uint64_t RingPointCount(const CShape::GeometryImage2D& ring) {
  uint64_t points = 0;
  for (const auto& v : ring)
    if (v.m_v[0] >= kRasterLimit || v.m_v[1] >= kRasterLimit) return 0;
  for (size_t k = 0; k + 1 < ring.size(); ++k)
    points += std::max(AbsDiff(ring[k].m_v[0], ring[k + 1].m_v[0]), AbsDiff(ring[k].m_v[1], ring[k + 1].m_v[1])) + 1;
  return points;
}

}  // namespace

std::vector<CShape> CShape::decompose() const {
  TQ_TRACE_SCOPE("tqacc::CShape::decompose");
  TQACC_NEEDS_IMPL({});
  std::vector<CShape> result;
  if (m_pImpl->m_vGeometryImage2D.empty()) return result;
  const GeometryImage2D ring = ClosedRing(m_pImpl->m_vGeometryImage2D);
  convex::Polygon polygon;
  polygon.reserve(ring.size());
  for (const auto& v : ring) polygon.push_back({static_cast<float>(v.m_v[0]), static_cast<float>(v.m_v[1])});
  float s = 0.0f;
  for (size_t k = 0; k + 1 < polygon.size(); ++k)
    s += (polygon[k + 1].m_v[0] - polygon[k].m_v[0]) * (polygon[k + 1].m_v[1] + polygon[k].m_v[1]);
  if (s >= 0.0f || polygon.size() < 2) std::reverse(polygon.begin(), polygon.end());

  std::vector<convex::Polygon> pieces;
  const convex::CSplitter splitter(0.0001f, 8, [&](uint64_t n) {
    ___ct.logW(nullptr, "[SHAPE]: no split makes a polygon of %llu vertices smaller; kept as one piece",
               static_cast<unsigned long long>(n));
  });
  splitter.split(polygon, pieces);
  result.reserve(pieces.size());
  for (const auto& piece : pieces) {
    GeometryImage2D pixels;
    pixels.reserve(piece.size());
    for (const auto& v : piece) pixels.push_back({FloorToPixel(v.m_v[0]), FloorToPixel(v.m_v[1])});
    result.emplace_back();
    result.back().setGeometryImage2D(pixels, 129);
  }
  return result;
}

namespace {

// Spans of one ring taken as a convex polygon; emit(SLine) returns false to stop (stopped is
// then set). The result is false when the outline is too large for the raster (nothing
// emitted). The raster's points go to a list of exactly the size the ring needs; per row the
// smallest and largest x make the span, rows in increasing order.
template <typename Emit>
bool ConvexSpans(const CShape::GeometryImage2D& outline, uint64_t maxPoints, Emit emit, bool& stopped) {
  stopped = false;
  CShape ring;
  ring.setGeometryImage2D(ClosedRing(outline), 129);
  CShape::GeometryImage2D vertices;
  ring.geometryImage2D(vertices);
  const uint64_t limit = maxPoints == 0 ? kDefaultMaxPoints : maxPoints;
  const uint64_t needed = RingPointCount(vertices);
  if (needed == 0 || needed > limit) return false;

  std::vector<tqmath::Vec<float, 2>> points;
  points.reserve(needed);
  CImage2DRaster raster;
  raster.setDestinationVector(points);
  raster.drawShape(ring);

  uint64_t top = UINT64_MAX, bottom = 0;
  for (const auto& v : vertices) top = std::min(top, v.m_v[1]), bottom = std::max(bottom, v.m_v[1]);
  // Per row (from top): smallest and largest x; an empty row keeps first > last.
  std::vector<std::pair<float, float>> rows(bottom - top + 1, {std::numeric_limits<float>::max(), -1.0f});
  for (const auto& p : points) {
    auto& r = rows[static_cast<uint64_t>(p.m_v[1]) - top];
    r.first = std::min(r.first, p.m_v[0]);
    r.second = std::max(r.second, p.m_v[0]);
  }
  for (uint64_t k = 0; k < rows.size(); ++k) {
    if (rows[k].first > rows[k].second) continue;
    if (!emit(SLine{top + k, FloorToPixel(rows[k].first), FloorToPixel(rows[k].second)})) {
      stopped = true;
      break;
    }
  }
  return true;
}

}  // namespace

void CShape::scanlinesConvex(std::vector<SLine>& out, uint64_t maxPoints) const {
  TQ_TRACE_SCOPE("tqacc::CShape::scanlinesConvex");
  TQACC_NEEDS_IMPL();
  if (m_pImpl->m_vGeometryImage2D.empty()) return;
  std::vector<SLine> spans;
  bool stopped = false;
  if (!ConvexSpans(m_pImpl->m_vGeometryImage2D, maxPoints, [&](const SLine& l) { return spans.push_back(l), true; },
                   stopped)) {
    ___ct.logE(nullptr, "[SHAPE]: %s", "Outline too large");
    return;
  }
  out.insert(out.end(), spans.begin(), spans.end());
}

tqcore::CExpected<uint64_t> CShape::scanlinesConvex(tqcore::CBuffer& out, uint64_t maxPoints) const {
  TQ_TRACE_SCOPE("tqacc::CShape::scanlinesConvex");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (out.isNIL()) return TQ_ERROR("Buffer is NIL");
  if (out.capacityInBytes() == out.countInBytes()) return TQ_ERROR("Buffer is FULL");
  const auto box = boundingBoxImage2D();
  if (out.capacityInBytes() / sizeof(SLine) < Truncated(box.ymax() - box.ymin()))
    return TQ_ERROR("Not enough space in buffer");
  if (m_pImpl->m_vGeometryImage2D.empty()) return TQ_ERROR("Empty");
  tqcore::CPODBufferWriter<SLine> writer(out);
  uint64_t written = 0;
  tqcore::CError failure;
  bool stopped = false;
  const bool fits = ConvexSpans(m_pImpl->m_vGeometryImage2D, maxPoints, [&](const SLine& l) {
    auto exp = writer.write(l);
    if (exp.isError()) {
      failure = exp.error();
      return false;
    }
    ++written;
    return true;
  }, stopped);
  if (!fits) return TQ_ERROR("Outline too large");
  if (stopped) return failure;
  return written;
}

void CShape::scanlines(std::vector<SLine>& out, uint64_t maxPoints) const {
  TQ_TRACE_SCOPE("tqacc::CShape::scanlines");
  TQACC_NEEDS_IMPL();
  for (const CShape& piece : decompose()) piece.scanlinesConvex(out, maxPoints);
}

tqcore::CExpected<uint64_t> CShape::scanlines(tqcore::CBuffer& out, uint64_t maxPoints) const {
  TQ_TRACE_SCOPE("tqacc::CShape::scanlines");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  uint64_t total = 0;
  for (const CShape& piece : decompose()) {
    auto exp = piece.scanlinesConvex(out, maxPoints);
    if (exp.isError()) return exp.error();
    total += exp.get();
  }
  return total;
}

}  // namespace tqacc
