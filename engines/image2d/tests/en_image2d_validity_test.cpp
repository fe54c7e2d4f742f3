// The validity check: always-valid types, finite and non-finite floats at the edges of tiles,
// refused types, the temporary analyzer gone afterwards, and concurrent checks.
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexF32;
using tqacc::SPixelComplexF64;
using tqacc::SPixelF32;
using tqacc::SPixelF64;

constexpr float kInf = std::numeric_limits<float>::infinity();

class EnImage2DValidity : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_check = op<Validity>("IMAGE2D::VALIDITY");
  }
  tqacc::CCSImage2DAnalyzerRegistry& analyzers() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  }
  bool checkerLeft() { return nullptr != analyzers().itemByName("IMG2DVAL"); }
  std::function<Validity> m_check;
};

TEST_F(EnImage2DValidity, IntegerAndColourImagesAreValid) {
  for (tqacc::PixelType type : {tqacc::GRAY8, tqacc::RGBA, tqacc::CPXI16, tqacc::RGB16, tqacc::CPXU32}) {
    CImage2D image = InRAM(37, 23, type);
    const std::string bytes(37 * 23 * image.depthInBytes(), '\xff');
    Fill(image, bytes.data());
    EXPECT_TRUE(ValueOf(m_check(image))) << tqacc::PixelTypeToString(type);
  }
  EXPECT_FALSE(checkerLeft());
}

TEST_F(EnImage2DValidity, Real32FiniteValuesAreValidAndOneNonFiniteIsNot) {
  const uint32_t w = 300, h = 200;
  std::vector<SPixelF32> pixels(w * h, SPixelF32{0.0f});
  pixels[1].f4Px = std::numeric_limits<float>::denorm_min();
  pixels[2].f4Px = -std::numeric_limits<float>::denorm_min();
  pixels[3].f4Px = 3.4028235e38f;
  pixels[4].f4Px = -3.4028235e38f;
  EXPECT_TRUE(ValueOf(m_check(ImageOf(w, h, pixels))));
  struct SCase {
    size_t index;
    float value;
  } const cases[] = {{w * h - 1, std::nanf("")}, {0, kInf}, {w * h / 2 + 7, -kInf}, {w - 1, std::nanf("")},
                     {(h - 1) * w, kInf}};
  for (const auto& c : cases) {
    std::vector<SPixelF32> bad = pixels;
    bad[c.index].f4Px = c.value;
    EXPECT_FALSE(ValueOf(m_check(ImageOf(w, h, bad)))) << c.index << " " << c.value;
  }
  EXPECT_FALSE(checkerLeft());
}

TEST_F(EnImage2DValidity, ComplexAndDoubleImagesAtTheirLastColumn) {
  std::vector<SPixelComplexF64> cpx(64 * 48, SPixelComplexF64{1.0, -1.0});
  EXPECT_TRUE(ValueOf(m_check(ImageOf(64, 48, cpx))));
  cpx[64 * 20 + 5].vPx.m_v[1] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ValueOf(m_check(ImageOf(64, 48, cpx))));
  std::vector<SPixelComplexF32> cpx32(10 * 10, SPixelComplexF32{1.0f, 2.0f});
  cpx32[99].vPx.m_v[1] = std::nanf("");
  EXPECT_FALSE(ValueOf(m_check(ImageOf(10, 10, cpx32))));

  // Sizes that are no multiple of any tile size; the NaN in the last column, then the last row.
  const uint32_t w = 1000, h = 700;
  std::vector<SPixelF64> real(size_t(w) * h, SPixelF64{2.0});
  EXPECT_TRUE(ValueOf(m_check(ImageOf(w, h, real))));
  real[size_t(350) * w + (w - 1)].f8Px = std::nan("");
  EXPECT_FALSE(ValueOf(m_check(ImageOf(w, h, real))));
  real[size_t(350) * w + (w - 1)].f8Px = 0.0;
  real[size_t(h - 1) * w + 3].f8Px = -std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ValueOf(m_check(ImageOf(w, h, real))));
}

TEST_F(EnImage2DValidity, RefusedImages) {
  EXPECT_EQ("Error, input image is NIL.", ErrorOf(m_check(CImage2D())));
  CImage2D undef = InRAM(4, 4, tqacc::GRAY8);
  CImage2D::Info info = undef.info();
  info.type = tqacc::UNDEF;
  undef.forceInfo(info);
  for (CImage2D image : {InRAM(4, 4, tqacc::RGBF32), InRAM(4, 4, tqacc::HSI),
                         InRAM(tqacc::LYN(4, 4, 2, tqacc::LYNU08)), undef}) {
    EXPECT_EQ("Unsupported pixel type", ErrorOf(m_check(image))) << tqacc::PixelTypeToString(image.info().type);
  }
  EXPECT_FALSE(checkerLeft());
}

TEST_F(EnImage2DValidity, AnAnalyzerLeftUnderTheNameIsReplacedAndNoneStays) {
  const tqacc::CImage2DAnalyzer::Handler never = [](tqacc::CImage2DAnalyzer::DataPackage&) -> CExpected<bool> {
    return true;
  };
  ASSERT_FALSE(tqacc::CAnalyzerFromLambda<tqacc::CImage2DAnalyzer::Handler>::make("IMG2DVAL", never).isError());
  std::vector<SPixelF32> pixels(50 * 50, SPixelF32{1.0f});
  pixels[2499].f4Px = kInf;
  EXPECT_FALSE(ValueOf(m_check(ImageOf(50, 50, pixels))));
  EXPECT_FALSE(checkerLeft());
}

TEST_F(EnImage2DValidity, ConcurrentChecksAnswerRight) {
  std::vector<SPixelF32> good(300 * 120, SPixelF32{1.0f});
  std::vector<SPixelF32> bad = good;
  bad.back().f4Px = std::nanf("");
  const CImage2D images[2] = {ImageOf(300, 120, good), ImageOf(300, 120, bad)};
  std::vector<int> answers(8 * 5, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const std::function<Validity> check = m_check;
      for (int i = 0; i < 5; ++i) {
        CExpected<bool> verdict = check(images[(t + i) % 2]);
        answers[t * 5 + i] = verdict.isError() ? (verdict.error(), 2) : int(verdict.get());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 5; ++i) EXPECT_EQ((t + i) % 2 == 0 ? 1 : 0, answers[t * 5 + i]) << t << " " << i;
  EXPECT_FALSE(checkerLeft());
}

}  // namespace
