#pragma once
// The tile scan of the analyzer "STATS", one template per family: scalar (grey-level, real and
// colour pixels) and complex. A handler loads its slot's running statistics, resolves the
// tile's rows through the typed reader's row table, visits every pixel of the tile's own
// area, and stores the statistics back. Each handler's source module instantiates the scan
// for its own pixel record only.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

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

template <typename T>
Result ScanScalar(Package& package) {
  constexpr EFamily kFamily = FamilyOf<T>();
  int32_t nPx0 = 0, nNull0 = 0, nSat0 = 0;
  float min = 0.0f, max = 0.0f, avg = 0.0f;
  double acc = 0.0, nullVal = 0.0;
  uint8_t satMode = 0, hasNilPixel = 0;
  loadScalarStats(package.properties, nPx0, nNull0, nSat0, min, max, avg, acc, satMode, nullVal, hasNilPixel);
  Vec3f rgbMin{}, rgbMax{}, rgbAvg{}, rgbAcc{};
  if constexpr (kFamily == EFamily::kCOLOUR) {
    loadRGBStats(package.properties, rgbMin, rgbMax, rgbAvg, rgbAcc, std::is_same_v<T, tqacc::SPixelRGBF32>);
  }

  int64_t nPx = nPx0, nNull = nNull0, nSat = nSat0;
  const bool nilTest = (1 == hasNilPixel);
  const bool satTest = (1 == satMode) && kFamily == EFamily::kREAL;
  const float nullF = static_cast<float>(nullVal);
  auto scanned = ForEachRow<T>(package.imgInput, [&](const T* row, uint64_t width) {
    double rowAcc = 0.0;
    for (uint64_t c = 0; c < width; ++c) {
      const T& px = row[c];
      const float v = ScalarOf(px);
      nNull += (v == 0.0f);
      bool accepted = true;
      if constexpr (kFamily == EFamily::kREAL) accepted = std::isfinite(v);
      if (nilTest && v == nullF) accepted = false;
      if (satTest && IsExtreme(v)) {
        ++nSat;
        continue;
      }
      if constexpr (kFamily == EFamily::kCOLOUR) {
        const Vec3f ch = ChannelsOf(px);
        for (size_t k = 0; k < 3; ++k) {
          if (ch.m_v[k] < rgbMin.m_v[k]) rgbMin.m_v[k] = ch.m_v[k];
          if (ch.m_v[k] > rgbMax.m_v[k]) rgbMax.m_v[k] = ch.m_v[k];
          if (accepted) rgbAcc.m_v[k] += ch.m_v[k];
        }
      }
      if (accepted) {
        min = v < min ? v : min;
        max = v > max ? v : max;
        rowAcc += static_cast<double>(v);
        ++nPx;
      }
    }
    acc += rowAcc;
  });
  if (scanned.isError()) return scanned.error();

  const int32_t count = SaturatedCount(nPx);
  avg = static_cast<float>(acc / static_cast<double>(nPx));
  storeScalarStats(package.properties, count, SaturatedCount(nNull), SaturatedCount(nSat), min, max, avg, acc);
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
