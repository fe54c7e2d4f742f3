// The image dump: the two description lines and their channel, the statistics of fake "STATS"
// and "STDDEV" analyzers merged into the caller's set and printed, and the report when "STATS"
// is missing.
#include <string>
#include <utility>
#include <vector>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_model.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::CImage2DAnalyzer;
using tqacc::CImage2DModel;

class EnImage2DDump : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_dump = op<Dump>("IMAGE2D::DUMP");
  }
  tqacc::CCSImage2DAnalyzerRegistry& analyzers() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  }
  // An analyzer whose first result set gets the answer; "STDDEV" refuses to start without the
  // mean and the pixel count, as the real one does.
  void RegisterFake(const std::string& name, const std::function<void(CProperties&)>& answer) {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName(name);
    for (int t = 0; t < int(CImage2DAnalyzer::kHANDLER_COUNT); ++t)
      builder.set(tqacc::PixelType(t), [](CImage2DAnalyzer::DataPackage&) -> CExpected<bool> { return true; });
    tqacc::CCSImage2DAnalyzerRegistry* pRegistry = &analyzers();
    builder.onStartUp([=](CImage2DModel& model, const CImage2DAnalyzer::ResultEmitter& emit,
                          const CProperties& parameters, uint64_t value, const CImage2DAnalyzer::TileSelector& tsh,
                          const CImage2DAnalyzer::SubImageSelector& ssh) -> CExpected<uint64_t> {
      TQ_TRACE_MODULE("en_image2d_dump_test");
      TQ_TRACE_SCOPE("fake");
      if ("STDDEV" == name && (!parameters.contains("Avg") || !parameters.contains("NPx")))
        return TQ_ERROR(
            "Error. Set the input properties:\nAvg the mean image value float32_t\nNPx the count of image pixel "
            "int32_t\n");
      model.analysisExecutorStatusClear();
      auto done = [=](CImage2DModel& m, const std::vector<CProperties>& sets, const std::vector<tqcore::CBuffer>& buffers,
                      const std::vector<CImage2D>& images) {
        std::vector<CProperties> filled = sets;
        if (!filled.empty()) answer(filled[0]);
        emit(m, filled, buffers, images);
        m.analysisExecutorStopChain();
      };
      return model.requestAnalysis(pRegistry->itemByName(name), done, parameters, value, tsh, ssh);
    });
    ASSERT_FALSE(builder.build().isError());
  }
  void RegisterStatistics() {
    RegisterFake("STATS", [](CProperties& p) {
      (void)tqcore::PSet<int32_t>(p, "NPx", 640 * 480);
      (void)tqcore::PSet<int32_t>(p, "NPxNull", 3);
      (void)tqcore::PSet<int32_t>(p, "NPxSat", -4);
      (void)tqcore::PSet<double>(p, "PercPxNull", 0.25);
      (void)tqcore::PSet<double>(p, "PercPxSatu", 1.0 / 3.0);
      const char* suffixes[] = {"", "R", "I"};
      for (int i = 0; i < 3; ++i) {
        const std::string s = suffixes[i];
        (void)tqcore::PSet<float>(p, "Min" + s, -1.5f - float(i));
        (void)tqcore::PSet<float>(p, "Max" + s, 2.25f + float(i));
        (void)tqcore::PSet<float>(p, "Avg" + s, 0.5f * float(i));
        (void)tqcore::PSet<double>(p, "Acc" + s, 1e6 + double(i));
      }
    });
    RegisterFake("STDDEV", [](CProperties& p) {
      (void)tqcore::PSet<float>(p, "StdDev", 7.0f);
      (void)tqcore::PSet<float>(p, "StdDevR", 8.0f);
      (void)tqcore::PSet<float>(p, "StdDevI", 9.5f);
      (void)tqcore::PSet<double>(p, "AccStd", 12.0);
    });
  }
  std::function<Dump> m_dump;
};

const std::string kHead = "DUMP_IMAGE2D:\n\tPT[ REAL32] W[640] H[480] SUB[ NO] ID[0]\n";
const std::string kZeros =
    "\tSTATISTICS:\n"
    "\t\tNPx[0] NPxNull[0] NPxSat[0] PercPxNull[0.000000] PercPxSatu[0.000000]\n"
    "\t\tM => Min[0.000000] Max[0.000000] Avg[0.000000] Acc[0.000000] StdDev[0.000000]\n"
    "\t\tR => Min[0.000000] Max[0.000000] Avg[0.000000] Acc[0.000000] StdDev[0.000000]\n"
    "\t\tC => Min[0.000000] Max[0.000000] Avg[0.000000] Acc[0.000000] StdDev[0.000000]\n";

TEST_F(EnImage2DDump, DescriptionLinesAndTheirChannel) {
  const CImage2D image = InRAM(640, 480, tqacc::REAL32);
  {
    CConsoleCapture console;
    CProperties none;
    m_dump(image, none);
    EXPECT_EQ(kHead, console.errText);
    EXPECT_EQ("", console.outText);
    EXPECT_EQ(0u, none.keyCount());
  }
  {
    CConsoleCapture console;
    CProperties toOut;
    ASSERT_FALSE(tqcore::PSet<bool>(toOut, "consoleErr", false).isError());
    m_dump(image, toOut);
    EXPECT_EQ(kHead, console.outText);
    EXPECT_EQ("", console.errText);
  }
  {
    // "dump" as text counts as absent; a sub-image and the largest id.
    CConsoleCapture console;
    CProperties text;
    ASSERT_FALSE(tqcore::PSet<std::string>(text, "dump", "false").isError());
    CImage2D part = ValueOf(InRAM(8, 4, tqacc::GRAY8).subImage(1, 1, 3, 2));
    part.setID(4294967295u);
    m_dump(part, text);
    EXPECT_EQ("DUMP_IMAGE2D:\n\tPT[  GRAY8] W[3] H[2] SUB[YES] ID[4294967295]\n", console.errText);
  }
  {
    CConsoleCapture console;
    CProperties quiet;
    ASSERT_FALSE(tqcore::PSet<bool>(quiet, "dump", false).isError());
    m_dump(image, quiet);
    EXPECT_EQ("", console.errText + console.outText);
    EXPECT_EQ(1u, quiet.keyCount());
  }
}

TEST_F(EnImage2DDump, StatisticsAreMergedAndPrinted) {
  RegisterStatistics();
  const CImage2D image = InRAM(640, 480, tqacc::REAL32);
  CConsoleCapture console;
  CProperties p;
  ASSERT_FALSE(tqcore::PSet<bool>(p, "statistics", true).isError());
  ASSERT_FALSE(tqcore::PSet<bool>(p, "consoleErr", false).isError());
  ASSERT_FALSE(tqcore::PSet<float>(p, "StdDev", -100.0f).isError());
  m_dump(image, p);
  EXPECT_EQ("", console.errText);
  EXPECT_EQ(kHead +
                "\tSTATISTICS:\n"
                "\t\tNPx[307200] NPxNull[3] NPxSat[-4] PercPxNull[0.250000] PercPxSatu[0.333333]\n"
                "\t\tM => Min[-1.500000] Max[2.250000] Avg[0.000000] Acc[1000000.000000] StdDev[7.000000]\n"
                "\t\tR => Min[-2.500000] Max[3.250000] Avg[0.500000] Acc[1000001.000000] StdDev[8.000000]\n"
                "\t\tC => Min[-3.500000] Max[4.250000] Avg[1.000000] Acc[1000002.000000] StdDev[9.500000]\n",
            console.outText);
  EXPECT_EQ(7.0f, tqcore::PGet<float>(p, "StdDev", 0.0f));
  EXPECT_EQ(12.0, tqcore::PGet<double>(p, "AccStd", 0.0));
  EXPECT_EQ(307200, tqcore::PGet<int32_t>(p, "NPx", 0));
  EXPECT_TRUE(tqcore::PGet<bool>(p, "statistics", false));

  // Without the report the set still gains the results.
  console.outText.clear();
  CProperties silent;
  ASSERT_FALSE(tqcore::PSet<bool>(silent, "statistics", true).isError());
  ASSERT_FALSE(tqcore::PSet<bool>(silent, "dump", false).isError());
  m_dump(image, silent);
  EXPECT_EQ("", console.outText + console.errText);
  EXPECT_EQ(9.5f, tqcore::PGet<float>(silent, "StdDevI", 0.0f));
}

TEST_F(EnImage2DDump, AMissingStatsAnalyzerIsReportedTwiceAndPrintsZeros) {
  const CImage2D image = InRAM(640, 480, tqacc::REAL32);
  CConsoleCapture console;
  CProperties p;
  ASSERT_FALSE(tqcore::PSet<bool>(p, "statistics", true).isError());
  ASSERT_FALSE(tqcore::PSet<int32_t>(p, "keep", 5).isError());
  m_dump(image, p);
  const std::string runStats =
      "om.forAllTiles() .scheduleAnalyzer(\"STATS\", proStats) .onCompletion([&](const tqacc::CImage2DAsyncResult& "
      "ar) { szRun = 0; proStats = ar.propertiesAt(0); }) .run() E=";
  const std::string runStdDev =
      "om.forAllTiles() .scheduleAnalyzer(\"STDDEV\", proStats) .onCompletion([&](const tqacc::CImage2DAsyncResult& "
      "ar) { szRun = 0; proStdDev = ar.propertiesAt(0); }) .run() E=";
  std::vector<std::string> groups;
  ASSERT_TRUE(tqtest::RegexMatch(console.errText,
                                 "DUMP_IMAGE2D:\n\tPT\\[ REAL32\\] W\\[640\\] H\\[480\\] SUB\\[ NO\\] ID\\[0\\]\n"
                                 "Analyzer \\[STATS\\] not found\n(om[^\n]*)\n"
                                 "Analyzer \\[STATS\\] not found\n(om[^\n]*)\n"
                                 "(\tSTATISTICS:\n[^]*)",
                                 &groups))
      << console.errText;
  EXPECT_EQ(0u, groups[1].rfind(runStats, 0)) << groups[1];
  EXPECT_EQ(0u, groups[2].rfind(runStdDev, 0)) << groups[2];
  EXPECT_NE(std::string::npos, groups[1].find(",E=")) << groups[1];
  EXPECT_EQ(kZeros, groups[3]);
  EXPECT_EQ(2u, p.keyCount());
  EXPECT_EQ(5, tqcore::PGet<int32_t>(p, "keep", 0));
}

TEST_F(EnImage2DDump, AnAnalysisThatBringsNoResultEndsTheWaitWithAFailureLine) {
  // A "STATS" whose start-up schedules nothing: no completion can come.
  tqacc::CImage2DAnalyzerBuilder builder;
  builder.setName("STATS").onStartUp([](CImage2DModel&, const CImage2DAnalyzer::ResultEmitter&, const CProperties&,
                                        uint64_t, const CImage2DAnalyzer::TileSelector&,
                                        const CImage2DAnalyzer::SubImageSelector&) -> CExpected<uint64_t> {
    return uint64_t(0);
  });
  ASSERT_FALSE(builder.build().isError());
  CConsoleCapture console;
  CProperties p;
  ASSERT_FALSE(tqcore::PSet<bool>(p, "statistics", true).isError());
  ASSERT_FALSE(tqcore::PSet<bool>(p, "dump", false).isError());
  m_dump(InRAM(64, 64, tqacc::GRAY8), p);
  EXPECT_NE(std::string::npos, console.errText.find("ar.propertiesAt(0); }) .run() E=L=")) << console.errText;
  EXPECT_NE(std::string::npos, console.errText.find(",E=Analysis STATS ended without a result\n")) << console.errText;
  EXPECT_EQ(2u, p.keyCount());
}

}  // namespace
