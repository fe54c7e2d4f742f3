// The spectrum shifts against numpy's fftshift, their placements and the calls they refuse.
#include <string>
#include <vector>

#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

template <typename P>
P Value(double v) {
  if constexpr (std::is_same_v<P, tqacc::SPixelComplexF64>) return C64(v, -v);
  else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) return P{v};
  else return P{static_cast<float>(v)};
}
template <typename P>
Cpx AsComplex(const P& p) {
  if constexpr (std::is_same_v<P, tqacc::SPixelComplexF64>) return Cpx(p.vPx.m_v[0], p.vPx.m_v[1]);
  else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) return Cpx(p.f8Px, 0);
  else return Cpx(p.f4Px, 0);
}

// An image whose pixel (x, y) holds 10 y + x + 1.
template <typename P>
CImage2D Numbered(uint32_t w, uint32_t h) {
  std::vector<P> px;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px.push_back(Value<P>(10.0 * y + x + 1));
  return Make<P>(w, h, px);
}

template <typename P>
std::vector<Cpx> Values(const CImage2D& image) {
  std::vector<Cpx> v;
  for (const P& p : Read<P>(image)) v.push_back(AsComplex(p));
  return v;
}

// Every byte of the image's rows.
std::vector<uint8_t> Bytes(const CImage2D& image) {
  std::vector<uint8_t> bytes;
  tqacc::CImage2DReader reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const unsigned char* row = ValueOf(reader.scanlineAt(0, y));
    bytes.insert(bytes.end(), row, row + image.widthInPixel() * image.depthInBytes());
  }
  return bytes;
}

template <typename P>
void CheckAgainstNumpy(FnFFTShift shift, uint32_t w, uint32_t h) {
  SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + tqacc::PixelTypeToString(tqacc::PixelTypeFor<P>()));
  CImage2D in = Numbered<P>(w, h);
  CImage2D out = tqacctest::InRAM(w, h, tqacc::PixelTypeFor<P>());
  ASSERT_EQ("", ErrorOf(shift(in, out)));
  EXPECT_EQ(numpy::Run("r = np.fft.fftshift(a)", w, h, Values<P>(in)), Values<P>(out));
}

}  // namespace

TEST_F(EnFft, ShiftsEqualNumpyFftshift) {
  SKIP_WITHOUT_NUMPY();
  auto f64 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTF64);
  auto f32 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTF32);
  auto c64 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTCPXF64);
  for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 4}, {5, 3}, {1, 1}, {2, 2}, {6, 1}, {1, 7}}) {
    CheckAgainstNumpy<tqacc::SPixelF64>(f64, w, h);
    CheckAgainstNumpy<tqacc::SPixelF32>(f32, w, h);
    CheckAgainstNumpy<tqacc::SPixelComplexF64>(c64, w, h);
  }
}

TEST_F(EnFft, ShiftPlacements) {
  auto f32 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTF32);
  auto f64 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTF64);
  auto c64 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTCPXF64);
  // 4 x 4: (0, 0) lands at (2, 2), (3, 3) at (1, 1).
  CImage2D in = Numbered<tqacc::SPixelF32>(4, 4), out = tqacctest::InRAM(4, 4, tqacc::REAL32);
  ASSERT_EQ("", ErrorOf(f32(in, out)));
  EXPECT_EQ(1.0f, Read<tqacc::SPixelF32>(out)[2 * 4 + 2].f4Px);
  EXPECT_EQ(34.0f, Read<tqacc::SPixelF32>(out)[1 * 4 + 1].f4Px);
  // 5 x 3: (0, 0) -> (2, 1), (3, 0) -> (0, 1), (0, 2) -> (2, 0).
  CImage2D in5 = Numbered<tqacc::SPixelF64>(5, 3), out5 = tqacctest::InRAM(5, 3, tqacc::REAL64);
  ASSERT_EQ("", ErrorOf(f64(in5, out5)));
  const auto v5 = Read<tqacc::SPixelF64>(out5);
  EXPECT_EQ(1.0, v5[1 * 5 + 2].f8Px);
  EXPECT_EQ(4.0, v5[1 * 5 + 0].f8Px);
  EXPECT_EQ(21.0, v5[0 * 5 + 2].f8Px);
  // Twice on an even 6 x 4 image restores it; twice on 5 x 5 moves every pixel one place left
  // and up, circularly.
  CImage2D even = Numbered<tqacc::SPixelComplexF64>(6, 4);
  CImage2D once = tqacctest::InRAM(6, 4, tqacc::CPXF64), twice = tqacctest::InRAM(6, 4, tqacc::CPXF64);
  ASSERT_EQ("", ErrorOf(c64(even, once)));
  ASSERT_EQ("", ErrorOf(c64(once, twice)));
  EXPECT_EQ(Values<tqacc::SPixelComplexF64>(even), Values<tqacc::SPixelComplexF64>(twice));
  CImage2D odd = Numbered<tqacc::SPixelF64>(5, 5);
  CImage2D odd1 = tqacctest::InRAM(5, 5, tqacc::REAL64), odd2 = tqacctest::InRAM(5, 5, tqacc::REAL64);
  ASSERT_EQ("", ErrorOf(f64(odd, odd1)));
  ASSERT_EQ("", ErrorOf(f64(odd1, odd2)));
  const auto o = Read<tqacc::SPixelF64>(odd2);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(10.0 * ((y + 1) % 5) + (x + 1) % 5 + 1, o[y * 5 + x].f8Px);
}

TEST_F(EnFft, ShiftsRefuseBadCallsBeforeWritingAnything) {
  auto f64 = fastlet<FnFFTShift>(TQ_FASTLET_FFT_FFTSHIFTF64);
  const std::vector<tqacc::SPixelF64> marks(12, {-5.0});
  const struct {
    const char* name;
    CImage2D in;
    CImage2D out;
    const char* message;
  } cases[] = {
      {"NIL input", CImage2D(), Make<tqacc::SPixelF64>(4, 3, marks), "Error, the input image is NIL."},
      {"narrower output", Numbered<tqacc::SPixelF64>(4, 3), Make<tqacc::SPixelF64>(3, 4, marks),
       "Error, the input and output images must have the same width dimension."},
      {"fewer rows", Numbered<tqacc::SPixelF64>(4, 4), Make<tqacc::SPixelF64>(4, 3, marks),
       "Error, the input and output images must have the same height dimension."},
      {"input of another type", Numbered<tqacc::SPixelF32>(4, 3), tqacctest::InRAM(4, 3, tqacc::REAL32),
       "Unsupported pixel type."},
      {"output of another type", Numbered<tqacc::SPixelF64>(4, 3), tqacctest::InRAM(4, 3, tqacc::CPXF64),
       "Error, the input and output images must have the same pixel type."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImage2D out = c.out;
    const std::vector<uint8_t> before = Bytes(out);
    tqacctest::CConsoleCapture console;
    EXPECT_EQ(c.message, ErrorOf(f64(c.in, out)));
    EXPECT_EQ(before, Bytes(out));
    EXPECT_EQ("", console.errText);
  }
  CImage2D in = Numbered<tqacc::SPixelF64>(2, 2), out = Make<tqacc::SPixelF64>(2, 2, {{0}, {0}, {0}, {0}});
  out.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorOf(f64(in, out)));
}
