// The package handlers of "HISTOGRAM": one scan per family (grey, real, complex, colour, float
// colour) that adds the pixels of a piece to the counters at the start of the slot's work
// buffer and the number of binned pixels to the slot's "NPx".
//
// Whatever the parameters, no counter outside the buffer or outside a colour block is
// touched: positions below 0 go to the first bin, positions at or above the bin count to the
// last one, and a NaN value or position is not binned (nor counted).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "acc_image2d_pixel_accessors.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "en_histogram.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tq_en_histogram {

namespace {

using Vec3f = tqmath::Vec<float, 3>;

// One trace module per handler source of the plug-in's layout.
tqcore::CCoreTraceModule g_gray8("en_histogram_image2d_gray8", nullptr);
tqcore::CCoreTraceModule g_gry16("en_histogram_image2d_gry16", nullptr);
tqcore::CCoreTraceModule g_real4("en_histogram_image2d_real4", nullptr);
tqcore::CCoreTraceModule g_cpxf4("en_histogram_image2d_cpxf4", nullptr);
tqcore::CCoreTraceModule g_cpxi2("en_histogram_image2d_cpxi2", nullptr);
tqcore::CCoreTraceModule g_rgb32("en_histogram_image2d_rgb32", nullptr);
tqcore::CCoreTraceModule g_bgr32("en_histogram_image2d_bgr32", nullptr);
tqcore::CCoreTraceModule g_rgb24("en_histogram_image2d_rgb24", nullptr);
tqcore::CCoreTraceModule g_bgr24("en_histogram_image2d_bgr24", nullptr);
tqcore::CCoreTraceModule g_cpxi4("en_histogram_image2d_cpxi4", nullptr);
tqcore::CCoreTraceModule g_cpxu2("en_histogram_image2d_cpxu2", nullptr);
tqcore::CCoreTraceModule g_cpxu4("en_histogram_image2d_cpxu4", nullptr);
tqcore::CCoreTraceModule g_undef("en_histogram_image2d_undef", nullptr);
tqcore::CCoreTraceModule g_rgb16("en_histogram_image2d_rgb16", nullptr);

constexpr uint64_t kCOLOUR_BINS = 256;
// Pixels whose positions are computed together before their counters are incremented.
constexpr uint64_t kRUN = 512;
constexpr uint64_t kCOLOUR_BYTES = 3 * kCOLOUR_BINS * sizeof(uint32_t);

enum class EFamily { kGREY, kREAL, kCOMPLEX, kCOLOUR, kFLOAT_COLOUR };

template <typename P>
constexpr EFamily FamilyOf() {
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8> || std::is_same_v<P, tqacc::SPixelGray16>) return EFamily::kGREY;
  else if constexpr (std::is_same_v<P, tqacc::SPixelF32> || std::is_same_v<P, tqacc::SPixelF64>) return EFamily::kREAL;
  else if constexpr (std::is_same_v<P, tqacc::SPixelComplexF32> || std::is_same_v<P, tqacc::SPixelComplexI16>)
    return EFamily::kCOMPLEX;
  else if constexpr (std::is_same_v<P, tqacc::SPixelRGBF32>) return EFamily::kFLOAT_COLOUR;
  else return EFamily::kCOLOUR;
}

// The scalar a pixel is binned by: REAL64 in double precision, every other type in single.
template <typename P>
inline auto ScalarOf(const P& p) {
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8>) return static_cast<float>(p.btPx);
  else if constexpr (std::is_same_v<P, tqacc::SPixelGray16>) return static_cast<float>(p.u2Px);
  else if constexpr (std::is_same_v<P, tqacc::SPixelF32>) return p.f4Px;
  else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) return p.f8Px;
  else if constexpr (std::is_same_v<P, tqacc::SPixelComplexI16>) {
    // The sum of squares in 64 bits: (-32768, -32768) keeps its exact modulus.
    const int64_t re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im)));
  } else {
    const double re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return static_cast<float>(std::sqrt(re * re + im * im));
  }
}

// Byte positions of red, green and blue inside the 8-bit colour pixels.
template <typename P>
struct SChannels {
  static constexpr int kR = 0, kG = 1, kB = 2;
};
template <>
struct SChannels<tqacc::SPixelABGR> {
  static constexpr int kR = 3, kG = 2, kB = 1;
};
template <>
struct SChannels<tqacc::SPixelBGR24> {
  static constexpr int kR = 2, kG = 1, kB = 0;
};

// The smallest value of T at or above n: a position p of type T reaches bin n exactly when
// p >= Limit<T>(n), also where T cannot hold n itself.
template <typename T>
T Limit(uint64_t n) {
  T limit = static_cast<T>(n);
  if (static_cast<long double>(limit) < static_cast<long double>(n))
    limit = std::nextafter(limit, std::numeric_limits<T>::infinity());
  return limit;
}

// The bin of a position that is not NaN: below 0 the first, at or above n the last (the
// scalar scan inlines the same rule).
template <typename T>
inline uint64_t BinOf(T p, T limit, uint64_t n) {
  if (!(p > T(0))) return 0;
  if (p >= limit) return n - 1;
  return static_cast<uint64_t>(p);
}

// The bins of m pixels, -1 for a pixel left out: non-finite samples (v - v is NaN) and NaN
// positions (a NaN range). One loop without branches, so that it is vectorised.
template <typename P, typename T>
void PositionsOf(const P* px, uint64_t m, T tMin, T tW, T limit, int32_t last, int32_t* bins) {
#pragma omp simd
  for (uint64_t j = 0; j < m; ++j) {
    const T v = ScalarOf(px[j]);
    const T p = (v - tMin) / tW;
    const bool binned = (v - v == T(0)) & (p == p);
    const T q = p > T(0) ? p : T(0);
    const bool over = q >= limit;
    const T below = over ? T(0) : q;
    const int32_t bin = over ? last : static_cast<int32_t>(below);
    bins[j] = binned ? bin : -1;
  }
}

int32_t SaturatedCount(int64_t n) {
  return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(n);
}

// True when the write was done; a failed one is inspected and dropped.
template <typename T>
bool Stored(tqcore::CExpected<T>&& written) {
  if (!written.isError()) return true;
  (void)written.error();
  return false;
}

template <typename T>
bool InsertAbsent(tqcore::CProperties& p, const char* key, const T& value) {
  if (p.contains(key)) return true;
  return Stored(tqcore::PSet<T>(p, key, value));
}

// The parameter step: the keys a handler reads get their defaults when absent.
bool InsertDefaults(tqcore::CProperties& p) {
  bool ok = InsertAbsent<float>(p, "Max", FLT_MAX);
  ok &= InsertAbsent<float>(p, "Min", -FLT_MAX);
  ok &= InsertAbsent<float>(p, "Avg", 0.0f);
  ok &= InsertAbsent<int32_t>(p, "NPx", 0);
  ok &= InsertAbsent<int32_t>(p, "NBins", 4096);
  return ok;
}

// The counters of the slot buffer, after the checks that keep every write inside it.
uint32_t* Counters(Package& package, uint64_t bytesNeeded, const char* capacityCondition,
                   const tqcore::CCoreTrace& ___ct) {
  tqcore::CUnsafeBufferWriter writer(package.buffer);
  uint32_t* puHist = reinterpret_cast<uint32_t*>(writer.unsafeBytePtrAt(0));
  if (nullptr == puHist) {
    TQ_BUG("nullptr == puHist", "Pointer to buffer is NULL");
    return nullptr;
  }
  if (0 == package.buffer.capacityInBytes()) {
    TQ_BUG("0 == dp.bufOut.capacityInBytes()", "Invalid capacity");
    return nullptr;
  }
  if (bytesNeeded > package.buffer.capacityInBytes()) {
    TQ_BUG(capacityCondition, "Invalid capacity");
    return nullptr;
  }
  return puHist;
}

// Every row of the piece's own area (no tile padding), through the row table in runs of its
// capacity, so that a piece of any height is visited whole. A NIL piece or a row that cannot be
// resolved gives its error before any row is visited.
template <typename P, typename Visit>
Result ForEachRow(const tqacc::CImage2D& piece, Visit&& visit, const tqcore::CCoreTrace& ___ct) {
  if (piece.isNIL()) return TQ_ERROR("Unbound pixel reader");
  const uint64_t width = piece.effectiveWidth();
  const uint64_t height = piece.effectiveHeight();
  tqacc::CImage2DPixelReader<P> reader(piece);
  tqcore::CArray<const P*, tqacc::kSCANLINE_ARRAY_SIZE> table;
  // All row addresses are resolved before the first counter changes.
  for (uint64_t first = 0; first < height;) {
    tqcore::CExpected<uint64_t> resolved = reader.scanlineArrayAt(0, first, height, table);
    if (resolved.isError()) return resolved.error();
    if (0 == resolved.get()) break;
    first += resolved.get();
  }
  for (uint64_t first = 0; first < height;) {
    tqcore::CExpected<uint64_t> resolved = reader.scanlineArrayAt(0, first, height, table);
    if (resolved.isError()) return resolved.error();
    const uint64_t n = resolved.get();
    if (0 == n) break;
    for (uint64_t i = 0; i < n; ++i) visit(table.at(i), width);
    first += n;
  }
  return true;
}

Result Finish(tqcore::CProperties& p, int64_t n, int32_t channels, const tqcore::CCoreTrace& ___ct) {
  bool stored = Stored(tqcore::PSet<int32_t>(p, "NPx", SaturatedCount(n)));
  stored &= Stored(tqcore::PSet<int32_t>(p, "NChannels", channels));
  if (!stored) return TQ_ERROR("Could not store the count");
  return true;
}

// Grey, real and complex pieces: one scalar per pixel over N bins between "Min" and "Max".
template <typename P>
Result Scalar(Package& package, const tqcore::CCoreTrace& ___ct) {
  constexpr EFamily kF = FamilyOf<P>();
  using T = std::conditional_t<std::is_same_v<P, tqacc::SPixelF64>, double, float>;
  tqcore::CProperties& props = package.properties;
  if (!InsertDefaults(props)) return TQ_ERROR("Could not store the defaults");
  const int32_t nBins = tqcore::PGet<int32_t>(props, "NBins", 0);
  int64_t n = tqcore::PGet<int32_t>(props, "NPx", 0);
  const float fMin = tqcore::PGet<float>(props, "Min", 0.0f);
  const float fMax = tqcore::PGet<float>(props, "Max", 0.0f);
  if (nBins < 1) return TQ_ERROR("NBins must be at least 1");
  uint64_t N = static_cast<uint64_t>(nBins);
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8>) N = N < 256 ? N : 256;

  float r = fMax - fMin;
  if (0.0f == r) r = 1.0f;
  const float fN = static_cast<float>(N);
  // Both widths are slightly above r / N, so that Max lands in the last bin or just past it.
  const float w = kF == EFamily::kGREY ? (r / (fN - 1.0f) + r / fN) * 0.5f
                                       : ((r / (fN - 1.0f) + r / fN) + r / (fN + 1.0f)) / 3.0f;

  uint32_t* puHist = Counters(package, sizeof(uint32_t) * N, "sizeof(uint32_t) * iNBins > dp.bufOut.capacityInBytes()",
                              ___ct);
  if (nullptr == puHist) return TQ_ERROR("Invalid capacity");

  const T tMin = static_cast<T>(fMin);
  const T tW = static_cast<T>(w);
  // N is an int32 count: every bin index fits an int32, and -1 marks a pixel left out.
  const int32_t last = static_cast<int32_t>(N - 1);
  const T limit = Limit<T>(N);
  Result scanned = ForEachRow<P>(
      package.imgInput,
      [&](const P* row, uint64_t width) {
        // The positions of a run of pixels first (one vectorised loop without branches), then
        // the counter increments.
        int32_t bins[kRUN];
        for (uint64_t x0 = 0; x0 < width; x0 += kRUN) {
          const uint64_t m = width - x0 < kRUN ? width - x0 : kRUN;
          PositionsOf<P, T>(row + x0, m, tMin, tW, limit, last, bins);
          for (uint64_t j = 0; j < m; ++j) {
            if (bins[j] < 0) continue;
            ++puHist[bins[j]];
            ++n;
          }
        }
      },
      ___ct);
  if (scanned.isError()) return scanned;
  return Finish(props, n, std::is_same_v<P, tqacc::SPixelGray8> ? 1 : 0, ___ct);
}

// 8-bit colour pieces: three blocks of 256 counters, red, green, blue.
template <typename P>
Result Colour(Package& package, const tqcore::CCoreTrace& ___ct) {
  using C = SChannels<P>;
  tqcore::CProperties& props = package.properties;
  const bool skip = tqcore::PGet<bool>(props, "HistogramRGB_SkipBlack", false);
  if (!InsertDefaults(props)) return TQ_ERROR("Could not store the defaults");
  int64_t n = tqcore::PGet<int32_t>(props, "NPx", 0);
  uint32_t* puHist = Counters(package, kCOLOUR_BYTES, "sizeof(uint32_t) * 3 * 256 > dp.bufOut.capacityInBytes()", ___ct);
  if (nullptr == puHist) return TQ_ERROR("Invalid capacity");
  Result scanned = ForEachRow<P>(
      package.imgInput,
      [&](const P* row, uint64_t width) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
        for (uint64_t x = 0; x < width; ++x, b += sizeof(P)) {
          const uint8_t cr = b[C::kR], cg = b[C::kG], cb = b[C::kB];
          // A skipped black pixel still counts.
          if (!(skip && 0 == cr && 0 == cg && 0 == cb)) {
            ++puHist[cr];
            ++puHist[kCOLOUR_BINS + cg];
            ++puHist[2 * kCOLOUR_BINS + cb];
          }
          ++n;
        }
      },
      ___ct);
  if (scanned.isError()) return scanned;
  return Finish(props, n, 3, ___ct);
}

// RGBF32 pieces: each channel over 256 bins between its "vRGBMin" and "vRGBMax" component.
Result FloatColour(Package& package, const tqcore::CCoreTrace& ___ct) {
  tqcore::CProperties& props = package.properties;
  const bool skip = tqcore::PGet<bool>(props, "HistogramRGB_SkipBlack", false);
  if (!InsertDefaults(props)) return TQ_ERROR("Could not store the defaults");
  int64_t n = tqcore::PGet<int32_t>(props, "NPx", 0);
  bool inserted = InsertAbsent<Vec3f>(props, "vRGBMin", Vec3f{0.0f, 0.0f, 0.0f});
  inserted &= InsertAbsent<Vec3f>(props, "vRGBMax", Vec3f{255.0f, 255.0f, 255.0f});
  if (!inserted) return TQ_ERROR("Could not store the defaults");
  const Vec3f vMin = tqcore::PGet<Vec3f>(props, "vRGBMin", Vec3f{0.0f, 0.0f, 0.0f});
  const Vec3f vMax = tqcore::PGet<Vec3f>(props, "vRGBMax", Vec3f{255.0f, 255.0f, 255.0f});
  float range[3];
  for (size_t c = 0; c < 3; ++c) range[c] = vMax.m_v[c] - vMin.m_v[c];
  uint32_t* puHist = Counters(package, kCOLOUR_BYTES, "sizeof(uint32_t) * 3 * 256 > dp.bufOut.capacityInBytes()", ___ct);
  if (nullptr == puHist) return TQ_ERROR("Invalid capacity");
  const float limit = static_cast<float>(kCOLOUR_BINS);
  Result scanned = ForEachRow<tqacc::SPixelRGBF32>(
      package.imgInput,
      [&](const tqacc::SPixelRGBF32* row, uint64_t width) {
        for (uint64_t x = 0; x < width; ++x) {
          const float* v = row[x].vPx.m_v;
          // A NaN channel value has no bin: the pixel is not binned (nor counted).
          if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2])) continue;
          uint64_t bin[3];
          // A zero range leaves infinite positions (or NaN for the value at the minimum,
          // which takes the first bin); BinOf keeps each in its own block.
          for (size_t c = 0; c < 3; ++c) bin[c] = BinOf<float>((v[c] - vMin.m_v[c]) / range[c] * 255.0f, limit, kCOLOUR_BINS);
          if (!(skip && 0 == bin[0] && 0 == bin[1] && 0 == bin[2])) {
            ++puHist[bin[0]];
            ++puHist[kCOLOUR_BINS + bin[1]];
            ++puHist[2 * kCOLOUR_BINS + bin[2]];
          }
          ++n;
        }
      },
      ___ct);
  if (scanned.isError()) return scanned;
  Result finished = Finish(props, n, 3, ___ct);
  if (finished.isError()) return finished;
  bool stored = Stored(tqcore::PSet<Vec3f>(props, "vRGBMin", vMin));
  stored &= Stored(tqcore::PSet<Vec3f>(props, "vRGBMax", vMax));
  if (!stored) return TQ_ERROR("Could not store the channel ranges");
  return true;
}

Result Refuse(const tqcore::CCoreTrace& ___ct) { return TQ_ERROR("Not implemented"); }

}  // namespace

Result CImage2DHandlers::GRY08(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::GRY08", g_gray8);
  return Scalar<tqacc::SPixelGray8>(package, ___ct);
}
Result CImage2DHandlers::GRY16(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::GRY16", g_gry16);
  return Scalar<tqacc::SPixelGray16>(package, ___ct);
}
Result CImage2DHandlers::REAL4(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::REAL4", g_real4);
  return Scalar<tqacc::SPixelF32>(package, ___ct);
}
Result CImage2DHandlers::REAL8(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::REAL8", g_real4);
  return Scalar<tqacc::SPixelF64>(package, ___ct);
}
Result CImage2DHandlers::CPF32(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::CPF32", g_cpxf4);
  return Scalar<tqacc::SPixelComplexF32>(package, ___ct);
}
Result CImage2DHandlers::CPI16(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::CPI16", g_cpxi2);
  return Scalar<tqacc::SPixelComplexI16>(package, ___ct);
}
Result CImage2DHandlers::RGB32(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::RGB32", g_rgb32);
  return Colour<tqacc::SPixelRGBA>(package, ___ct);
}
Result CImage2DHandlers::BGR32(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::BGR32", g_bgr32);
  return Colour<tqacc::SPixelABGR>(package, ___ct);
}
Result CImage2DHandlers::RGB24(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::RGB24", g_rgb24);
  return Colour<tqacc::SPixelRGB24>(package, ___ct);
}
Result CImage2DHandlers::BGR24(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::BGR24", g_bgr24);
  return Colour<tqacc::SPixelBGR24>(package, ___ct);
}
Result CImage2DHandlers::COF32(Package& package) {
  tqcore::CCoreTrace ___ct("tq_en_histogram::CImage2DHandlers::COF32", g_rgb32);
  return FloatColour(package, ___ct);
}

// The pixel types "HISTOGRAM" does not count: "Not implemented", slot untouched.
Result CImage2DHandlers::CPI32(Package&) {
  return Refuse(tqcore::CCoreTrace("tq_en_histogram::CImage2DHandlers::CPI32", g_cpxi4));
}
Result CImage2DHandlers::CPU16(Package&) {
  return Refuse(tqcore::CCoreTrace("tq_en_histogram::CImage2DHandlers::CPU16", g_cpxu2));
}
Result CImage2DHandlers::CPU32(Package&) {
  return Refuse(tqcore::CCoreTrace("tq_en_histogram::CImage2DHandlers::CPU32", g_cpxu4));
}
Result CImage2DHandlers::UNDEF(Package&) {
  return Refuse(tqcore::CCoreTrace("tq_en_histogram::CImage2DHandlers::UNDEF", g_undef));
}
Result CImage2DHandlers::RGB16(Package&) {
  return Refuse(tqcore::CCoreTrace("tq_en_histogram::CImage2DHandlers::RGB16", g_rgb16));
}

}  // namespace tq_en_histogram
