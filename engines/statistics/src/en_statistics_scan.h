#pragma once
// The tile scan of the analyzer "STATS", one template per family: scalar (grey-level, real and
// colour pixels) and complex. A handler loads its slot's running statistics, resolves the
// tile's rows through the typed reader's row table, visits every pixel of the tile's own
// area, and stores the statistics back. Each handler's source module instantiates the scan
// for its own pixel record only.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_intensity.h"
#include "core_array.h"
#include "en_statistics.h"

namespace tq_en_statistics {

enum class EFamily { kGREY, kREAL, kCOLOUR, kCOMPLEX };

template <typename T>
constexpr EFamily FamilyOf() {
  if constexpr (std::is_same_v<T, tqacc::SPixelGray8> || std::is_same_v<T, tqacc::SPixelGray16>) return EFamily::kGREY;
  else if constexpr (std::is_same_v<T, tqacc::SPixelF32> || std::is_same_v<T, tqacc::SPixelF64>) return EFamily::kREAL;
  else if constexpr (std::is_same_v<T, tqacc::SPixelComplexF32> || std::is_same_v<T, tqacc::SPixelComplexF64> ||
                     std::is_same_v<T, tqacc::SPixelComplexI16>)
    return EFamily::kCOMPLEX;
  else return EFamily::kCOLOUR;
}

// The single-precision value of a grey-level, real or colour pixel.
template <typename T>
inline float ScalarOf(const T& p) {
  if constexpr (std::is_same_v<T, tqacc::SPixelGray8>) return static_cast<float>(p.btPx);
  else if constexpr (std::is_same_v<T, tqacc::SPixelGray16>) return static_cast<float>(p.u2Px);
  else if constexpr (std::is_same_v<T, tqacc::SPixelF32>) return p.f4Px;
  else if constexpr (std::is_same_v<T, tqacc::SPixelF64>) return static_cast<float>(p.f8Px);
  else return tqacc::PixelIntensity(p);
}

// Red, green and blue of a colour pixel, unscaled (the alpha byte plays no part).
template <typename T>
inline Vec3f ChannelsOf(const T& p) {
  if constexpr (std::is_same_v<T, tqacc::SPixelRGB24> || std::is_same_v<T, tqacc::SPixelBGR24>) {
    return Vec3f{static_cast<float>(p.btR), static_cast<float>(p.btG), static_cast<float>(p.btB)};
  } else if constexpr (std::is_same_v<T, tqacc::SPixelRGBA> || std::is_same_v<T, tqacc::SPixelABGR>) {
    return Vec3f{static_cast<float>(p.px.com.btR), static_cast<float>(p.px.com.btG),
                 static_cast<float>(p.px.com.btB)};
  } else {
    return p.vPx;
  }
}

// (modulus, real part, imaginary part) of a complex pixel, in single precision.
template <typename T>
inline Vec3f ComplexOf(const T& p) {
  return Vec3f{tqacc::PixelIntensity(p), static_cast<float>(p.vPx.m_v[0]), static_cast<float>(p.vPx.m_v[1])};
}

inline bool IsExtreme(float v) { return v == FLT_MAX || v == -FLT_MAX; }

// Calls visit(row pointer, width) for every row of the tile's own area, resolving the row
// table in runs of its capacity so that a tile of any height is scanned whole. The first
// row that cannot be resolved ends the scan with its error, before anything is stored.
template <typename T, typename Visit>
tqcore::CExpected<bool> ForEachRow(const tqacc::CImage2D& tile, Visit&& visit) {
  const uint64_t width = tile.effectiveWidth();
  const uint64_t height = tile.effectiveHeight();
  const uint64_t rows = tile.heightInPixel();
  tqacc::CImage2DPixelReader<T> reader(tile);
  tqcore::CArray<const T*, tqacc::kSCANLINE_ARRAY_SIZE> table;
  for (uint64_t first = 0; first < rows;) {
    tqcore::CExpected<uint64_t> resolved = reader.scanlineArrayAt(0, first, rows, table);
    if (resolved.isError()) return resolved.error();
    const uint64_t n = resolved.get();
    for (uint64_t i = 0; i < n && first + i < height; ++i) visit(table.at(i), width);
    first += n;
  }
  return true;
}

// Four single-precision values side by side (GCC vector extensions: SSE2 on every x86-64).
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));
typedef double v2d __attribute__((vector_size(16)));

// The single-precision values of four consecutive real pixels, as ScalarOf forms them.
template <typename T>
inline v4f Load4(const T* p) {
  typedef typename std::conditional<std::is_same_v<T, tqacc::SPixelF32>, float, double>::type E;
  typedef E v4e __attribute__((vector_size(4 * sizeof(E))));
  v4e v;
  std::memcpy(&v, p, sizeof(v));
  return __builtin_convertvector(v, v4f);
}

// The running values of a real scan, four pixels per step, two steps at a time. The tests that
// leave a pixel out are compile-time choices, so the common scan carries only the ones it needs.
struct SScalarVectors {
  v4f min[2], max[2];
  v2d acc[4] = {};
  v4i n[2] = {}, null[2] = {}, sat[2] = {};

  SScalarVectors(float min0, float max0) {
    for (int i = 0; i < 2; ++i) {
      min[i] = v4f{min0, min0, min0, min0};
      max[i] = v4f{max0, max0, max0, max0};
    }
  }

  template <bool kFiniteTest, bool kNilTest, bool kSatTest>
  inline void add(int i, v4f v, float nullF) {
    const v4f zero = {0.0f, 0.0f, 0.0f, 0.0f};
    null[i] -= (v == zero);
    v4i ok = {-1, -1, -1, -1};
    if constexpr (kFiniteTest) {
      const v4f magnitude = (v4f)((v4i)v & 0x7FFFFFFF);
      ok = (magnitude <= FLT_MAX);
    }
    if constexpr (kNilTest) ok &= ~(v == nullF);
    if constexpr (kSatTest) {
      const v4i saturated = (v == FLT_MAX) | (v == -FLT_MAX);
      sat[i] -= saturated;
      ok &= ~saturated;
    }
    // A left-out pixel becomes a NaN (all bits set), which neither comparison picks.
    const v4f candidate = (v4f)((v4i)v | ~ok);
    min[i] = candidate < min[i] ? candidate : min[i];
    max[i] = candidate > max[i] ? candidate : max[i];
    const v4f kept = (v4f)((v4i)v & ok);
    acc[2 * i] += __builtin_convertvector(__builtin_shufflevector(kept, kept, 0, 1), v2d);
    acc[2 * i + 1] += __builtin_convertvector(__builtin_shufflevector(kept, kept, 2, 3), v2d);
    n[i] -= ok;
  }

  template <bool kFiniteTest, bool kNilTest, bool kSatTest, typename T>
  inline uint64_t run(const T* p, uint64_t width, float nullF) {
    uint64_t c = 0;
    for (; c + 8 <= width; c += 8) {
      add<kFiniteTest, kNilTest, kSatTest>(0, Load4(p + c), nullF);
      add<kFiniteTest, kNilTest, kSatTest>(1, Load4(p + c + 4), nullF);
    }
    return c;
  }
};

// Grey-level samples are integers: eight 16-bit samples per step, summed exactly in 32-bit
// lanes (the same value as the double sum of their single-precision values, which are exact).
typedef uint16_t v8u16 __attribute__((vector_size(16)));
typedef int16_t v8i16 __attribute__((vector_size(16)));
typedef uint32_t v4u32 __attribute__((vector_size(16)));
typedef int32_t v4i32 __attribute__((vector_size(16)));

template <typename T>
inline v8u16 Load8(const T* p) {
  if constexpr (std::is_same_v<T, tqacc::SPixelGray16>) {
    v8u16 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  } else {
    // Eight bytes into the low half, each widened by a zero byte.
    return (v8u16)_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
}

// The running values of a grey-level run of at most kRUN pixels (no 16-bit lane count and no
// 32-bit lane sum can overflow within it). The extremes are kept with the sign bit flipped, so
// that the signed 16-bit minimum and maximum, single instructions on every x86-64, order the
// unsigned samples.
struct SGreyVectors {
  static constexpr uint64_t kRUN = 4096;
  static constexpr int16_t kLOW = INT16_MIN, kHIGH = INT16_MAX;  // samples 0 and 65535, flipped
  v8i16 min = {kHIGH, kHIGH, kHIGH, kHIGH, kHIGH, kHIGH, kHIGH, kHIGH};
  v8i16 max = {kLOW, kLOW, kLOW, kLOW, kLOW, kLOW, kLOW, kLOW};
  // Sums of the kept samples: with a no-data test, per sample lane widened to 32 bits; without,
  // per pair of lanes, of the flipped samples (each pair then lacks 65536 per step).
  v4u32 sum[2] = {};
  v4i32 pairSum = {};
  uint32_t steps = 0;
  v8i16 n = {}, null = {};

  // kNilTest: leave out the samples equal to nilValue.
  template <bool kNilTest>
  inline void add(v8u16 x, uint16_t nilValue) {
    const v8u16 zero = {};
    null -= (v8i16)(x == zero);
    const v8i16 flip = {kLOW, kLOW, kLOW, kLOW, kLOW, kLOW, kLOW, kLOW};
    const v8i16 flipped = (v8i16)x ^ flip;
    if constexpr (kNilTest) {
      const v8i16 ok = ~(v8i16)(x == nilValue);
      const v8i16 forMin = ok ? flipped : min;
      const v8i16 forMax = ok ? flipped : max;
      min = forMin < min ? forMin : min;
      max = forMax > max ? forMax : max;
      const v8u16 kept = (v8u16)((v8i16)x & ok);
      sum[0] += (v4u32)__builtin_shufflevector(kept, zero, 0, 8, 1, 9, 2, 10, 3, 11);
      sum[1] += (v4u32)__builtin_shufflevector(kept, zero, 4, 12, 5, 13, 6, 14, 7, 15);
      n -= ok;
    } else {
      min = flipped < min ? flipped : min;
      max = flipped > max ? flipped : max;
      const v8i16 ones = {1, 1, 1, 1, 1, 1, 1, 1};
      pairSum += (v4i32)_mm_madd_epi16((__m128i)flipped, (__m128i)ones);
      ++steps;
    }
  }

  template <bool kNilTest, typename T>
  inline void run(const T* p, uint64_t& c, uint64_t end, uint16_t nilValue) {
    for (; c + 8 <= end; c += 8) add<kNilTest>(Load8(p + c), nilValue);
  }

  // Lane k's kept sample count, extremes as samples and sum.
  int32_t countAt(int k) const { return n[k] + static_cast<int32_t>(steps); }
  uint16_t minAt(int k) const { return static_cast<uint16_t>(min[k] ^ kLOW); }
  uint16_t maxAt(int k) const { return static_cast<uint16_t>(max[k] ^ kLOW); }
  double sumAt(int k) const {
    double value = static_cast<double>(sum[k / 4][k % 4]);
    // The pair sums go to the even lanes.
    if (0 == k % 2) value += static_cast<double>(pairSum[k / 2]) + 65536.0 * static_cast<double>(steps);
    return value;
  }
};

// The running values of a scalar scan, kept in eight independent lanes so that consecutive
// pixels do not wait for each other's additions; the lanes are folded after the scan.
template <typename T>
struct SScalarLanes {
  static constexpr int kN = 8;
  static constexpr EFamily kFamily = FamilyOf<T>();
  double acc[kN] = {};
  float min[kN], max[kN];
  int32_t n[kN] = {}, null[kN] = {}, sat[kN] = {};
  Vec3f chMin[kN], chMax[kN], chAcc[kN];
  bool nilTest, satTest;
  float nullF;
  // The grey-level sample equal to the no-data value (above 65535 when no sample is).
  uint32_t nilSample;

  SScalarLanes(float min0, float max0, const Vec3f& chMin0, const Vec3f& chMax0, bool nil, bool satur, float nullValue)
      : nilTest(nil), satTest(satur), nullF(nullValue),
        nilSample((nullValue >= 0.0f && nullValue <= 65535.0f && nullValue == std::floor(nullValue))
                      ? static_cast<uint32_t>(nullValue)
                      : 0x10000u) {
    for (int j = 0; j < kN; ++j) {
      min[j] = min0, max[j] = max0, chMin[j] = chMin0, chMax[j] = chMax0;
      chAcc[j] = Vec3f{0.0f, 0.0f, 0.0f};
    }
  }

  // One pixel into lane j, without branches: a left-out pixel adds zeros.
  inline void add(int j, const T& px) {
    const float v = ScalarOf(px);
    null[j] += (v == 0.0f);
    bool ok = true;
    if constexpr (kFamily == EFamily::kREAL) ok = std::fabs(v) <= FLT_MAX;
    ok = ok & !(nilTest & (v == nullF));
    if constexpr (kFamily == EFamily::kREAL) {
      const bool saturated = satTest & IsExtreme(v);
      sat[j] += saturated;
      ok = ok & !saturated;
    }
    if constexpr (kFamily == EFamily::kCOLOUR) {
      const Vec3f ch = ChannelsOf(px);
      for (size_t k = 0; k < 3; ++k) {
        chMin[j].m_v[k] = ch.m_v[k] < chMin[j].m_v[k] ? ch.m_v[k] : chMin[j].m_v[k];
        chMax[j].m_v[k] = ch.m_v[k] > chMax[j].m_v[k] ? ch.m_v[k] : chMax[j].m_v[k];
        chAcc[j].m_v[k] += ok ? ch.m_v[k] : 0.0f;
      }
    }
    min[j] = (ok & (v < min[j])) ? v : min[j];
    max[j] = (ok & (v > max[j])) ? v : max[j];
    acc[j] += ok ? static_cast<double>(v) : 0.0;
    n[j] += ok;
  }

  inline void row(const T* p, uint64_t width) {
    uint64_t c = 0;
    if constexpr (kFamily == EFamily::kGREY) {
      const bool nil = nilTest && nilSample <= 0xFFFF;
      while (c + 8 <= width) {
        SGreyVectors v;
        const uint64_t end = (width - c > SGreyVectors::kRUN) ? c + SGreyVectors::kRUN : width;
        if (nil) v.run<true>(p, c, end, static_cast<uint16_t>(nilSample));
        else v.run<false>(p, c, end, 0);
        fold(v);
      }
    } else if constexpr (kFamily == EFamily::kREAL) {
      SScalarVectors v(min[0], max[0]);
      if (nilTest && satTest) c = v.run<true, true, true>(p, width, nullF);
      else if (nilTest) c = v.run<true, true, false>(p, width, nullF);
      else if (satTest) c = v.run<true, false, true>(p, width, nullF);
      else c = v.run<true, false, false>(p, width, nullF);
      fold(v);
    } else {
      for (; c + kN <= width; c += kN) {
        for (int j = 0; j < kN; ++j) add(j, p[c + j]);
      }
    }
    for (int j = 0; c < width; ++c, ++j) add(j, p[c]);
  }

  // A grey-level run into the lanes. A lane that kept no pixel is left as it was.
  inline void fold(const SGreyVectors& v) {
    for (int k = 0; k < 8; ++k) {
      const int32_t kept = v.countAt(k);
      n[k] += kept, null[k] += v.null[k];
      const bool any = 0 != kept;
      const float lo = static_cast<float>(v.minAt(k)), hi = static_cast<float>(v.maxAt(k));
      min[k] = (any && lo < min[k]) ? lo : min[k];
      max[k] = (any && hi > max[k]) ? hi : max[k];
      acc[k] += v.sumAt(k);
    }
  }

  // The vectors of one row into the lanes.
  inline void fold(const SScalarVectors& v) {
    for (int i = 0; i < 2; ++i) {
      for (int k = 0; k < 4; ++k) {
        const int j = 4 * i + k;
        min[j] = v.min[i][k] < min[j] ? v.min[i][k] : min[j];
        max[j] = v.max[i][k] > max[j] ? v.max[i][k] : max[j];
        n[j] += v.n[i][k], null[j] += v.null[i][k], sat[j] += v.sat[i][k];
      }
    }
    for (int i = 0; i < 4; ++i) acc[2 * i] += v.acc[i][0], acc[2 * i + 1] += v.acc[i][1];
  }
};

template <typename T>
Result ScanScalar(Package& package) {
  constexpr EFamily kFamily = FamilyOf<T>();
  constexpr bool kFloatChannels = std::is_same_v<T, tqacc::SPixelRGBF32>;
  int32_t nPx0 = 0, nNull0 = 0, nSat0 = 0;
  float min = 0.0f, max = 0.0f, avg = 0.0f;
  double acc = 0.0, nullVal = 0.0;
  uint8_t satMode = 0, hasNilPixel = 0;
  loadScalarStats(package.properties, nPx0, nNull0, nSat0, min, max, avg, acc, satMode, nullVal, hasNilPixel);
  Vec3f rgbMin{}, rgbMax{}, rgbAvg{}, rgbAcc{};
  if constexpr (kFamily == EFamily::kCOLOUR) {
    loadRGBStats(package.properties, rgbMin, rgbMax, rgbAvg, rgbAcc, kFloatChannels);
  }

  int64_t nPx = nPx0, nNull = nNull0, nSat = nSat0;
  SScalarLanes<T> lanes(min, max, rgbMin, rgbMax, 1 == hasNilPixel, 1 == satMode && kFamily == EFamily::kREAL,
                        static_cast<float>(nullVal));
  auto scanned = ForEachRow<T>(package.imgInput, [&](const T* row, uint64_t width) {
    lanes.row(row, width);
    // Per-row folding keeps the 32-bit lane counters far from their limit.
    for (int j = 0; j < SScalarLanes<T>::kN; ++j) {
      nPx += lanes.n[j], nNull += lanes.null[j], nSat += lanes.sat[j];
      lanes.n[j] = lanes.null[j] = lanes.sat[j] = 0;
    }
  });
  if (scanned.isError()) return scanned.error();

  for (int j = 0; j < SScalarLanes<T>::kN; ++j) {
    min = lanes.min[j] < min ? lanes.min[j] : min;
    max = lanes.max[j] > max ? lanes.max[j] : max;
    acc += lanes.acc[j];
    for (size_t k = 0; k < 3; ++k) {
      rgbMin.m_v[k] = lanes.chMin[j].m_v[k] < rgbMin.m_v[k] ? lanes.chMin[j].m_v[k] : rgbMin.m_v[k];
      rgbMax.m_v[k] = lanes.chMax[j].m_v[k] > rgbMax.m_v[k] ? lanes.chMax[j].m_v[k] : rgbMax.m_v[k];
      rgbAcc.m_v[k] += lanes.chAcc[j].m_v[k];
    }
  }
  avg = static_cast<float>(acc / static_cast<double>(nPx));
  storeScalarStats(package.properties, SaturatedCount(nPx), SaturatedCount(nNull), SaturatedCount(nSat), min, max,
                   avg, acc);
  if constexpr (kFamily == EFamily::kCOLOUR) {
    for (size_t k = 0; k < 3; ++k)
      rgbAvg.m_v[k] = static_cast<float>(static_cast<double>(rgbAcc.m_v[k]) / static_cast<double>(nPx));
    storeRGBStats(package.properties, rgbMin, rgbMax, rgbAvg, rgbAcc);
  }
  return true;
}

template <typename T>
Result ScanComplex(Package& package) {
  constexpr bool kFloat = !std::is_same_v<T, tqacc::SPixelComplexI16>;
  int32_t nPx0 = 0, nNull0 = 0, nSat0 = 0;
  Vec3f min{}, max{}, avg{};
  Vec3d acc{};
  double nullVal = 0.0;
  uint8_t satMode = 0, hasNilPixel = 0;
  loadComplexStats(package.properties, nPx0, nNull0, nSat0, min, max, avg, acc, satMode, nullVal, hasNilPixel);

  int64_t nPx = nPx0, nNull = nNull0, nSat = nSat0;
  const bool nilTest = (1 == hasNilPixel);
  const bool satTest = kFloat && (1 == satMode);
  const float nullF = static_cast<float>(nullVal);
  auto scanned = ForEachRow<T>(package.imgInput, [&](const T* row, uint64_t width) {
    for (uint64_t c = 0; c < width; ++c) {
      const Vec3f q = ComplexOf(row[c]);
      const float m = q.m_v[0];
      nNull += (m == 0.0f);
      bool accepted = true;
      if constexpr (kFloat) accepted = std::isfinite(m);
      if (nilTest && m == nullF) accepted = false;
      if (satTest && (IsExtreme(q.m_v[1]) || IsExtreme(q.m_v[2]))) {
        ++nSat;
        continue;
      }
      if (!accepted) continue;
      for (size_t k = 0; k < 3; ++k) {
        if (q.m_v[k] < min.m_v[k]) min.m_v[k] = q.m_v[k];
        if (q.m_v[k] > max.m_v[k]) max.m_v[k] = q.m_v[k];
        acc.m_v[k] += static_cast<double>(q.m_v[k]);
      }
      ++nPx;
    }
  });
  if (scanned.isError()) return scanned.error();

  for (size_t k = 0; k < 3; ++k) avg.m_v[k] = static_cast<float>(acc.m_v[k] / static_cast<double>(nPx));
  storeComplexStats(package.properties, SaturatedCount(nPx), SaturatedCount(nNull), SaturatedCount(nSat), min, max,
                    avg, acc);
  return true;
}

}  // namespace tq_en_statistics
