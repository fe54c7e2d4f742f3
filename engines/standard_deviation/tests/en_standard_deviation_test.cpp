// The analyzer "STDDEV": registration, the handlers' sums per family (table of single pixels),
// the merge of a run over a model, the start-up's refusal and numpy's std as the oracle.
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_analyzer.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_standard_deviation.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace {

using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Vec3f = tqmath::Vec<float, 3>;
using Vec3d = tqmath::Vec<double, 3>;

tqacc::CCSImage2DAnalyzerRegistry& Analyzers() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
}

CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const void* bytes) {
  CImage2D image = InRAM(w, h, type);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(ValueOf(writer.scanlineAt(0, y)), static_cast<const unsigned char*>(bytes) + y * rowBytes, rowBytes);
  return image;
}

struct SParams {
  double avg = 0, avgR = 0, avgI = 0;
  int nPx = 0;
  int hasNil = 0, sat = 0;
  double nullVal = 0;
};

tqcore::CProperties PropsOf(const SParams& p, bool withAcc = true) {
  tqcore::CProperties props;
  (void)tqcore::PSet<float>(props, "Avg", float(p.avg)).isError();
  (void)tqcore::PSet<float>(props, "AvgR", float(p.avgR)).isError();
  (void)tqcore::PSet<float>(props, "AvgI", float(p.avgI)).isError();
  (void)tqcore::PSet<int32_t>(props, "NPx", p.nPx).isError();
  (void)tqcore::PSet<uint8_t>(props, "hasNilPixel", uint8_t(p.hasNil)).isError();
  (void)tqcore::PSet<uint8_t>(props, "SatMode", uint8_t(p.sat)).isError();
  (void)tqcore::PSet<double>(props, "NullVal", p.nullVal).isError();
  if (withAcc) (void)tqcore::PSet<double>(props, "Acc", 0.0).isError();
  return props;
}

class StdDev : public ::testing::Test {
 protected:
  void SetUp() override {
    tq_acc_plugin_init();
    ASSERT_NE(nullptr, Analyzers().itemByName("STDDEV"));
  }
  void TearDown() override { tq_acc_plugin_teardown(); }

  // The handler registered for the type, on one package holding the image and the slot set.
  static tqcore::CExpected<bool> RunHandler(const CImage2D& piece, tqcore::CProperties& slot) {
    tqacc::CImage2DAnalyzer::DataPackage package;
    package.imgInput = piece;
    package.properties = slot;
    auto handler = Analyzers().itemByName("STDDEV")->handlerForImageType(piece.info().type);
    EXPECT_TRUE(static_cast<bool>(handler));
    tqcore::CExpected<bool> result = handler(package);
    slot = package.properties;
    return result;
  }

  // The one result set of a run over every tile of the image.
  static tqcore::CProperties Run(const CImage2D& image, const tqcore::CProperties& parameters, uint64_t tile = 0) {
    tqacc::CImage2DModel model;
    tqacc::CI2DOperationManager manager("Default");
    EXPECT_EQ("", ErrorOf(model.setImage(image, tile, tile)));
    manager.setImageModel(&model);
    std::vector<tqcore::CProperties> results;
    int calls = 0;
    auto run = manager.forAllTiles()
                   .scheduleAnalyzer("STDDEV", parameters, 0)
                   .onCompletion([&](const tqacc::CImage2DAsyncResult& r) {
                     ++calls;
                     for (uint64_t i = 0; i < r.propertiesCount(); ++i) results.push_back(r.propertiesAt(i));
                   })
                   .run();
    if (run.isError()) {
      ADD_FAILURE() << run.error().messageOnly();
      return {};
    }
    while (0 == calls && model.analysisExecutorPending()) manager.monitor(20);
    EXPECT_LE(1, calls);
    return results.empty() ? tqcore::CProperties() : results.front();
  }
  tqacc::CCSEngineLoader m_loader;
};

template <typename T>
T Get(const tqcore::CProperties& p, const char* key) {
  return tqcore::PGet<T>(p, key, T());
}

}  // namespace

TEST_F(StdDev, RegistersOnceAndTeardownRemovesIt) {
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_NE(nullptr, Analyzers().itemByName("STDDEV"));
  tq_acc_plugin_teardown();
  EXPECT_EQ(nullptr, Analyzers().itemByName("STDDEV"));
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  tq_acc_plugin_init();
  EXPECT_NE(nullptr, Analyzers().itemByName("STDDEV"));
}

TEST_F(StdDev, HandlersAddTheSquaredDeviationsOfTheirFamily) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct SCase {
    const char* what;
    tqacc::PixelType type;
    std::vector<unsigned char> bytes;
    SParams params;
    double s, sr, si;
    Vec3d c;
  };
  auto bytesOf = [](const auto& values) {
    std::vector<unsigned char> b(sizeof(values));
    std::memcpy(b.data(), &values, sizeof(values));
    return b;
  };
  const float reals[5] = {1, nan, inf, FLT_MAX, 3};
  const double bigs[2] = {1e300, 2};
  const float cpx34[2] = {3, 4};
  const int16_t cpxi[4] = {-3, 4, -32768, -32768};
  const uint8_t rgba[4] = {255, 255, 255, 0};
  const uint8_t abgr[4] = {10, 20, 30, 40};
  const float rgbf[3] = {1, 2, 3};
  const double mi = std::sqrt(2.0) * 32768.0;
  const float lumAbgr = (20.0f / 255.0f) * 0.7152f + (10.0f / 255.0f) * 0.2126f + (30.0f / 255.0f) * 0.0722f;
  const SCase cases[] = {
      {"grey, nil skipped", tqacc::GRAY8, {0, 2, 4}, {2, 0, 0, 3, 1, 0, 0}, 4, 0, 0, {}},
      {"grey, nil counted", tqacc::GRAY8, {0, 2, 4}, {2, 0, 0, 3, 0, 0, 0}, 8, 0, 0, {}},
      {"grey 255 counts under SatMode", tqacc::GRAY8, {255}, {254, 0, 0, 1, 0, 1, 0}, 1, 0, 0, {}},
      {"real, non-finite skipped", tqacc::REAL32, bytesOf(reals), {0, 0, 0, 5, 0, 0, 0},
       1 + 9 + double(FLT_MAX * FLT_MAX), 0, 0, {}},
      {"real, saturated skipped", tqacc::REAL32, bytesOf(reals), {0, 0, 0, 5, 0, 1, 0}, 10, 0, 0, {}},
      {"real64 1e300 is infinite", tqacc::REAL64, bytesOf(bigs), {0, 0, 0, 2, 0, 0, 0}, 4, 0, 0, {}},
      {"complex at its means", tqacc::CPXF32, bytesOf(cpx34), {5, 3, 4, 1, 0, 0, 0}, 0, 0, 0, {}},
      {"complex from zero means", tqacc::CPXF32, bytesOf(cpx34), {0, 0, 0, 1, 0, 0, 0}, 25, 9, 16, {}},
      {"CPXI16 moduli", tqacc::CPXI16, bytesOf(cpxi), {0, 0, 0, 2, 0, 0, 0},
       25 + double(float(float(mi) * float(mi))), 9 + 32768.0 * 32768.0, 16 + 32768.0 * 32768.0, {}},
      {"RGBA white", tqacc::RGBA, bytesOf(rgba), {1, 0, 0, 1, 0, 0, 0}, 0, 0, 0, {64516, 64516, 64516}},
      {"ABGR bytes as RGBA", tqacc::ABGR, bytesOf(abgr), {0, 0, 0, 1, 0, 0, 0}, double(lumAbgr * lumAbgr), 0, 0,
       {100, 400, 900}},
      {"RGBF32 all nil", tqacc::RGBF32, bytesOf(rgbf), {2, 0, 0, 1, 1, 0, 0}, 0, 0, 0, {}},
      {"RGBF32 counted", tqacc::RGBF32, bytesOf(rgbf), {2, 0, 0, 1, 0, 0, 0}, 4, 0, 0, {1, 0, 1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t depth = InRAM(1, 1, k.type).info().uDepthInBytes;
    CImage2D image = ImageOf(uint32_t(k.bytes.size() / depth), 1, k.type, k.bytes.data());
    tqcore::CProperties slot = PropsOf(k.params);
    ASSERT_EQ("", ErrorOf(RunHandler(image, slot)));
    EXPECT_DOUBLE_EQ(k.s, Get<double>(slot, "AccStd"));
    EXPECT_DOUBLE_EQ(k.sr, Get<double>(slot, "AccStdR"));
    EXPECT_DOUBLE_EQ(k.si, Get<double>(slot, "AccStdI"));
    const Vec3d c = Get<Vec3d>(slot, "vRGBAccStd");
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(k.c.m_v[i], c.m_v[i]) << i;
    EXPECT_EQ(k.params.nPx, Get<int32_t>(slot, "NPx"));
  }
}

TEST_F(StdDev, SumsContinueAndRefusedTypesWriteNothing) {
  const uint8_t grey[2] = {1, 3};
  tqcore::CProperties slot = PropsOf({2, 0, 0, 2});
  (void)tqcore::PSet<double>(slot, "AccStd", 7.0).isError();
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(2, 1, tqacc::GRAY8, grey), slot)));
  EXPECT_DOUBLE_EQ(9.0, Get<double>(slot, "AccStd"));
  for (tqacc::PixelType type : {tqacc::CPXI32, tqacc::CPXU16, tqacc::CPXU32, tqacc::RGB16}) {
    SCOPED_TRACE(tqacc::PixelTypeToString(type));
    tqcore::CProperties refused = PropsOf({});
    EXPECT_EQ("Not implemented", ErrorOf(RunHandler(InRAM(2, 2, type), refused)));
    EXPECT_FALSE(refused.contains("AccStd"));
  }
}

TEST_F(StdDev, GreyRunGivesThePopulationDeviation) {
  const uint8_t grey[4] = {1, 2, 3, 4};
  tqcore::CProperties params = PropsOf({2.5, 0, 0, 4});
  (void)tqcore::PSet<double>(params, "Acc", 10.0).isError();
  (void)tqcore::PSet<float>(params, "Min", 1.0f).isError();
  const tqcore::CProperties r = Run(ImageOf(4, 1, tqacc::GRAY8, grey), params);
  EXPECT_DOUBLE_EQ(5.0, Get<double>(r, "AccStd"));
  EXPECT_FLOAT_EQ(float(std::sqrt(1.25)), Get<float>(r, "StdDev"));
  EXPECT_FLOAT_EQ(0.0f, Get<float>(r, "StdDevR"));
  EXPECT_FLOAT_EQ(1.0f, Get<float>(r, "Min"));  // parameter keys stay
  EXPECT_DOUBLE_EQ(10.0, Get<double>(r, "Acc"));
}

TEST_F(StdDev, RunsWithoutAnyValidSlotGiveNaN) {
  const uint8_t bytes[8] = {};
  const tqcore::CProperties r = Run(ImageOf(2, 1, tqacc::CPXI32, bytes), PropsOf({0, 0, 0, 100}));
  EXPECT_TRUE(std::isnan(Get<float>(r, "StdDev")));
  EXPECT_TRUE(std::isnan(Get<Vec3f>(r, "vRGBStdDev").m_v[0]));
  EXPECT_DOUBLE_EQ(0.0, Get<double>(r, "AccStd"));
}

TEST_F(StdDev, StartUpNeedsTheMeanAndTheCount) {
  tqacc::CImage2DModel model;
  const uint8_t grey[1] = {1};
  ASSERT_EQ("", ErrorOf(model.setImage(ImageOf(1, 1, tqacc::GRAY8, grey), 0, 0)));
  bool called = false;
  auto done = [&](tqacc::CImage2DModel&, const std::vector<tqcore::CProperties>&, const std::vector<tqcore::CBuffer>&,
                  const std::vector<CImage2D>&) { called = true; };
  for (const char* missing : {"Avg", "NPx"}) {
    SCOPED_TRACE(missing);
    tqcore::CProperties params;
    for (const char* key : {"Avg", "NPx"})
      if (0 != std::strcmp(key, missing)) (void)tqcore::PSet<float>(params, key, 1.0f).isError();
    (void)tqcore::PSet<double>(params, "Acc", 1.0).isError();
    EXPECT_EQ("Error. Set the input properties:\nAvg the mean image value float32_t\nNPx the count of image pixel int32_t\n",
              ErrorOf(tq_en_standard_deviation::startup(model, done, params, 0, {}, {})));
  }
  EXPECT_FALSE(called);
}

TEST_F(StdDev, RandomImagesMatchNumpyStd) {
  constexpr const char* kPython = "/usr/bin/python3";
  if (0 != ::access(kPython, X_OK) || 0 != tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode)
    GTEST_SKIP() << kPython << " with numpy is not available";
  const uint32_t w = 37, h = 23;
  std::mt19937 rng(45);
  std::uniform_real_distribution<float> d(-50.0f, 50.0f);
  std::vector<float> re(w * h), im(w * h);
  std::string input;
  char text[96];
  for (uint32_t i = 0; i < w * h; ++i) {
    re[i] = d(rng);
    im[i] = d(rng);
    std::snprintf(text, sizeof(text), "%a %a\n", double(re[i]), double(im[i]));
    input += text;
  }
  const char* script =
      "import sys, numpy as np\n"
      "v = np.array([float.fromhex(x) for x in sys.stdin.read().split()]).reshape(-1, 2)\n"
      "m = np.hypot(v[:, 0], v[:, 1])\n"
      "for a in (v[:, 0], m, v[:, 1]): print(repr(float(a.mean())), repr(float(a.std())))\n";
  auto result = tqtest::RunProcess({kPython, "-c", script}, {}, input);
  ASSERT_EQ(0, result.exitCode) << result.err;
  std::istringstream in(result.out);
  double meanRe, stdRe, meanM, stdM, meanIm, stdIm;
  in >> meanRe >> stdRe >> meanM >> stdM >> meanIm >> stdIm;
  // REAL32 of the real parts.
  const tqcore::CProperties real = Run(ImageOf(w, h, tqacc::REAL32, re.data()), PropsOf({meanRe, 0, 0, int(w * h)}), 16);
  EXPECT_NEAR(stdRe, Get<float>(real, "StdDev"), 1e-4 * stdRe);
  // CPXF32 of both parts.
  std::vector<float> cpx;
  for (uint32_t i = 0; i < w * h; ++i) cpx.insert(cpx.end(), {re[i], im[i]});
  const tqcore::CProperties c =
      Run(ImageOf(w, h, tqacc::CPXF32, cpx.data()), PropsOf({meanM, meanRe, meanIm, int(w * h)}), 16);
  EXPECT_NEAR(stdM, Get<float>(c, "StdDev"), 1e-4 * stdM);
  EXPECT_NEAR(stdRe, Get<float>(c, "StdDevR"), 1e-4 * stdRe);
  EXPECT_NEAR(stdIm, Get<float>(c, "StdDevI"), 1e-4 * stdIm);
}
