// The operation STATISTICS::IMG2DCOMPARE called by name: the checks of its body, pixel pairs
// against the threshold, the limit on differing pixels of the whole image whatever the worker
// count, the difference report, borders, the difference image and the printed lines.
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "core_service_globals.h"
#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using tqacc::CImage2D;

class StatsCompare : public CStatisticsEngine {
 protected:
  void TearDown() override {
    EXPECT_EQ(nullptr, Analyzers().itemByName("IMG2DCOMPARE"));
    CStatisticsEngine::TearDown();
  }
  static tqcore::CProperties Params(float threshold, uint64_t maxDiff = 0, bool print = false,
                                    const std::string& diff = "", uint64_t bx = 0, uint64_t by = 0) {
    tqcore::CProperties p;
    (void)tqcore::PSet<float>(p, "Threshold", threshold).isError();
    (void)tqcore::PSet<uint64_t>(p, "MaxNumPixelDiff", maxDiff).isError();
    (void)tqcore::PSet<bool>(p, "PrintPixelDiff", print).isError();
    (void)tqcore::PSet<std::string>(p, "ImgDiff", diff).isError();
    (void)tqcore::PSet<uint64_t>(p, "DisableBorderX", bx).isError();
    (void)tqcore::PSet<uint64_t>(p, "DisableBorderY", by).isError();
    return p;
  }
  // The bytes of a GRAY8 image file, row after row.
  static std::vector<uint8_t> Gray8File(const std::string& path) {
    const CImage2D image = ValueOf(tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions()));
    std::vector<uint8_t> bytes;
    tqacc::CImage2DReader reader(image);
    for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
      const unsigned char* row = ValueOf(reader.scanlineAt(0, y));
      bytes.insert(bytes.end(), row, row + image.widthInPixel());
    }
    return bytes;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); std::string::npos != at; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(StatsCompare, TheBodyChecksTheImagesInOrder) {
  const CImage2D g8 = InRAM(4, 4, tqacc::GRAY8);
  struct SCase {
    CImage2D a, b;
    const char* message;
    unsigned line;
  } cases[] = {
      {CImage2D(), CImage2D(), "Error, input image A is NIL.", 92},
      {g8, CImage2D(), "Error, input image B is NIL.", 93},
      {g8, InRAM(5, 6, tqacc::GRAY16), "Error, different pixel type.", 95},
      {g8, InRAM(5, 6, tqacc::GRAY8), "Error, different widthInPixel.", 97},
      {g8, InRAM(4, 6, tqacc::GRAY8), "Error, different heightInPixel.", 99},
      {InRAM(4, 4, tqacc::RGBF32), InRAM(4, 4, tqacc::RGBF32), "Unsupported pixel type", 134},
  };
  const CompareFn compare = Compare();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.message);
    tqcore::CExpected<bool> result = compare(c.a, c.b, tqcore::CProperties());
    ASSERT_TRUE(result.isError());
    EXPECT_STREQ(c.message, result.error().messageOnly());
    EXPECT_EQ(c.line, result.error().line());
  }
}

TEST_F(StatsCompare, EqualImagesAndDefaults) {
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(ValueOf(Compare()(ImageOf(3, 2, tqacc::GRAY8, pixels), ImageOf(3, 2, tqacc::GRAY8, pixels), {})));
  // Default threshold 0.01 and no limit: differing pixels alone do not fail the comparison.
  const std::vector<uint8_t> other = {1, 2, 3, 4, 5, 7};
  EXPECT_TRUE(ValueOf(Compare()(ImageOf(3, 2, tqacc::GRAY8, pixels), ImageOf(3, 2, tqacc::GRAY8, other), {})));
}

TEST_F(StatsCompare, PairsAgainstTheThreshold) {
  struct SCase {
    uint8_t a, b;
    float threshold;
    bool differs;
    uint8_t diffPixel;
  } cases[] = {
      {10, 12, 0.01f, true, 0},  // an 8-bit difference stops at 0
      {12, 10, 0.01f, true, 2},
      {11, 10, 1.0f, false, 0},  // an error equal to the threshold is no difference
      {11, 10, 0.5f, true, 1},
      {11, 10, -1.0f, true, 1},
      {10, 10, -1.0f, true, 0},  // a negative threshold makes every pair differ
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << " vs " << int(c.b) << " at " << c.threshold);
    const std::string diff = tqtest::TempDir() + "/diff.tgx";
    tqacctest::CConsoleCapture console;
    EXPECT_TRUE(ValueOf(Compare()(ImageOf(1, 1, tqacc::GRAY8, &c.a), ImageOf(1, 1, tqacc::GRAY8, &c.b),
                                  Params(c.threshold, 0, true, diff))));
    EXPECT_EQ(c.differs ? 1u : 0u, Count(console.errText, "[imgCompare]: diff pixel at row=0 col=0 ")) << console.errText;
    EXPECT_EQ(std::vector<uint8_t>{c.diffPixel}, Gray8File(diff));
  }
}

TEST_F(StatsCompare, PrintedLineOfADifferingPair) {
  const float a[2] = {1.5f, 2.0f}, b[2] = {1.0f, 4.0f};
  tqacctest::CConsoleCapture console;
  EXPECT_TRUE(ValueOf(Compare()(ImageOf(1, 1, tqacc::CPXF32, a), ImageOf(1, 1, tqacc::CPXF32, b), Params(0.01f, 0, true))));
  EXPECT_EQ("[imgCompare]: diff pixel at row=0 col=0 realErr=0.500000 cpxErr=2.000000 "
            "PixelA[1.500000,2.000000] PixelB[1.000000,4.000000]\n",
            console.errText);
}

TEST_F(StatsCompare, NaNAndInfinitePairs) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct SCase {
    const char* name;
    tqacc::PixelType type;
    std::vector<float> a, b;
    size_t differing;
  } cases[] = {
      {"NaN in both", tqacc::REAL32, {nan}, {nan}, 0},
      {"NaN in A", tqacc::REAL32, {nan}, {1.0f}, 1},
      {"NaN in B", tqacc::REAL32, {1.0f}, {nan}, 1},
      {"+inf in both", tqacc::REAL32, {inf}, {inf}, 1},
      {"complex, real NaN in both, imaginary apart", tqacc::CPXF32, {nan, 1.0f}, {nan, 3.0f}, 1},
      {"complex, real NaN in A only", tqacc::CPXF32, {nan, 1.0f}, {2.0f, 1.0f}, 1},
      {"complex, equal", tqacc::CPXF32, {2.0f, 1.0f}, {2.0f, 1.0f}, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    tqacctest::CConsoleCapture console;
    EXPECT_TRUE(ValueOf(Compare()(ImageOf(1, 1, c.type, c.a), ImageOf(1, 1, c.type, c.b), Params(0.01f, 0, true))));
    EXPECT_EQ(c.differing, Count(console.errText, "[imgCompare]: diff pixel")) << console.errText;
  }
}

TEST_F(StatsCompare, TheLimitFailsWithTheDifferenceReport) {
  const std::vector<uint8_t> a = {10, 20, 30, 40}, b = {10, 25, 30, 43};
  tqcore::CExpected<bool> result =
      Compare()(ImageOf(4, 1, tqacc::GRAY8, a), ImageOf(4, 1, tqacc::GRAY8, b), Params(0.01f, 1));
  ASSERT_TRUE(result.isError());
  EXPECT_STREQ(
      "\n[imgCompare]: different pixels are 2\n"
      "[imgCompare]: mean error       REAL = 4.000000    IMG = 0.000000\n"
      "[imgCompare]: total mean error REAL = 2.000000    IMG = 0.000000\n",
      result.error().messageOnly());
  EXPECT_EQ(119u, result.error().line());
  EXPECT_TRUE(ValueOf(Compare()(ImageOf(4, 1, tqacc::GRAY8, a), ImageOf(4, 1, tqacc::GRAY8, b), Params(0.01f, 2))));
}

TEST_F(StatsCompare, TheVerdictDoesNotDependOnTheWorkerCount) {
  // 512 x 512 pixels make four tiles; one differing pixel in each.
  const uint32_t side = 512;
  std::vector<uint8_t> a(side * side, 7), b(side * side, 7);
  for (uint32_t at : {10u * side + 10u, 10u * side + 300u, 300u * side + 10u, 300u * side + 300u}) b[at] = 9;
  auto& configuration = Services().service<tqcore::CCSConfiguration>();
  const std::string previous = configuration.get<std::string>("image_model.hardware_concurrency",
                                                              std::to_string(std::thread::hardware_concurrency()));
  for (const char* workers : {"1", "8"}) {
    SCOPED_TRACE(workers);
    configuration.set<std::string>("image_model.hardware_concurrency", workers);
    const CImage2D imageA = ImageOf(side, side, tqacc::GRAY8, a), imageB = ImageOf(side, side, tqacc::GRAY8, b);
    tqcore::CExpected<bool> over = Compare()(imageA, imageB, Params(0.01f, 3));
    ASSERT_TRUE(over.isError());
    EXPECT_NE(nullptr, std::strstr(over.error().messageOnly(), "different pixels are 4\n"));
    EXPECT_TRUE(ValueOf(Compare()(imageA, imageB, Params(0.01f, 4))));
  }
  configuration.set<std::string>("image_model.hardware_concurrency", previous);
}

TEST_F(StatsCompare, BordersWriteDifferencesAtTheirOwnPosition) {
  const std::string work = tqtest::TempDir() + "/work";
  auto& globals = Services().service<tqcore::CCSGlobals>();
  globals.set<std::string>("working_dir", work);
  const uint32_t w = 10, h = 8;
  std::vector<uint8_t> a(w * h), b(w * h);
  for (uint32_t i = 0; i < w * h; ++i) a[i] = b[i] = static_cast<uint8_t>(i);
  b[3 * w + 2] -= 5;  // inside the compared region
  b[4 * w + 5] -= 7;
  b[0 * w + 0] -= 1;  // in the left border: not compared
  const std::string diff = tqtest::TempDir() + "/diff.tgx";
  tqtest::WriteFile(diff + ".info", "stale");
  tqacctest::CConsoleCapture console;
  EXPECT_TRUE(ValueOf(Compare()(ImageOf(w, h, tqacc::GRAY8, a), ImageOf(w, h, tqacc::GRAY8, b),
                                Params(0.01f, 0, true, diff, 2, 1))));
  // The stale side file went; the one beside the file now is the new image's own.
  EXPECT_NE("stale", fs::exists(diff + ".info") ? tqtest::ReadFile(diff + ".info") : std::string());
  std::vector<uint8_t> expected(w * h, 0);
  expected[3 * w + 2] = 5;
  expected[4 * w + 5] = 7;
  EXPECT_EQ(expected, Gray8File(diff));
  EXPECT_EQ(2u, Count(console.errText, "[imgCompare]: diff pixel")) << console.errText;
  // The border-free copies of A and B are image files in the working folder.
  size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    copies += name.rfind("tmpImgWithoutBorder_", 0) == 0 && entry.path().extension() == ".tgx";
  }
  EXPECT_EQ(2u, copies);
  globals.set<std::string>("working_dir", ".");
}

TEST_F(StatsCompare, BordersThatLeaveNoPixelAreRefused) {
  const std::string work = tqtest::TempDir();
  Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
  const CImage2D a = InRAM(10, 8, tqacc::GRAY8), b = InRAM(10, 8, tqacc::GRAY8);
  struct {
    uint64_t bx, by;
    const char* message;
  } cases[] = {{5, 0, "Border leaves no pixel to compare"},
               {0, 4, "Border leaves no pixel to compare"},
               {10, 0, "X coordinate overflow"},
               {0, 8, "Y coordinate overflow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.message, ErrorOf(Compare()(a, b, Params(0.01f, 0, false, "", c.bx, c.by))));
  }
  EXPECT_TRUE(ValueOf(Compare()(a, b, Params(0.01f, 0, false, "", 4, 3))));
  Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", ".");
}

TEST_F(StatsCompare, EveryComparableTypeRuns) {
  for (int type = 1; type <= 15; ++type) {
    SCOPED_TRACE(type);
    const CImage2D a = InRAM(5, 3, static_cast<tqacc::PixelType>(type));
    EXPECT_TRUE(ValueOf(Compare()(a, a, Params(0.01f, 0))));
  }
}

}  // namespace
