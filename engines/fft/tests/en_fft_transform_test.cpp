// FFT::FFT and FFT::FFT1D against numpy: forward transforms of every family of input, inverse
// transforms and their scaling, in-place, sub-image and read-only images.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

constexpr uint32_t kW = 7, kH = 5;

// Luminance as the engine defines it: channels over 255, weighted in float, green + red + blue.
float Luminance(uint8_t r, uint8_t g, uint8_t b) {
  const float y = (float(g) / 255.0f) * 0.7152f + (float(r) / 255.0f) * 0.2126f;
  return y + (float(b) / 255.0f) * 0.0722f;
}

// One input family: the image and the values the engine transforms.
struct SInput {
  const char* name;
  CImage2D image;
  std::vector<Cpx> values;
  bool wide;  // a CPXF64 spectrum
};

std::vector<SInput> Inputs() {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> real(-10.0, 10.0);
  std::uniform_int_distribution<int> byte(0, 255), i16(-32768, 32767);
  const size_t n = size_t(kW) * kH;
  std::vector<SInput> inputs;
  {
    std::vector<tqacc::SPixelF32> px(n);
    std::vector<Cpx> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = px[i].f4Px = static_cast<float>(real(rng));
    inputs.push_back({"REAL32", Make(kW, kH, px), v, false});
  }
  {
    std::vector<tqacc::SPixelGray8> px(n);
    std::vector<Cpx> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = px[i].btPx = static_cast<uint8_t>(byte(rng));
    inputs.push_back({"GRAY8", Make(kW, kH, px), v, false});
  }
  {
    std::vector<tqacc::SPixelRGB24> px(n);
    std::vector<Cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
      px[i] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
      v[i] = Luminance(px[i].btR, px[i].btG, px[i].btB);
    }
    inputs.push_back({"RGB24", Make(kW, kH, px), v, false});
  }
  {
    std::vector<tqacc::SPixelComplexI16> px(n);
    std::vector<Cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
      px[i].vPx.m_v[0] = int16_t(i16(rng)), px[i].vPx.m_v[1] = int16_t(i16(rng));
      v[i] = Cpx(px[i].vPx.m_v[0], px[i].vPx.m_v[1]);
    }
    inputs.push_back({"CPXI16", Make(kW, kH, px), v, false});
  }
  {
    std::vector<tqacc::SPixelF64> px(n);
    std::vector<Cpx> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = px[i].f8Px = real(rng) * 1e3;
    inputs.push_back({"REAL64", Make(kW, kH, px), v, true});
  }
  return inputs;
}

}  // namespace

TEST_F(EnFft, ForwardTransformsOfEveryFamilyEqualNumpy) {
  SKIP_WITHOUT_NUMPY();
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  for (SInput& in : Inputs()) {
    SCOPED_TRACE(in.name);
    CImage2D out = tqacctest::InRAM(kW, kH, in.wide ? tqacc::CPXF64 : tqacc::CPXF32);
    uint64_t height = 0;
    ASSERT_EQ("", ErrorOf(fft(in.image, "DIRECT", workDir().c_str(), out, height)));
    EXPECT_EQ(kH, height);
    const auto expected = numpy::Run("r = np.fft.fft2(a)", kW, kH, in.values);
    if (in.wide) ExpectClose(expected, ReadComplex<tqacc::SPixelComplexF64>(out), 1e-12);
    else ExpectClose(expected, ReadComplex<tqacc::SPixelComplexF32>(out), 1e-4);
  }
}

TEST_F(EnFft, InverseTransformsGiveTheInputBack) {
  SKIP_WITHOUT_NUMPY();
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  SInput in = Inputs().back();
  ASSERT_STREQ("REAL64", in.name);
  CImage2D spectrum = tqacctest::InRAM(kW, kH, tqacc::CPXF64);
  uint64_t height = 0;
  ASSERT_EQ("", ErrorOf(fft(in.image, "DIRECT", workDir().c_str(), spectrum, height)));
  // Into REAL64: the real parts divided by W x H; into CPXF64: the whole values.
  CImage2D real = tqacctest::InRAM(kW, kH, tqacc::REAL64);
  ASSERT_EQ("", ErrorOf(fft(spectrum, "INVERSE", workDir().c_str(), real, height)));
  CImage2D complex = tqacctest::InRAM(kW, kH, tqacc::CPXF64);
  ASSERT_EQ("", ErrorOf(fft(spectrum, "INVERSE", workDir().c_str(), complex, height)));
  std::vector<Cpx> fromReal;
  for (const auto& p : Read<tqacc::SPixelF64>(real)) fromReal.emplace_back(p.f8Px, 0.0);
  ExpectClose(in.values, fromReal, 1e-12);
  ExpectClose(in.values, ReadComplex<tqacc::SPixelComplexF64>(complex), 1e-12);
  // The inverse of an arbitrary spectrum is numpy's ifft2 (scaled by 1 / (W x H)).
  ExpectClose(numpy::Run("r = np.fft.ifft2(a)", kW, kH, ReadComplex<tqacc::SPixelComplexF64>(spectrum)),
              ReadComplex<tqacc::SPixelComplexF64>(complex), 1e-12);
}

TEST_F(EnFft, SinglePrecisionRoundTripIntoRealAndComplex) {
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  const std::vector<tqacc::SPixelF32> values = {{1}, {-2}, {3.5f}, {4}, {0}, {7}, {-1}, {2}};
  CImage2D in = Make<tqacc::SPixelF32>(4, 2, values);
  CImage2D spectrum = tqacctest::InRAM(4, 2, tqacc::CPXF32);
  uint64_t height = 0;
  ASSERT_EQ("", ErrorOf(fft(in, "DIRECT", workDir().c_str(), spectrum, height)));
  EXPECT_FLOAT_EQ(14.5f, Read<tqacc::SPixelComplexF32>(spectrum)[0].vPx.m_v[0]);
  CImage2D real = tqacctest::InRAM(4, 2, tqacc::REAL32);
  CImage2D complex = tqacctest::InRAM(4, 2, tqacc::CPXF32);
  ASSERT_EQ("", ErrorOf(fft(spectrum, "INVERSE", workDir().c_str(), real, height)));
  ASSERT_EQ("", ErrorOf(fft(spectrum, "INVERSE", workDir().c_str(), complex, height)));
  const auto r = Read<tqacc::SPixelF32>(real);
  const auto c = Read<tqacc::SPixelComplexF32>(complex);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_NEAR(values[i].f4Px, r[i].f4Px, 1e-5) << i;
    EXPECT_NEAR(values[i].f4Px, c[i].vPx.m_v[0], 1e-5) << i;
    EXPECT_NEAR(0.0f, c[i].vPx.m_v[1], 1e-5) << i;
  }
}

TEST_F(EnFft, OneDimensionalTransformsRunAlongRowsOrColumns) {
  SKIP_WITHOUT_NUMPY();
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  std::vector<tqacc::SPixelF64> px(12);
  std::vector<Cpx> values(12);
  for (size_t i = 0; i < px.size(); ++i) values[i] = px[i].f8Px = std::sin(double(i) * 1.7) * 10.0 + double(i);
  CImage2D in = Make<tqacc::SPixelF64>(4, 3, px);
  const struct {
    bool rows;
    const char* oracle;
  } cases[] = {{true, "r = np.fft.fft(a, axis=1)"}, {false, "r = np.fft.fft(a, axis=0)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oracle);
    CImage2D out = tqacctest::InRAM(4, 3, tqacc::CPXF64);
    uint64_t height = 0;
    ASSERT_EQ("", ErrorOf(fft1d(in, "DIRECT", workDir().c_str(), c.rows, out, height)));
    EXPECT_EQ(3u, height);
    ExpectClose(numpy::Run(c.oracle, 4, 3, values), ReadComplex<tqacc::SPixelComplexF64>(out), 1e-12);
  }
  // A constant image: only column 0 (rows) or row 0 (columns) is non-zero.
  CImage2D flat = Make<tqacc::SPixelF64>(4, 3, std::vector<tqacc::SPixelF64>(12, {2.0}));
  for (bool rows : {true, false}) {
    CImage2D out = tqacctest::InRAM(4, 3, tqacc::CPXF64);
    uint64_t height = 0;
    ASSERT_EQ("", ErrorOf(fft1d(flat, "DIRECT", workDir().c_str(), rows, out, height)));
    const auto v = ReadComplex<tqacc::SPixelComplexF64>(out);
    for (size_t i = 0; i < v.size(); ++i) {
      const bool lead = rows ? (i % 4 == 0) : (i < 4);
      EXPECT_NEAR(lead ? (rows ? 8.0 : 6.0) : 0.0, std::abs(v[i]), 1e-12) << i << (rows ? " rows" : " columns");
    }
  }
}

TEST_F(EnFft, OneDimensionalInverseDividesByTheTransformLength) {
  SKIP_WITHOUT_NUMPY();
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  std::vector<tqacc::SPixelComplexF64> px(18);
  std::vector<Cpx> values(18);
  for (size_t i = 0; i < px.size(); ++i) {
    px[i] = C64(double(i) - 4.0, std::cos(double(i)));
    values[i] = Cpx(px[i].vPx.m_v[0], px[i].vPx.m_v[1]);
  }
  CImage2D spectrum = Make<tqacc::SPixelComplexF64>(6, 3, px);
  const struct {
    bool rows;
    const char* oracle;
  } cases[] = {{true, "r = np.fft.ifft(a, axis=1)"}, {false, "r = np.fft.ifft(a, axis=0)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oracle);
    const auto expected = numpy::Run(c.oracle, 6, 3, values);
    CImage2D complex = tqacctest::InRAM(6, 3, tqacc::CPXF64);
    CImage2D real = tqacctest::InRAM(6, 3, tqacc::REAL64);
    uint64_t height = 0;
    ASSERT_EQ("", ErrorOf(fft1d(spectrum, "INVERSE", workDir().c_str(), c.rows, complex, height)));
    ASSERT_EQ("", ErrorOf(fft1d(spectrum, "INVERSE", workDir().c_str(), c.rows, real, height)));
    ExpectClose(expected, ReadComplex<tqacc::SPixelComplexF64>(complex), 1e-12);
    const auto r = Read<tqacc::SPixelF64>(real);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(expected[i].real(), r[i].f8Px, 1e-12) << i;
  }
  EXPECT_EQ(values, ReadComplex<tqacc::SPixelComplexF64>(spectrum));
}

TEST_F(EnFft, InPlaceSubImageAndReadOnlyImages) {
  SKIP_WITHOUT_NUMPY();
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  // A 9 x 8 CPXF32 parent; the 5 x 4 window at (2, 3) is the input.
  std::vector<tqacc::SPixelComplexF32> px(72);
  for (size_t i = 0; i < px.size(); ++i) px[i] = C32(float(i % 9) * 0.5f - float(i / 9), float(i % 5));
  CImage2D parent = Make<tqacc::SPixelComplexF32>(9, 8, px);
  CImage2D window = ValueOf(parent.subImage(2, 3, 5, 4));
  std::vector<Cpx> values;
  for (uint64_t y = 3; y < 7; ++y)
    for (uint64_t x = 2; x < 7; ++x) values.emplace_back(px[y * 9 + x].vPx.m_v[0], px[y * 9 + x].vPx.m_v[1]);
  window.setReadOnly(true);
  // Output: a 5 x 4 window at (1, 1) of a 7 x 6 image; its other pixels stay untouched.
  std::vector<tqacc::SPixelComplexF32> marks(42, C32(-7.0f, 7.0f));
  CImage2D target = Make<tqacc::SPixelComplexF32>(7, 6, marks);
  CImage2D targetWindow = ValueOf(target.subImage(1, 1, 5, 4));
  uint64_t height = 0;
  ASSERT_EQ("", ErrorOf(fft(window, "DIRECT", workDir().c_str(), targetWindow, height)));
  ExpectClose(numpy::Run("r = np.fft.fft2(a)", 5, 4, values), ReadComplex<tqacc::SPixelComplexF32>(targetWindow), 1e-5);
  ASSERT_EQ("", ErrorOf(fft1d(window, "DIRECT", workDir().c_str(), false, targetWindow, height)));
  ExpectClose(numpy::Run("r = np.fft.fft(a, axis=0)", 5, 4, values),
              ReadComplex<tqacc::SPixelComplexF32>(targetWindow), 1e-5);
  const auto all = Read<tqacc::SPixelComplexF32>(target);
  for (uint64_t i = 0; i < all.size(); ++i) {
    const uint64_t x = i % 7, y = i / 7;
    if (x >= 1 && x < 6 && y >= 1 && y < 5) continue;
    EXPECT_EQ(-7.0f, all[i].vPx.m_v[0]) << i;
  }
  // The read-only input was only read.
  EXPECT_EQ(px[3 * 9 + 2].vPx.m_v[0], Read<tqacc::SPixelComplexF32>(window)[0].vPx.m_v[0]);
  // The same CPXF64 image as input and output is transformed in place; a 1 x N image is a
  // 1-D transform of length N.
  std::vector<tqacc::SPixelComplexF64> column = {C64(1, 0), C64(2, 1), C64(-3, 0.5), C64(4, 4), C64(0, -2)};
  CImage2D image = Make<tqacc::SPixelComplexF64>(1, 5, column);
  std::vector<Cpx> colValues;
  for (const auto& p : column) colValues.emplace_back(p.vPx.m_v[0], p.vPx.m_v[1]);
  ASSERT_EQ("", ErrorOf(fft(image, "DIRECT", workDir().c_str(), image, height)));
  ExpectClose(numpy::Run("r = np.fft.fft(a, axis=0)", 1, 5, colValues), ReadComplex<tqacc::SPixelComplexF64>(image),
              1e-12);
}
