// The per-pixel passes around a transform: real, grey, colour and complex-integer pixels into
// complex working images, the normalisation of inverse results and their real parts.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

constexpr float kINF = std::numeric_limits<float>::infinity();
constexpr float kNAN = std::numeric_limits<float>::quiet_NaN();

// The converted values of a one-row image of the record's pixels (CPXF32 working image).
template <typename P>
std::vector<Cpx> Converted(const std::vector<P>& pixels, const std::string& folder) {
  CImage2D in = Make<P>(static_cast<uint32_t>(pixels.size()), 1, pixels);
  CSoOperationImpl operation;
  auto made = operation.conv2Complex<P, tqacc::SPixelComplexF32>(in, "conv", folder.c_str(), pixels.size(), 1);
  if (made.isError()) {
    ADD_FAILURE() << made.error().messageOnly();
    return {};
  }
  CImage2D out = made.get();
  EXPECT_EQ(tqacc::CPXF32, out.info().type);
  return ReadComplex<tqacc::SPixelComplexF32>(out);
}

tqacc::SPixelRGB16 Rgb16(uint16_t word) {
  tqacc::SPixelRGB16 p;
  std::memcpy(&p, &word, sizeof(p));
  return p;
}
tqacc::SPixelRGBA Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  tqacc::SPixelRGBA p;
  p.px.com = {r, g, b, a};
  return p;
}
tqacc::SPixelABGR Abgr(uint8_t a, uint8_t b, uint8_t g, uint8_t r) {
  tqacc::SPixelABGR p;
  p.px.com = {a, b, g, r};
  return p;
}

}  // namespace

TEST_F(EnFft, PixelsBecomeComplexValues) {
  const std::string dir = workDir();
  EXPECT_EQ((std::vector<Cpx>{{200, 0}, {0, 0}, {255, 0}}), Converted<tqacc::SPixelGray8>({{200}, {0}, {255}}, dir));
  EXPECT_EQ((std::vector<Cpx>{{65535, 0}, {1, 0}}), Converted<tqacc::SPixelGray16>({{65535}, {1}}, dir));
  EXPECT_EQ((std::vector<Cpx>{{1.0, 0}, {0.2126f, 0}, {0.7152f, 0}, {0.0722f, 0}}),
            Converted<tqacc::SPixelRGB24>({{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, dir));
  // BGR24 bytes (0, 0, 255) are red.
  EXPECT_EQ((std::vector<Cpx>{{0.2126f, 0}}), Converted<tqacc::SPixelBGR24>({{0, 0, 255}}, dir));
  // 5-bit red (bits 0-4) and green (5-9) over 31, 6-bit blue (10-15) over 63.
  EXPECT_EQ((std::vector<Cpx>{{0.0722f, 0}, {0.2126f, 0}, {0.7152f, 0}}),
            Converted<tqacc::SPixelRGB16>({Rgb16(0xFC00), Rgb16(0x001F), Rgb16(0x03E0)}, dir));
  // Alpha is ignored: equal colours give equal values whatever their alpha.
  const auto rgba = Converted<tqacc::SPixelRGBA>({Rgba(10, 200, 30, 0), Rgba(10, 200, 30, 255)}, dir);
  const auto abgr = Converted<tqacc::SPixelABGR>({Abgr(7, 30, 200, 10)}, dir);
  ASSERT_EQ(2u, rgba.size());
  ASSERT_EQ(1u, abgr.size());
  EXPECT_EQ(rgba[0], rgba[1]);
  EXPECT_EQ(rgba[0], abgr[0]);
  const float y = (200.0f / 255.0f) * 0.7152f + (10.0f / 255.0f) * 0.2126f + (30.0f / 255.0f) * 0.0722f;
  EXPECT_EQ(Cpx(y, 0), rgba[0]);
  // Non-finite REAL32 pixels stay 0; the others are taken as they are.
  EXPECT_EQ((std::vector<Cpx>{{0, 0}, {1.5, 0}, {0, 0}, {0, 0}, {-2, 0}}),
            Converted<tqacc::SPixelF32>({{kNAN}, {1.5f}, {kINF}, {-kINF}, {-2.0f}}, dir));
  // Complex integers: each part rounded to float (2^24 + 1 becomes 2^24).
  tqacc::SPixelComplexI32 big;
  big.vPx.m_v[0] = (1 << 24) + 1, big.vPx.m_v[1] = -3;
  EXPECT_EQ((std::vector<Cpx>{{16777216.0, -3.0}}), Converted<tqacc::SPixelComplexI32>({big}, dir));
  tqacc::SPixelComplexU16 u;
  u.vPx.m_v[0] = 65535, u.vPx.m_v[1] = 2;
  EXPECT_EQ((std::vector<Cpx>{{65535.0, 2.0}}), Converted<tqacc::SPixelComplexU16>({u}, dir));
}

TEST_F(EnFft, Real64PixelsAreTakenExactly) {
  // Rounding through float would give 0.10000000149011612 and an infinity for 1e39.
  CImage2D in = Make<tqacc::SPixelF64>(4, 1, {{0.1}, {1e39}, {std::nan("")}, {-1e-300}});
  CSoOperationImpl operation;
  auto made = operation.conv2Complex<tqacc::SPixelF64, tqacc::SPixelComplexF64>(in, "conv", workDir().c_str(), 4, 1);
  ASSERT_FALSE(made.isError());
  CImage2D out = made.get();
  EXPECT_EQ(tqacc::CPXF64, out.info().type);
  EXPECT_EQ((std::vector<Cpx>{{0.1, 0}, {1e39, 0}, {0, 0}, {-1e-300, 0}}), ReadComplex<tqacc::SPixelComplexF64>(out));
}

TEST_F(EnFft, ConversionsRefuseTheWrongPrecisionAndCreateNothing) {
  const std::string dir = workDir();
  CSoOperationImpl operation;
  CImage2D cpx32 = tqacctest::InRAM(2, 2, tqacc::CPXF32);
  CImage2D cpx64 = tqacctest::InRAM(2, 2, tqacc::CPXF64);
  CImage2D real64 = tqacctest::InRAM(2, 2, tqacc::REAL64);
  CImage2D gray = tqacctest::InRAM(2, 2, tqacc::GRAY8);
  const char* kCOMPLEX = "CPXF32 and CPXF64 input images are not allowed.";
  EXPECT_EQ(kCOMPLEX, ErrorOf(operation.conv2Complex<tqacc::SPixelF32, tqacc::SPixelComplexF32>(cpx32, "c", dir.c_str(), 2, 2)));
  EXPECT_EQ(kCOMPLEX, ErrorOf(operation.conv2Complex<tqacc::SPixelF64, tqacc::SPixelComplexF64>(cpx64, "c", dir.c_str(), 2, 2)));
  EXPECT_EQ("Input REAL64 image require an output complex image with the same bit depth.",
            ErrorOf(operation.conv2Complex<tqacc::SPixelF32, tqacc::SPixelComplexF32>(real64, "c", dir.c_str(), 2, 2)));
  EXPECT_EQ("Input image with depth less than or equal to 32 bit require an output complex image with 32 bit depth.",
            ErrorOf(operation.conv2Complex<tqacc::SPixelF64, tqacc::SPixelComplexF64>(gray, "c", dir.c_str(), 2, 2)));
  // A record that is not the image's own, or a working size beyond the image, is refused.
  EXPECT_EQ("Unsupported pixel type",
            ErrorOf(operation.conv2Complex<tqacc::SPixelRGB24, tqacc::SPixelComplexF32>(gray, "c", dir.c_str(), 2, 2)));
  EXPECT_EQ("Working size exceeds the image",
            ErrorOf(operation.conv2Complex<tqacc::SPixelGray8, tqacc::SPixelComplexF32>(gray, "c", dir.c_str(), 3, 2)));
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(EnFft, NormalisationAndRealPartsDivideByThePoints) {
  const float kNANF = kNAN;
  // 6 x 3: N = 18 (2-D), 6 along rows, 3 along columns. Pixel (1, 0) has a NaN imaginary part.
  std::vector<tqacc::SPixelComplexF32> px(18);
  for (size_t i = 0; i < px.size(); ++i) px[i] = C32(float(i) * 36.0f, -72.0f);
  px[1] = C32(5.0f, kNANF);
  const struct {
    int kind;  // 0: 2-D, 1: rows, 2: columns
    float n;
  } cases[] = {{0, 18.0f}, {1, 6.0f}, {2, 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CSoOperationImpl operation;
    CImage2D image = Make<tqacc::SPixelComplexF32>(6, 3, px);
    CImage2D real = Make<tqacc::SPixelF32>(6, 3, std::vector<tqacc::SPixelF32>(18, {-1.0f}));
    const bool rows = (1 == c.kind);
    if (0 == c.kind) {
      ASSERT_EQ("", ErrorOf(operation.complex2Real<tqacc::SPixelComplexF32>(image, real, 6, 3)));
      ASSERT_EQ("", ErrorOf(operation.normalization<tqacc::SPixelComplexF32>(image, 6, 3)));
    } else {
      ASSERT_EQ("", ErrorOf(operation.complex2Real_1d<tqacc::SPixelComplexF32>(image, real, 6, 3, rows)));
      ASSERT_EQ("", ErrorOf(operation.normalization_1d<tqacc::SPixelComplexF32>(image, 6, 3, rows)));
    }
    const auto scaled = Read<tqacc::SPixelComplexF32>(image);
    const auto parts = Read<tqacc::SPixelF32>(real);
    for (size_t i = 0; i < px.size(); ++i) {
      if (1 == i) {
        EXPECT_EQ(5.0f, scaled[i].vPx.m_v[0]);
        EXPECT_TRUE(std::isnan(scaled[i].vPx.m_v[1]));
        EXPECT_EQ(-1.0f, parts[i].f4Px);
        continue;
      }
      EXPECT_EQ(px[i].vPx.m_v[0] / c.n, scaled[i].vPx.m_v[0]) << i;
      EXPECT_EQ(-72.0f / c.n, scaled[i].vPx.m_v[1]) << i;
      EXPECT_EQ(px[i].vPx.m_v[0] / c.n, parts[i].f4Px) << i;
    }
  }
}

TEST_F(EnFft, NormalisationAndRealPartsNeedTheirComplexType) {
  CSoOperationImpl operation;
  CImage2D real32 = tqacctest::InRAM(2, 2, tqacc::REAL32);
  CImage2D real64 = tqacctest::InRAM(2, 2, tqacc::REAL64);
  CImage2D cpx64 = tqacctest::InRAM(2, 2, tqacc::CPXF64);
  const char* kONLY = "Only CPXF32 or CPXF64 input images allowed";
  EXPECT_EQ(kONLY, ErrorOf(operation.normalization<tqacc::SPixelComplexF32>(real32, 2, 2)));
  EXPECT_EQ(kONLY, ErrorOf(operation.normalization_1d<tqacc::SPixelComplexF64>(real64, 2, 2, true)));
  EXPECT_EQ(kONLY, ErrorOf(operation.complex2Real<tqacc::SPixelComplexF32>(real32, real32, 2, 2)));
  EXPECT_EQ(kONLY, ErrorOf(operation.complex2Real_1d<tqacc::SPixelComplexF64>(real64, real64, 2, 2, false)));
  // The variant's own precision only: a CPXF64 image is not read as CPXF32 pixels.
  EXPECT_EQ(kONLY, ErrorOf(operation.normalization<tqacc::SPixelComplexF32>(cpx64, 2, 2)));
  EXPECT_EQ("Only REAL32 or REAL64 output images allowed",
            ErrorOf(operation.complex2Real<tqacc::SPixelComplexF64>(cpx64, real32, 2, 2)));
  EXPECT_EQ("Working size exceeds the image",
            ErrorOf(operation.complex2Real<tqacc::SPixelComplexF64>(cpx64, real64, 2, 3)));
}
