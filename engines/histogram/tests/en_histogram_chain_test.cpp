// "HISTOGRAM" through its whole chain (STATS, STDDEV, the histogram pass) on a model: result
// keys, merged counters, the files per channel count, numpy's histogram as the oracle, and the
// start-up's refusals.
#include <unistd.h>

#include <cfloat>
#include <random>
#include <sstream>

#include "en_histogram_fixture.h"

namespace enhisttest {
namespace {

class HistogramChain : public CHistogramEngine {};

std::string IdOf(const tqcore::CProperties& result) { return Get<std::string>(result, "OutputID").substr(2); }

TEST_F(HistogramChain, GreyImageGivesOneChannelFile) {
  std::vector<uint8_t> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = uint8_t(i);
  tqcore::CProperties params;
  Set<int32_t>(params, "NBins", 256);
  // Tiles of 8 x 8: several slots, each counting only what it binned.
  const SRun run = Run(ImageOf(16, 16, tqacc::GRAY8, grey.data()), params, 0, 8);
  ASSERT_EQ(1, run.calls);
  const tqcore::CProperties& r = run.result;
  EXPECT_EQ(1, Get<int32_t>(r, "NChannels"));
  EXPECT_EQ(256, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(0.0f, Get<float>(r, "Min"));
  EXPECT_EQ(255.0f, Get<float>(r, "Max"));
  EXPECT_FLOAT_EQ(127.5f, Get<float>(r, "Avg"));
  EXPECT_NEAR(73.9f, Get<float>(r, "StdDev"), 0.01f);
  EXPECT_EQ(1, Get<int32_t>(r, "MinMaxAvg"));
  EXPECT_TRUE(tqtest::RegexMatch(Get<std::string>(r, "OutputID"), "R\\|[0-9a-f]{8}"));
  Counts each;
  for (uint32_t i = 0; i < 256; ++i) each[i] = 1;
  EXPECT_EQ(16384u, run.data.size());
  EXPECT_EQ(each, CountsOf(run.data));
  const tqcore::CBuffer data = Get<tqcore::CBuffer>(r, "HistogramData");
  EXPECT_EQ(16384u, data.countInBytes());
  const auto files = Files(m_dir);
  ASSERT_EQ(1u, files.size());
  const std::string name = "histogram-R-" + IdOf(r) + ".dat";
  ASSERT_EQ(1u, files.count(name)) << files.begin()->first;
  EXPECT_EQ(run.data.substr(0, 1024), files.at(name));
  // No key of the parameters or slots beyond the result's own.
  EXPECT_FALSE(r.contains("NBins"));
  EXPECT_FALSE(r.contains("Acc"));
}

TEST_F(HistogramChain, ColourImageGivesThreeChannelFiles) {
  const uint32_t w = 13, h = 7;
  std::vector<uint8_t> rgb(3 * w * h);
  std::mt19937 rng(3);
  for (uint8_t& b : rgb) b = uint8_t(rng());
  for (uint64_t bufferSize : {uint64_t(0), uint64_t(3072)}) {
    SCOPED_TRACE(bufferSize);
    for (const auto& f : Files(m_dir)) fs::remove(m_dir + "/" + f.first);
    const SRun run = Run(ImageOf(w, h, tqacc::RGB24, rgb.data()), {}, bufferSize, 4);
    ASSERT_EQ(1, run.calls);
    EXPECT_EQ(3, Get<int32_t>(run.result, "NChannels"));
    EXPECT_EQ(int32_t(w * h), Get<int32_t>(run.result, "NPx"));
    const auto files = Files(m_dir);
    ASSERT_EQ(3u, files.size());
    for (int c = 0; c < 3; ++c) {
      const std::string name = std::string("histogram-") + "RGB"[c] + "-" + IdOf(run.result) + ".dat";
      ASSERT_EQ(1u, files.count(name)) << name;
      const std::string& bytes = files.at(name);
      ASSERT_EQ(1024u, bytes.size());
      uint64_t sum = 0;
      std::vector<uint32_t> expected(256, 0);
      for (uint32_t i = 0; i < w * h; ++i) ++expected[rgb[3 * i + c]];
      EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), 1024));
      for (const auto& [bin, count] : CountsOf(bytes)) sum += count;
      EXPECT_EQ(uint64_t(w * h), sum);
    }
  }
}

TEST_F(HistogramChain, ScalarImagesGiveTheWholeBufferFile) {
  struct SCase {
    const char* what;
    int32_t nBins;
    uint64_t bufferSize;
    uint64_t fileBytes;
  };
  const SCase cases[] = {{"default bins and buffer", 0, 0, 16384}, {"65536 bins", 65536, 262144, 262144}};
  const float real[6] = {-1, 0, 2, 3.5f, 7, 9};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    for (const auto& f : Files(m_dir)) fs::remove(m_dir + "/" + f.first);
    tqcore::CProperties params;
    if (0 != k.nBins) Set<int32_t>(params, "NBins", k.nBins);
    const SRun run = Run(ImageOf(3, 2, tqacc::REAL32, real), params, k.bufferSize);
    ASSERT_EQ(1, run.calls);
    EXPECT_EQ(0, Get<int32_t>(run.result, "NChannels"));
    EXPECT_EQ(6, Get<int32_t>(run.result, "NPx"));
    EXPECT_EQ(-1.0f, Get<float>(run.result, "Min"));
    EXPECT_EQ(9.0f, Get<float>(run.result, "Max"));
    EXPECT_EQ("C|", Get<std::string>(run.result, "OutputID").substr(0, 2));
    const auto files = Files(m_dir);
    ASSERT_EQ(1u, files.size());
    const std::string name = "histogram-M-" + IdOf(run.result) + ".dat";
    ASSERT_EQ(1u, files.count(name));
    EXPECT_EQ(k.fileBytes, files.at(name).size());
    EXPECT_EQ(run.data, files.at(name));
    const uint32_t n = 0 == k.nBins ? 4096 : uint32_t(k.nBins);
    const Counts counts = CountsOf(files.at(name));
    EXPECT_EQ(1u, counts.count(0));
    EXPECT_EQ(1u, counts.count(n - 1));  // the maximum
  }
}

TEST_F(HistogramChain, RandomRealImageMatchesNumpyHistogram) {
  constexpr const char* kPython = "/usr/bin/python3";
  if (0 != ::access(kPython, X_OK) || 0 != tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode)
    GTEST_SKIP() << kPython << " with numpy is not available";
  const uint32_t w = 61, h = 47;
  std::mt19937 rng(45);
  std::uniform_real_distribution<float> d(-50.0f, 50.0f);
  std::vector<float> v(w * h);
  std::string input;
  char text[64];
  for (float& x : v) {
    x = d(rng);
    std::snprintf(text, sizeof(text), "%a\n", double(x));
    input += text;
  }
  tqcore::CProperties params;
  Set<int32_t>(params, "NBins", 4096);
  const SRun run = Run(ImageOf(w, h, tqacc::REAL32, v.data()), params, 0, 16);
  ASSERT_EQ(1, run.calls);
  const float mn = Get<float>(run.result, "Min"), mx = Get<float>(run.result, "Max");
  // The bin edges of the pass: Min + k w with the three-term width, positions in float32.
  const std::string script =
      "import sys, numpy as np\n"
      "f = np.float32\n"
      "v = np.array([float.fromhex(x) for x in sys.stdin.read().split()], dtype=f)\n"
      "mn, mx, n = f(float.fromhex(sys.argv[1])), f(float.fromhex(sys.argv[2])), f(4096)\n"
      "r = f(mx - mn)\n"
      "w = f(f(f(r / f(n - f(1))) + f(r / n)) + f(r / f(n + f(1)))) / f(3)\n"
      "p = ((v - mn) / w).astype(f)\n"
      "h, _ = np.histogram(p, bins=np.arange(4097, dtype=np.float64))\n"
      "sys.stdout.buffer.write(h.astype('<u4').tobytes())\n";
  char a[64], b[64];
  std::snprintf(a, sizeof(a), "%a", double(mn));
  std::snprintf(b, sizeof(b), "%a", double(mx));
  const tqtest::SProcessResult numpy = tqtest::RunProcess({kPython, "-c", script, a, b}, {}, input);
  ASSERT_EQ(0, numpy.exitCode) << numpy.err;
  ASSERT_EQ(16384u, numpy.out.size());
  const auto files = Files(m_dir);
  ASSERT_EQ(1u, files.count("histogram-M-" + IdOf(run.result) + ".dat"));
  EXPECT_EQ(numpy.out, files.at("histogram-M-" + IdOf(run.result) + ".dat"));
  EXPECT_EQ(int32_t(w * h), Get<int32_t>(run.result, "NPx"));
}

TEST_F(HistogramChain, UncountedTypeGivesAnEmptyResult) {
  const SRun run = Run(InRAM(4, 4, tqacc::CPXU16), {});
  ASSERT_EQ(1, run.calls);
  const tqcore::CProperties& r = run.result;
  EXPECT_EQ(0, Get<int32_t>(r, "NChannels"));
  EXPECT_EQ(0, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(FLT_MAX, Get<float>(r, "Min"));
  EXPECT_EQ(-FLT_MAX, Get<float>(r, "Max"));
  EXPECT_EQ(FLT_MAX, Get<Vec3f>(r, "vRGBMin").m_v[1]);
  EXPECT_EQ("C|", Get<std::string>(r, "OutputID").substr(0, 2));
  const auto files = Files(m_dir);
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(16384u, files.begin()->second.size());
  EXPECT_EQ(Counts{}, CountsOf(files.begin()->second));
}

TEST_F(HistogramChain, StartUpNeedsBothEarlierAnalyzers) {
  tqacc::CImage2DModel model;
  const uint8_t grey[1] = {1};
  ASSERT_EQ("", ErrorOf(model.setImage(ImageOf(1, 1, tqacc::GRAY8, grey), 0, 0)));
  const std::pair<const char*, const char*> engines[] = {{"tq_orvantis_en_standard_deviation", "STDDEV Analyzer missing"},
                                                         {"tq_orvantis_en_statistics", "STATS Analyzer missing"}};
  for (const auto& [engine, error] : engines) {
    SCOPED_TRACE(engine);
    ASSERT_EQ("", ErrorOf(m_loader->unloadEngine(EnginePath(engine))));
    EXPECT_EQ(error, ErrorOf(tq_en_histogram::startup(model, {}, {}, 0, {}, {})));
    EXPECT_FALSE(model.analysisExecutorPending());
  }
  EXPECT_TRUE(Files(m_dir).empty());
}

TEST_F(HistogramChain, WithoutCompletionTheFilesAreStillWritten) {
  tqacc::CImage2DModel model;
  const float real[2] = {1, 2};
  ASSERT_EQ("", ErrorOf(model.setImage(ImageOf(2, 1, tqacc::REAL32, real), 0, 0)));
  ASSERT_EQ("", ErrorOf(tq_en_histogram::startup(model, {}, {}, 0, {}, {})));
  for (int i = 0; i < 100000 && model.analysisExecutorPending(); ++i) model.monitor(100);
  EXPECT_FALSE(model.analysisExecutorPending());
  const auto files = Files(m_dir);
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ((Counts{{0, 1}, {4095, 1}}), CountsOf(files.begin()->second));
}

}  // namespace
}  // namespace enhisttest
