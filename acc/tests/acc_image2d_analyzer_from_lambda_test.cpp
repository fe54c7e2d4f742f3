// Analyzers made of one function: registration and id, the handler for every pixel type up to
// REAL64, a run over every tile with one completion, and the start-up without its analyzer.
#include <chrono>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "acc_analyzer_registry_fixture.h"
#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_support.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CAnalyzerFromLambda;
using tqacc::CImage2D;
using tqacc::CImage2DAnalyzer;
using tqacc::CImage2DModel;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Make = CAnalyzerFromLambda<CImage2DAnalyzer::Handler>;

class AccAnalyzerFromLambda : public tqacctest::CAnalyzerRegistryFixture {};

TEST_F(AccAnalyzerFromLambda, RegistersOneHandlerForTypesUpToReal64) {
  std::atomic<int> calls{0};
  const CImage2DAnalyzer::Handler count = [&calls](CImage2DAnalyzer::DataPackage&) -> tqcore::CExpected<bool> {
    ++calls;
    return true;
  };
  const std::string id = ValueOf(Make::make("T_LAMBDA", count));
  EXPECT_TRUE(tqtest::RegexMatch(id, "A-[0-9]{8}")) << id;
  CImage2DAnalyzer* analyzer = registry().itemByName("T_LAMBDA");
  ASSERT_NE(nullptr, analyzer);
  EXPECT_EQ(id, analyzer->id());
  EXPECT_TRUE(static_cast<bool>(analyzer->startUpHandler()));
  CImage2DAnalyzer::DataPackage package;
  for (int t = 0; t < int(CImage2DAnalyzer::kHANDLER_COUNT); ++t) {
    const CImage2DAnalyzer::Handler handler = analyzer->handlerForImageType(tqacc::PixelType(t));
    EXPECT_EQ(t <= tqacc::REAL64, static_cast<bool>(handler)) << t;
    if (handler) {
      EXPECT_TRUE(ValueOf(handler(package)));
    }
  }
  EXPECT_EQ(16, calls.load());
  EXPECT_EQ("Analyzer with that name already registred", ErrorOf(Make::make("T_LAMBDA", count)));
  EXPECT_TRUE(ValueOf(registry().itemRemove(id)));
}

TEST_F(AccAnalyzerFromLambda, RunsOverEveryTileAndCompletesOnce) {
  std::atomic<uint64_t> packages{0};
  const CImage2DAnalyzer::Handler count = [&packages](CImage2DAnalyzer::DataPackage&) -> tqcore::CExpected<bool> {
    ++packages;
    return true;
  };
  const std::string id = ValueOf(Make::make("T_COUNT", count));
  CImage2D image = InRAM(3000, 2500, tqacc::GRAY16);
  CImage2DModel model;
  ASSERT_TRUE(ValueOf(model.setImage(image, 1024, 1024)));
  tqacc::CI2DOperationManager manager("Default");
  manager.setImageModel(&model);
  int completions = 0;
  ASSERT_FALSE(manager.forAllTiles()
                   .scheduleAnalyzer("T_COUNT", tqcore::CProperties(), 0)
                   .onCompletion([&](const tqacc::CImage2DAsyncResult&) { ++completions; })
                   .run()
                   .isError());
  // Bounded by a generous wall-clock limit, not a poll count: a loaded machine can take seconds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (0 == completions && std::chrono::steady_clock::now() < limit) {
    manager.monitor(0);
    std::this_thread::yield();
  }
  for (int i = 0; i < 100; ++i) manager.monitor(0);
  EXPECT_EQ(1, completions);
  EXPECT_FALSE(model.analysisExecutorPending());
  EXPECT_EQ(3u * 3u, model.tileCount());
  EXPECT_EQ(model.tileCount(), packages.load());
  EXPECT_TRUE(ValueOf(registry().itemRemove(id)));
}

TEST_F(AccAnalyzerFromLambda, StartUpWithoutItsAnalyzerIsABug) {
  const std::string id =
      ValueOf(Make::make("T_GONE", [](CImage2DAnalyzer::DataPackage&) -> tqcore::CExpected<bool> { return true; }));
  const CImage2DAnalyzer::StartUpHandler start = registry().itemByName("T_GONE")->startUpHandler();
  EXPECT_TRUE(ValueOf(registry().itemRemove(id)));
  CImage2DModel model;
  ASSERT_TRUE(ValueOf(model.setImage(InRAM(16, 16, tqacc::GRAY8), 0, 0)));
  EXPECT_REPORT_COND((void)start(model, nullptr, tqcore::CProperties(), 0, nullptr, nullptr), "IMPOSSIBLE",
                     "nullptr == pAMain");
}

}  // namespace
