#pragma once
// Helpers of the image-processing tests: images from value tables and back, python3 oracles
// with numpy and scipy (skipped when missing); result texts and the console capture are the
// image tests' own.
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../acc/tests/acc_image2d_support.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_expected.h"
#include "tq_test.h"

namespace improctest {

using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline tqacc::CImage2D NewImage(uint32_t w, uint32_t h, tqacc::PixelType type) { return tqacctest::InRAM(w, h, type); }

// A w x h image of pixel record P whose pixels, row by row, are set by set(pixel, value).
template <typename P, typename V, typename Set>
tqacc::CImage2D ImageOf(uint32_t w, uint32_t h, const std::vector<V>& values, Set&& set) {
  tqacc::CImage2D image = NewImage(w, h, tqacc::PixelTypeFor<P>());
  tqacc::CImage2DPixelWriter<P> writer(image);
  for (uint32_t y = 0; y < h; ++y) {
    P* row = ValueOf(writer.scanlineAt(0, y));
    for (uint32_t x = 0; x < w; ++x) set(row[x], values.at(size_t(y) * w + x));
  }
  return image;
}

inline tqacc::CImage2D Real32(uint32_t w, uint32_t h, const std::vector<float>& values) {
  return ImageOf<tqacc::SPixelF32>(w, h, values, [](tqacc::SPixelF32& p, float v) { p.f4Px = v; });
}
inline tqacc::CImage2D Gray16(uint32_t w, uint32_t h, const std::vector<uint16_t>& values) {
  return ImageOf<tqacc::SPixelGray16>(w, h, values, [](tqacc::SPixelGray16& p, uint16_t v) { p.u2Px = v; });
}

// Every pixel of an image of record P, row by row, as read by get(pixel).
template <typename P, typename Get>
auto PixelsOf(const tqacc::CImage2D& image, Get&& get) {
  std::vector<decltype(get(P{}))> out;
  tqacc::CImage2DPixelReader<P> reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const P* row = ValueOf(reader.scanlineAt(0, y));
    for (uint64_t x = 0; x < image.widthInPixel(); ++x) out.push_back(get(row[x]));
  }
  return out;
}
inline std::vector<float> Real32Pixels(const tqacc::CImage2D& image) {
  return PixelsOf<tqacc::SPixelF32>(image, [](const tqacc::SPixelF32& p) { return p.f4Px; });
}
inline std::vector<uint16_t> Gray16Pixels(const tqacc::CImage2D& image) {
  return PixelsOf<tqacc::SPixelGray16>(image, [](const tqacc::SPixelGray16& p) { return p.u2Px; });
}

template <typename T>
void WriteRaw(const std::string& path, const std::vector<T>& values) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(values.data()),
                                               static_cast<std::streamsize>(values.size() * sizeof(T)));
}
template <typename T>
std::vector<T> ReadRaw(const std::string& path) {
  const std::string bytes = tqtest::ReadFile(path);
  std::vector<T> values(bytes.size() / sizeof(T));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

// Every value within tolerance(expected) of the oracle's; where names the first that is not.
template <typename T, typename Tol, typename Where>
void ExpectClose(const std::vector<double>& expected, const std::vector<T>& got, Tol&& tolerance, Where&& where) {
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(expected[i], static_cast<double>(got[i]), tolerance(expected[i])) << where(i);
  }
}
// n values drawn from dist by a generator of the given seed.
template <typename Dist>
std::vector<float> RandomFloats(size_t n, uint32_t seed, Dist dist) {
  std::mt19937 rng(seed);
  std::vector<float> out(n);
  for (float& v : out) v = dist(rng);
  return out;
}

inline double Relative1e9(double v) { return 1e-9 * std::max(1.0, std::fabs(v)); }

}  // namespace improctest

// Runs a python3 program with numpy (np) and scipy imported and the test's temporary folder as
// its first argument (sys.argv[1]); skips the test when python3, numpy or scipy is missing.
#define IMPROC_SCIPY(program)                                                                                  \
  do {                                                                                                         \
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";                          \
    const auto tqProbe = tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy, scipy.ndimage, scipy.interpolate"}); \
    if (0 != tqProbe.exitCode) GTEST_SKIP() << "numpy or scipy missing";                                       \
    const auto tqRun = tqtest::RunProcess(                                                                     \
        {"/usr/bin/python3", "-c", std::string("import sys\nimport numpy as np\nimport scipy.ndimage, scipy.interpolate\n") + program, \
         tqtest::TempDir()});                                                                                  \
    ASSERT_EQ(0, tqRun.exitCode) << tqRun.err;                                                                 \
  } while (0)
