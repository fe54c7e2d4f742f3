// The start-up handler and the merging completion of "STATS", driven through a model that
// records the analysis request instead of running it: the parameters it passes on, and the
// merge of hand-made slot result sets into the one result of a run.
#include <cfloat>
#include <climits>
#include <cmath>

#include "acc_hd_fixture.h"
#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using tqacc::CImage2DAnalyzer;

// Records the request; the test calls its completion with slot sets of its own.
class CRecordingModel : public tqacc::CImage2DModel {
 public:
  tqcore::CExpected<uint64_t> requestAnalysis(CImage2DAnalyzer* analyzer, const AnalysisDoneFn& onDone,
                                              const tqcore::CProperties& parameters, uint64_t bufferSize,
                                              const TileSelectorFn&, const ShapeSelectorFn&) override {
    pAnalyzer = analyzer;
    done = onDone;
    requested = parameters;
    szBufferSize = bufferSize;
    if (refuse) return tqcore::CError(1, "test", "test", "An Analyzer is already active", tqcore::CError::kERROR, 0);
    return 7;
  }
  CImage2DAnalyzer* pAnalyzer = nullptr;
  AnalysisDoneFn done;
  tqcore::CProperties requested;
  uint64_t szBufferSize = 0;
  bool refuse = false;
};

class StatsMerge : public CStatisticsEngine {
 protected:
  // The recorded completion is code of the plug-in: it goes before the plug-in is unloaded.
  void TearDown() override {
    m_model.done = nullptr;
    CStatisticsEngine::TearDown();
  }
  // A 10 x 20 image on the model, and the start-up of "STATS" with a completion that keeps
  // every result set it is given.
  void start(const tqcore::CProperties& parameters, uint8_t imageHasNil = 0) {
    tqacc::CImage2D image = InRAM(10, 20, tqacc::GRAY8);
    (void)tqcore::PSet<uint8_t>(image.properties(), "hasNilPixel", imageHasNil).isError();
    ASSERT_EQ("", ErrorOf(m_model.setImage(image, 10, 20)));
    const CImage2DAnalyzer::ResultEmitter keep = [this](tqacc::CImage2DModel&,
                                                        const std::vector<tqcore::CProperties>& sets,
                                                        const std::vector<tqcore::CBuffer>& buffers,
                                                        const std::vector<tqacc::CImage2D>& images) {
      m_results.push_back(sets);
      EXPECT_TRUE(buffers.empty());
      EXPECT_TRUE(images.empty());
    };
    auto startUp = Analyzers().itemByName("STATS")->startUpHandler();
    ASSERT_TRUE(static_cast<bool>(startUp));
    EXPECT_EQ(7u, ValueOf(startUp(m_model, keep, parameters, 123, {}, {})));
    EXPECT_EQ(Analyzers().itemByName("STATS"), m_model.pAnalyzer);
    EXPECT_EQ(123u, m_model.szBufferSize);
  }
  tqcore::CProperties merge(const std::vector<tqcore::CProperties>& slots) {
    m_model.done(m_model, slots, {}, {});
    EXPECT_EQ(1u, m_results.size());
    if (m_results.empty() || m_results.back().size() != 1) return {};
    return m_results.back().front();
  }
  static tqcore::CProperties Slot(int32_t nPx, int32_t nNull, int32_t nSat, float min, float max, double acc) {
    tqcore::CProperties p;
    (void)tqcore::PSet<int32_t>(p, "NPx", nPx).isError();
    (void)tqcore::PSet<int32_t>(p, "NPxNull", nNull).isError();
    (void)tqcore::PSet<int32_t>(p, "NPxSat", nSat).isError();
    (void)tqcore::PSet<float>(p, "Min", min).isError();
    (void)tqcore::PSet<float>(p, "Max", max).isError();
    (void)tqcore::PSet<double>(p, "Acc", acc).isError();
    return p;
  }

  CRecordingModel m_model;
  std::vector<std::vector<tqcore::CProperties>> m_results;
};

TEST_F(StatsMerge, TwoSlotsMergeIntoOneResult) {
  start({});
  const tqcore::CProperties r = merge({Slot(10, 2, 0, 1.0f, 9.0f, 100.0), Slot(30, 0, 4, 0.5f, 20.0f, 300.0)});
  EXPECT_EQ(40, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(2, Get<int32_t>(r, "NPxNull"));
  EXPECT_EQ(4, Get<int32_t>(r, "NPxSat"));
  EXPECT_EQ(0.5f, Get<float>(r, "Min"));
  EXPECT_EQ(20.0f, Get<float>(r, "Max"));
  EXPECT_EQ(400.0, Get<double>(r, "Acc"));
  EXPECT_EQ(10.0f, Get<float>(r, "Avg"));
  EXPECT_EQ(1.0, Get<double>(r, "PercPxNull"));
  EXPECT_EQ(2.0, Get<double>(r, "PercPxSatu"));
  // Keys of other families come out 0; so do their means while pixels were counted.
  for (const char* key : {"MinR", "MaxR", "MinI", "MaxI", "AvgR", "AvgI"}) EXPECT_EQ(0.0f, Get<float>(r, key)) << key;
  for (const char* key : {"AccR", "AccI"}) EXPECT_EQ(0.0, Get<double>(r, key)) << key;
  for (const char* key : {"vRGBMin", "vRGBMax", "vRGBAvg", "vRGBAcc"}) {
    const Vec3f v = Get<Vec3f>(r, key);
    EXPECT_TRUE(0.0f == v.x() && 0.0f == v.y() && 0.0f == v.z()) << key;
  }
  EXPECT_EQ(0, Get<uint8_t>(r, "hasNilPixel"));
  EXPECT_TRUE(r.contains("hasNilPixel"));
}

TEST_F(StatsMerge, TheImageDecidesHasNilPixel) {
  tqcore::CProperties parameters;
  (void)tqcore::PSet<uint8_t>(parameters, "hasNilPixel", 1).isError();
  (void)tqcore::PSet<int32_t>(parameters, "SatMode", 1).isError();
  start(parameters, 0);
  EXPECT_EQ(0, Get<uint8_t>(m_model.requested, "hasNilPixel"));
  // A key of another type is carried along unchanged.
  EXPECT_EQ(1, Get<int32_t>(m_model.requested, "SatMode"));
  const tqcore::CProperties r = merge({Slot(1, 0, 0, 1, 1, 1)});
  EXPECT_EQ(0, Get<uint8_t>(r, "hasNilPixel"));
  EXPECT_EQ(1, Get<int32_t>(r, "SatMode"));
}

TEST_F(StatsMerge, TheMeanDividesBySinglePrecisionCount) {
  start({});
  const tqcore::CProperties r = merge({Slot(16777219, 0, 0, 1, 1, 16777219.0)});
  EXPECT_EQ(0.99999994f, Get<float>(r, "Avg"));
}

TEST_F(StatsMerge, InvalidSlotsAreLeftOutWithALogLine) {
  start({});
  tqcore::CProperties incomplete;
  for (const char* key : {"NPx", "NPxNull"}) (void)tqcore::PSet<int32_t>(incomplete, key, 5).isError();
  (void)tqcore::PSet<float>(incomplete, "Min", -100.0f).isError();
  (void)tqcore::PSet<float>(incomplete, "Max", 100.0f).isError();
  (void)tqcore::PSet<double>(incomplete, "Acc", 1.0).isError();
  tqtest_hd::CLogCapture log;
  const tqcore::CProperties r = merge({incomplete, Slot(2, 0, 0, 1.0f, 3.0f, 4.0)});
  const std::vector<std::string>& lines = log.stop();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("STATS: INVALID CProperties")) << lines[0];
  EXPECT_EQ(2, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(1.0f, Get<float>(r, "Min"));
}

TEST_F(StatsMerge, NothingCountedGivesStartValuesAndNaNMeans) {
  start({});
  const tqcore::CProperties r = merge({});
  EXPECT_EQ(0, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(FLT_MAX, Get<float>(r, "Min"));
  EXPECT_EQ(-FLT_MAX, Get<float>(r, "Max"));
  for (const char* key : {"Avg", "AvgR", "AvgI"}) EXPECT_TRUE(std::isnan(Get<float>(r, key))) << key;
  EXPECT_TRUE(std::isnan(Get<Vec3f>(r, "vRGBAvg").x()));
}

TEST_F(StatsMerge, CountsStopAtTheInt32Limit) {
  start({});
  const tqcore::CProperties r =
      merge({Slot(2000000000, 2000000000, 0, 1, 1, 1), Slot(2000000000, 2000000000, 0, 1, 1, 1)});
  EXPECT_EQ(INT32_MAX, Get<int32_t>(r, "NPx"));
  EXPECT_EQ(INT32_MAX, Get<int32_t>(r, "NPxNull"));
}

TEST_F(StatsMerge, TheResultIsHandedOnOnceAndARefusalComesBack) {
  start({});
  merge({Slot(1, 0, 0, 1, 1, 1)});
  // The model sees no completion left to call at its next steps.
  EXPECT_FALSE(m_model.analysisExecutorPending());

  CRecordingModel refusing;
  refusing.refuse = true;
  ASSERT_EQ("", ErrorOf(refusing.setImage(InRAM(4, 4, tqacc::GRAY8), 4, 4)));
  auto startUp = Analyzers().itemByName("STATS")->startUpHandler();
  EXPECT_EQ("An Analyzer is already active", ErrorOf(startUp(refusing, {}, {}, 0, {}, {})));
}

TEST_F(StatsMerge, AnEmptyCompletionIsNotCalled) {
  tqacc::CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  ASSERT_EQ("", ErrorOf(m_model.setImage(image, 4, 4)));
  auto startUp = Analyzers().itemByName("STATS")->startUpHandler();
  EXPECT_EQ(7u, ValueOf(startUp(m_model, {}, {}, 0, {}, {})));
  EXPECT_NO_REPORT(m_model.done(m_model, {Slot(1, 0, 0, 1, 1, 1)}, {}, {}));
}

}  // namespace
