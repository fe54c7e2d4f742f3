// Fusion of a low- and a high-resolution image: numpy oracle, the gain image file, refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_loader.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "improc_histogram_fixture.h"
#include "improc_image.h"
#include "improc_test_support.h"
#include "math_vec_inlines.h"

namespace {

using namespace improctest;

tqcore::CCSConfiguration& Configuration() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
}

class ImageImproveTest : public CCountingHistogram {
 protected:
  void SetUp() override {
    CCountingHistogram::SetUp();
    m_tmp = Configuration().get<std::string>("system.tmp", "");
    Configuration().set<std::string>("system.tmp", m_dir);
  }
  void TearDown() override {
    Configuration().set<std::string>("system.tmp", m_tmp);
    CCountingHistogram::TearDown();
  }
  std::string m_tmp;
};

const tqmath::Vec<unsigned int, 4> kNoRegion{0, 0, 0, 0};

TEST_F(ImageImproveTest, SameSizeInputsMatchNumpy) {
  const uint32_t n = 32;
  std::mt19937 rng(17);
  std::vector<uint16_t> low(n * n);
  for (uint16_t& v : low) v = uint16_t(rng() % 4000);
  std::uniform_real_distribution<float> uniform(-3.0f, 9.0f);
  std::vector<float> high(n * n);
  for (float& v : high) v = uniform(rng);
  WriteRaw(tqtest::TempDir() + "/low.u16", low);
  WriteRaw(tqtest::TempDir() + "/high.f32", high);

  // A user's file of that name in the current directory stays as it is.
  char cwd[PATH_MAX];
  ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
  const std::string here = tqtest::TempDir() + "/cwd";
  ASSERT_EQ(0, ::mkdir(here.c_str(), 0700));
  ASSERT_EQ(0, ::chdir(here.c_str()));
  tqtest::WriteFile(here + "/gk.tgx", "user data");

  CConsoleCapture console;
  auto fused = ImageImprove(Gray16(n, n, low), Real32(n, n, high), kNoRegion, 0);
  ASSERT_EQ(0, ::chdir(cwd));
  const tqacc::CImage2D out = ValueOf(std::move(fused));
  EXPECT_EQ("user data", tqtest::ReadFile(here + "/gk.tgx"));
  EXPECT_EQ(tqacc::REAL32, out.info().type);
  EXPECT_EQ(n, out.widthInPixel());

  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "def norm(x):\n"
      "  av=np.float32(x.astype(np.float64).mean())\n"
      "  return ((x-av)/np.float32(x.max()-x.min())).astype(np.float32)\n"
      "lo=np.fromfile(d+'/low.u16',dtype=np.uint16).reshape(32,32).astype(np.float32)\n"
      "hi=np.fromfile(d+'/high.f32',dtype=np.float32).reshape(32,32)\n"
      "LoNrm=norm(lo); HiNrm=norm(hi)\n"
      "lpf=scipy.ndimage.uniform_filter(HiNrm.astype(np.float64),size=13,mode='constant').astype(np.float32)\n"
      "imgHiLpf=norm(lpf)\n"
      "(LoNrm-(HiNrm-imgHiLpf)).astype(np.float64).tofile(d+'/fused.f64')\n");
  ExpectClose(ReadRaw<double>(tqtest::TempDir() + "/fused.f64"), Real32Pixels(out), [](double) { return 1e-4; },
              [](size_t i) { return std::to_string(i); });

  // The gain image sits in the temporary folder: all ones, of the result's size.
  const tqacc::CImage2D gain = ValueOf(tqacc::CImage2DLoader::Load((m_dir + "/gk.tgx").c_str(), tqacc::CImage2DOptions()));
  EXPECT_EQ(tqacc::REAL32, gain.info().type);
  EXPECT_EQ(std::vector<float>(n * n, 1.0f), Real32Pixels(gain));

  const std::string& text = console.outText;
  EXPECT_EQ(0u, text.find("*** Gk IS ALL ONES (SO NO COVARIANCE).\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("Converting high_in to REAL...\n"));
  EXPECT_NE(std::string::npos, text.find(" HIPAD=32x32 LOPAD=32x32\n"));
  EXPECT_NE(std::string::npos, text.find(" PADDING NOT USED.\n"));
  size_t at = 0;
  for (const char* name : {"LoNrm", "HiNrm", "imgHiLpf"}) {
    at = text.find(std::string("  Computing statistics for ") + name + "...\n   MIN:", at);
    EXPECT_NE(std::string::npos, at) << name;
  }
}

TEST_F(ImageImproveTest, LowImageIsUpscaledAndRegionCrops) {
  // 8 x 8 low, 16 x 16 GRAY8 high (converted), cropped to 10 x 12 at (3, 2).
  std::vector<uint16_t> low(64);
  for (size_t i = 0; i < low.size(); ++i) low[i] = uint16_t(i * i % 977);
  tqacc::CImage2D high = improctest::NewImage(16, 16, tqacc::GRAY8);
  {
    tqacc::CImage2DPixelWriter<tqacc::SPixelGray8> writer(high);
    for (uint32_t y = 0; y < 16; ++y) {
      tqacc::SPixelGray8* row = ValueOf(writer.scanlineAt(0, y));
      for (uint32_t x = 0; x < 16; ++x) reinterpret_cast<uint8_t*>(row)[x] = uint8_t((x * 31 + y * 17) % 256);
    }
  }
  CConsoleCapture console;
  const tqacc::CImage2D out =
      ValueOf(ImageImprove(Gray16(8, 8, low), high, tqmath::Vec<unsigned int, 4>{3, 2, 10, 12}, 0));
  EXPECT_EQ(10u, out.widthInPixel());
  EXPECT_EQ(12u, out.heightInPixel());
  const size_t converting = console.outText.find("Converting high_in to REAL...\n");
  EXPECT_NE(std::string::npos, converting);
  EXPECT_LT(converting, console.outText.find(" HIPAD=16x16 LOPAD=8x8\n"));
  // A region of width 0 crops nothing, whatever its height.
  EXPECT_EQ(16u, ValueOf(ImageImprove(Gray16(8, 8, low), high, tqmath::Vec<unsigned int, 4>{3, 2, 0, 12}, 0))
                     .widthInPixel());
}

TEST_F(ImageImproveTest, Refusals) {
  CConsoleCapture console;
  const tqacc::CImage2D real = Real32(4, 4, std::vector<float>(16, 1.0f));
  EXPECT_EQ("Only GRAY16 input supported", ErrorOf(ImageImprove(real, real, kNoRegion, 0)));
  EXPECT_EQ("Invalid scaling (must be >= 1)",
            ErrorOf(ImageImprove(Gray16(4, 4, std::vector<uint16_t>(16, 1)), Real32(2, 2, {1, 2, 3, 4}), kNoRegion, 0)));
  EXPECT_EQ("Input is NIL", ErrorOf(ImageImprove(tqacc::CImage2D(), real, kNoRegion, 0)));
  EXPECT_EQ("Input is NIL", ErrorOf(ImageImprove(Gray16(4, 4, std::vector<uint16_t>(16, 1)), tqacc::CImage2D(), kNoRegion, 0)));
  // The gain line comes first on every call, failed ones included.
  size_t lines = 0;
  for (size_t at = console.outText.find("*** Gk IS ALL ONES"); at != std::string::npos;
       at = console.outText.find("*** Gk IS ALL ONES", at + 1))
    ++lines;
  EXPECT_EQ(4u, lines);
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
