// The package handlers of "STDDEV": one scan per family (scalar, colour, complex) that adds the
// squared deviations of every pixel of the piece from the slot's means to the slot's sums.
// Differences and squares are single precision, the sums double precision.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "acc_image2d_pixel_accessors.h"
#include "core_array.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "en_standard_deviation.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tq_en_standard_deviation {

namespace {

using Vec3d = tqmath::Vec<double, 3>;

enum class EFamily { kGREY, kREAL, kCOLOUR, kFLOAT_COLOUR, kCOMPLEX };

template <typename P>
constexpr EFamily FamilyOf() {
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8> || std::is_same_v<P, tqacc::SPixelGray16>) return EFamily::kGREY;
  else if constexpr (std::is_same_v<P, tqacc::SPixelF32> || std::is_same_v<P, tqacc::SPixelF64>) return EFamily::kREAL;
  else if constexpr (std::is_same_v<P, tqacc::SPixelRGBF32>) return EFamily::kFLOAT_COLOUR;
  else if constexpr (std::is_same_v<P, tqacc::SPixelRGBA> || std::is_same_v<P, tqacc::SPixelRGB24>)
    return EFamily::kCOLOUR;
  else return EFamily::kCOMPLEX;
}

// What one pixel contributes: its scalar value and its further samples (channels or parts).
struct SSample {
  float v;
  float c[3];
};

template <typename P>
inline SSample SampleOf(const P& p) {
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8>) return {static_cast<float>(p.btPx), {}};
  else if constexpr (std::is_same_v<P, tqacc::SPixelGray16>) return {static_cast<float>(p.u2Px), {}};
  else if constexpr (std::is_same_v<P, tqacc::SPixelF32>) return {p.f4Px, {}};
  else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) return {static_cast<float>(p.f8Px), {}};
  else if constexpr (std::is_same_v<P, tqacc::SPixelRGBF32>) return {0.0f, {p.vPx.m_v[0], p.vPx.m_v[1], p.vPx.m_v[2]}};
  else if constexpr (FamilyOf<P>() == EFamily::kCOLOUR) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    const float c0 = b[0], c1 = b[1], c2 = b[2];
    const float l = (c1 / 255.0f) * 0.7152f + (c0 / 255.0f) * 0.2126f + (c2 / 255.0f) * 0.0722f;
    return {l, {c0, c1, c2}};
  } else if constexpr (std::is_same_v<P, tqacc::SPixelComplexI16>) {
    // The sum of squares in 64 bits: (-32768, -32768) keeps its exact modulus.
    const int64_t re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return {static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im))),
            {static_cast<float>(re), static_cast<float>(im), 0.0f}};
  } else {
    const double re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return {static_cast<float>(std::sqrt(re * re + im * im)), {static_cast<float>(re), static_cast<float>(im), 0.0f}};
  }
}

inline double Square(float d) { return static_cast<double>(d * d); }

// Every row of the piece's own area, through the row table in runs of its capacity, so a piece
// of any height is visited whole. A row that cannot be resolved ends the scan with its error.
template <typename P, typename Visit>
Result ForEachRow(const tqacc::CImage2D& piece, Visit&& visit) {
  const uint64_t width = piece.effectiveWidth();
  const uint64_t height = piece.effectiveHeight();
  const uint64_t rows = piece.heightInPixel();
  tqacc::CImage2DPixelReader<P> reader(piece);
  tqcore::CArray<const P*, tqacc::kSCANLINE_ARRAY_SIZE> table;
  for (uint64_t first = 0; first < rows || 0 == first;) {
    tqcore::CExpected<uint64_t> resolved = reader.scanlineArrayAt(0, first, rows, table);
    if (resolved.isError()) return resolved.error();
    const uint64_t n = resolved.get();
    for (uint64_t i = 0; i < n && first + i < height; ++i) visit(table.at(i), width);
    if (0 == n) break;
    first += n;
  }
  return true;
}

template <typename P>
Result Scan(Package& package) {
  constexpr EFamily kF = FamilyOf<P>();
  tqcore::CProperties& props = package.properties;
  const int32_t n = tqcore::PGet<int32_t>(props, "NPx", 0);
  const float mean = tqcore::PGet<float>(props, "Avg", 0.0f);
  const float meanR = tqcore::PGet<float>(props, "AvgR", 0.0f);
  const float meanI = tqcore::PGet<float>(props, "AvgI", 0.0f);
  double s = tqcore::PGet<double>(props, "AccStd", 0.0);
  double sr = tqcore::PGet<double>(props, "AccStdR", 0.0);
  double si = tqcore::PGet<double>(props, "AccStdI", 0.0);
  Vec3d c = tqcore::PGet<Vec3d>(props, "vRGBAccStd", Vec3d{0.0, 0.0, 0.0});
  const uint8_t sat = tqcore::PGet<uint8_t>(props, "SatMode", 0);
  const float nullValue = static_cast<float>(tqcore::PGet<double>(props, "NullVal", 0.0));
  const bool hasNil = 1 == tqcore::PGet<uint8_t>(props, "hasNilPixel", 0);
  const bool complexWithTests = kF == EFamily::kCOMPLEX && !std::is_same_v<P, tqacc::SPixelComplexI16>;
  Result scanned = ForEachRow<P>(package.imgInput, [&](const P* row, uint64_t width) {
    for (uint64_t x = 0; x < width; ++x) {
      const SSample px = SampleOf(row[x]);
      if constexpr (kF == EFamily::kREAL) {
        if (!std::isfinite(px.v)) continue;
        if (1 == sat && (px.v == FLT_MAX || px.v == -FLT_MAX)) continue;
      }
      if (complexWithTests) {
        if (!std::isfinite(px.v)) continue;
        if (1 == sat && (px.c[0] == FLT_MAX || px.c[0] == -FLT_MAX || px.c[1] == FLT_MAX || px.c[1] == -FLT_MAX))
          continue;
      }
      if (hasNil && px.v == nullValue) continue;
      s += Square(px.v - mean);
      if constexpr (kF == EFamily::kCOLOUR || kF == EFamily::kFLOAT_COLOUR) {
        for (size_t k = 0; k < 3; ++k) c.m_v[k] += Square(px.c[k] - mean);
      }
      if constexpr (kF == EFamily::kCOMPLEX) {
        sr += Square(px.c[0] - meanR);
        si += Square(px.c[1] - meanI);
      }
    }
  });
  if (scanned.isError()) return scanned;
  // Written only after a complete scan: "AccStd" in a slot set marks it valid for the merge.
  bool failed = tqcore::PSet<int32_t>(props, "NPx", n).isError();
  failed |= tqcore::PSet<double>(props, "AccStd", s).isError();
  if constexpr (kF == EFamily::kCOLOUR || kF == EFamily::kFLOAT_COLOUR)
    failed |= tqcore::PSet<Vec3d>(props, "vRGBAccStd", c).isError();
  if constexpr (kF == EFamily::kCOMPLEX) {
    failed |= tqcore::PSet<double>(props, "AccStdR", sr).isError();
    failed |= tqcore::PSet<double>(props, "AccStdI", si).isError();
  }
  if (failed) {
    TQ_TRACE_MODULE("en_standard_deviation_image2d");
    TQ_TRACE_SCOPE("tq_en_standard_deviation::Scan");
    return TQ_ERROR("Could not store the sums");
  }
  return true;
}

}  // namespace

Result CImage2DHandlers::GRY08(Package& package) { return Scan<tqacc::SPixelGray8>(package); }
Result CImage2DHandlers::GRY16(Package& package) { return Scan<tqacc::SPixelGray16>(package); }
Result CImage2DHandlers::REAL4(Package& package) { return Scan<tqacc::SPixelF32>(package); }
Result CImage2DHandlers::REAL8(Package& package) { return Scan<tqacc::SPixelF64>(package); }
Result CImage2DHandlers::RGB32(Package& package) { return Scan<tqacc::SPixelRGBA>(package); }
// ABGR pixels are read as RGBA: byte 0 is weighted as red.
Result CImage2DHandlers::BGR32(Package& package) { return RGB32(package); }
Result CImage2DHandlers::RGB24(Package& package) { return Scan<tqacc::SPixelRGB24>(package); }
// BGR24 pixels are read as RGB24: byte 0 is weighted as red.
Result CImage2DHandlers::BGR24(Package& package) { return RGB24(package); }
Result CImage2DHandlers::COF32(Package& package) { return Scan<tqacc::SPixelRGBF32>(package); }
Result CImage2DHandlers::CPF32(Package& package) { return Scan<tqacc::SPixelComplexF32>(package); }
Result CImage2DHandlers::CPF64(Package& package) { return Scan<tqacc::SPixelComplexF64>(package); }
Result CImage2DHandlers::CPI16(Package& package) { return Scan<tqacc::SPixelComplexI16>(package); }

// The pixel types "STDDEV" does not compute: "Not implemented" on each handler's own module.
#define TQ_EN_STDDEV_REFUSED(handler, module)                        \
  namespace refused_##handler {                                      \
  TQ_TRACE_MODULE(module);                                           \
  }                                                                  \
  Result CImage2DHandlers::handler(Package&) {                       \
    using refused_##handler::___cm;                                  \
    TQ_TRACE_SCOPE("tq_en_standard_deviation::CImage2DHandlers::" #handler); \
    return TQ_ERROR("Not implemented");                              \
  }
TQ_EN_STDDEV_REFUSED(CPU16, "en_standard_deviation_image2d_cpxu2")
TQ_EN_STDDEV_REFUSED(CPI32, "en_standard_deviation_image2d_cpxi4")
TQ_EN_STDDEV_REFUSED(CPU32, "en_standard_deviation_image2d_cpxu4")
TQ_EN_STDDEV_REFUSED(RGB16, "en_standard_deviation_image2d_rgb16")
TQ_EN_STDDEV_REFUSED(UNDEF, "en_standard_deviation_image2d_undef")
#undef TQ_EN_STDDEV_REFUSED

}  // namespace tq_en_standard_deviation
