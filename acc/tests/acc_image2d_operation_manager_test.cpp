// The operation manager: a summing analyzer over a large image (numpy as oracle), failures
// inside handlers, the errors and console lines of run(), the trigger, and the hook that a
// destroyed manager leaves behind on a model that lives on.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_analyzer_registry_fixture.h"
#include "acc_image2d_support.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CI2DOperationManager;
using tqacc::CI2DOperationSelector;
using tqacc::CI2DOperationTrigger;
using tqacc::CImage2D;
using tqacc::CImage2DAnalyzer;
using tqacc::CImage2DAsyncResult;
using tqacc::CImage2DModel;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

tqacc::CCSImage2DAnalyzerRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
}

std::string Text(const tqcore::CProperties& p, const char* key) { return tqcore::PGet<std::string>(p, key, "<none>"); }

// A start-up handler that hands the work to the model and emits once.
CImage2DAnalyzer::StartUpHandler StartOnModel(const std::string& name) {
  return [name](CImage2DModel& model, const CImage2DAnalyzer::ResultEmitter& emit, const tqcore::CProperties& parameters,
                uint64_t value, const CImage2DAnalyzer::TileSelector& tsh,
                const CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
    auto done = [emit](CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                       const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>& images) {
      emit(m, sets, buffers, images);
      m.analysisExecutorStopChain();
      m.analysisExecutorStatusClear();
    };
    return model.requestAnalysis(Registry().itemByName(name), done, parameters, value, tsh, ssh);
  };
}

// Analyzers go into a registry of the test's own.
class AccImage2DOperationManager : public tqacctest::CAnalyzerRegistryFixture {
 protected:
  void Register(tqacc::CImage2DAnalyzerBuilder& builder) {
    CImage2DAnalyzer* analyzer = ValueOf(builder.build());
    ASSERT_NE(nullptr, analyzer);
    EXPECT_TRUE(tqtest::RegexMatch(analyzer->id(), "A-[0-9]{8}")) << analyzer->id();
  }
  // T_SUM: the GRAY8 handler adds its package's pixel sum to "sum".
  tqacc::CImage2DAnalyzerBuilder SumBuilder() {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName("T_SUM")
        .set(tqacc::GRAY8,
             [](CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
               tqacc::CImage2DPixelReader<tqacc::SPixelGray8> reader(p.imgInput);
               uint64_t sum = tqcore::PGet<uint64_t>(p.properties, "sum", 0);
               for (uint64_t y = 0; y < p.imgInput.heightInPixel(); ++y) {
                 const tqacc::SPixelGray8* row = reader.scanlineAt(0, y).get();
                 for (uint64_t x = 0; x < p.imgInput.widthInPixel(); ++x) sum += row[x].btPx;
               }
               (void)tqcore::PSet<uint64_t>(p.properties, "sum", sum);
               return true;
             })
        .onStartUp(StartOnModel("T_SUM"));
    return builder;
  }
  // Polls until the completion ran (bounded), returns how often it ran.
  static int Poll(CI2DOperationManager& manager, const int& completions) {
    // Bounded by a generous wall-clock limit, not a poll count: a loaded machine can take seconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (0 == completions && std::chrono::steady_clock::now() < limit) {
      manager.monitor(0);
      std::this_thread::yield();
    }
    for (int i = 0; i < 100; ++i) manager.monitor(0);  // no second completion follows
    return completions;
  }
};

TEST_F(AccImage2DOperationManager, SumOverALargeImageMatchesNumpy) {
  tqacc::CImage2DAnalyzerBuilder builder = SumBuilder();
  Register(builder);
  EXPECT_EQ("Analyzer with that name already registred", ErrorOf(builder.build()));
  const uint32_t w = 3000, h = 2000;
  CImage2D image = InRAM(w, h, tqacc::GRAY8);
  std::string raw(size_t(w) * h, '\0');
  std::mt19937 rng(11);
  for (char& c : raw) c = char(rng() & 0xff);
  tqacc::CImage2DPixelWriter<tqacc::SPixelGray8> writer(image);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(ValueOf(writer.scanlineAt(0, y)), raw.data() + size_t(y) * w, w);
  const std::string path = tqtest::TempDir() + "/sum.raw";
  tqtest::WriteFile(path, raw);

  CI2DOperationManager manager;
  EXPECT_STREQ("OM-DEFAULT", manager.name());
  int completions = 0;
  uint64_t total = 0;
  bool decimalIds = true;
  const uint64_t request = ValueOf(manager.forImage(image)
                                       .scheduleAnalyzer("T_SUM", tqcore::CProperties(), 0)
                                       .onCompletion([&](const CImage2DAsyncResult& result) {
                                         ++completions;
                                         for (uint64_t i = 0; i < result.propertiesCount(); ++i) {
                                           total += tqcore::PGet<uint64_t>(result.propertiesAt(i), "sum", 0);
                                           decimalIds = decimalIds && tqtest::RegexMatch(Text(result.propertiesAt(i), "thread_id"), "[0-9]+");
                                         }
                                       })
                                       .run());
  EXPECT_EQ(1u, request);
  ASSERT_NE(nullptr, manager.imageModel());
  EXPECT_EQ(1, Poll(manager, completions));
  EXPECT_TRUE(decimalIds);
  std::string out;
  TQACC_PYTHON(out, "import numpy as np\nprint(int(np.fromfile('" + path + "',np.uint8).sum(dtype=np.uint64)))\n");
  EXPECT_EQ(std::to_string(total) + "\n", out);
}

TEST_F(AccImage2DOperationManager, FailingPackagesStillComplete) {
  tqacc::CImage2DAnalyzerBuilder builder = SumBuilder();
  Register(builder);
  tqacc::CImage2DAnalyzerBuilder throwing;
  throwing.setName("T_THROW")
      .set(tqacc::GRAY8, [](CImage2DAnalyzer::DataPackage&) -> tqcore::CExpected<bool> { throw std::runtime_error("boom"); })
      .onStartUp(StartOnModel("T_THROW"));
  Register(throwing);
  const struct {
    const char* analyzer;
    tqacc::PixelType type;
    const char* error;
    const char* imageType;
  } cases[] = {{"T_SUM", tqacc::REAL32, "Unsupported type", "REAL32"}, {"T_THROW", tqacc::GRAY8, "boom", "<none>"}};
  for (const auto& c : cases) {
    CI2DOperationManager manager("Default");
    int completions = 0;
    std::vector<tqcore::CProperties> sets;
    ASSERT_EQ(1u, ValueOf(manager.forImage(InRAM(300, 200, c.type))
                              .scheduleAnalyzer(c.analyzer, tqcore::CProperties(), 0)
                              .onCompletion([&](const CImage2DAsyncResult& result) {
                                ++completions;
                                for (uint64_t i = 0; i < result.propertiesCount(); ++i) sets.push_back(result.propertiesAt(i));
                              })
                              .run()));
    EXPECT_EQ(1, Poll(manager, completions));
    ASSERT_FALSE(sets.empty());
    for (const tqcore::CProperties& p : sets) {
      EXPECT_EQ("FAILURE", Text(p, "result")) << c.analyzer;
      EXPECT_EQ(c.error, Text(p, "error")) << c.analyzer;
      EXPECT_EQ(c.imageType, Text(p, "imageType")) << c.analyzer;
    }
  }
}

TEST_F(AccImage2DOperationManager, RunErrorsAndConsoleLines) {
  tqacc::CImage2DAnalyzerBuilder builder = SumBuilder();
  Register(builder);
  tqacc::CImage2DAnalyzerBuilder bare;
  bare.setName("T_BARE");
  Register(bare);
  const CImage2D image = InRAM(64, 64, tqacc::GRAY8);
  tqacctest::CConsoleCapture console;
  {
    CI2DOperationManager manager;
    EXPECT_EQ("Image is NIL", ErrorOf(manager.forImage(CImage2D()).scheduleAnalyzer("T_SUM", {}, 0).run()));
    EXPECT_EQ(nullptr, manager.imageModel());  // nothing looked at
  }
  {
    CI2DOperationManager manager;
    int setups = 0;
    auto setup = [&](CImage2DModel&, tqcore::CProperties&, CImage2D&) -> tqcore::CExpected<bool> { return ++setups > 0; };
    CI2DOperationSelector& s = manager.forImage(image);
    EXPECT_EQ("No analyzer/algorithm/program scheduled", ErrorOf(s.run()));
    EXPECT_EQ("*** ALGORITHMS TO BE REPLACED BY FASTLETS ***\n", console.errText);
    EXPECT_NE(nullptr, manager.imageModel());  // the image was loaded and the manager attached
    console.errText.clear();
    s.scheduleAlgorithm("A1", {}, setup).scheduleAlgorithm("A2", {}, setup);
    EXPECT_EQ("No analyzer/algorithm/program scheduled", ErrorOf(s.run()));
    EXPECT_EQ("*** <ALGORITHM> TO BE REPLACED BY FASTLETS ***\n*** <ALGORITHM> TO BE REPLACED BY FASTLETS ***\n"
              "*** ALGORITHMS TO BE REPLACED BY FASTLETS ***\n",
              console.errText);
    EXPECT_EQ(0, setups);
    console.errText.clear();
    s.scheduleAnalyzer("T_BARE", {}, 0);
    EXPECT_EQ("Bad formed Analyzer", ErrorOf(s.run()));
    // The schedule is never emptied: the algorithms are announced again.
    EXPECT_EQ("*** <ALGORITHM> TO BE REPLACED BY FASTLETS ***\n*** <ALGORITHM> TO BE REPLACED BY FASTLETS ***\n",
              console.errText);
  }
  console.errText.clear();
  {
    // An unknown first entry fails the run although the second is valid; the schedule stays.
    CI2DOperationManager manager;
    CI2DOperationSelector& s = manager.forImage(image).scheduleAnalyzer("T_NOPE", {}, 0).scheduleAnalyzer("T_SUM", {}, 0);
    EXPECT_EQ("Analyzer not found", ErrorOf(s.run()));
    EXPECT_EQ("Analyzer [T_NOPE] not found\n", console.errText);
    EXPECT_EQ("Analyzer not found", ErrorOf(s.run()));
  }
  {
    // A manager never attached to a model: the schedule is walked first.
    CI2DOperationManager manager;
    EXPECT_EQ("Analyzer not found", ErrorOf(manager.forAllTiles().scheduleAnalyzer("T_NOPE", {}, 0).run()));
    CI2DOperationManager other;
    EXPECT_REPORT_COND((void)other.forAllTiles().scheduleAnalyzer("T_SUM", {}, 0).run(), "MODEL IS NULL",
                       "nullptr == m_pImpl->m_pModel");
    other.monitor(0);  // no model: nothing to do
  }
  console.errText.clear();
  {
    CI2DOperationManager manager;
    (void)manager.forImageFile(tqtest::TempDir() + "/none.tgx");
    EXPECT_EQ("[OPERATIONMANAGER]: FOR IMAGE FILE \"" + tqtest::TempDir() + "/none.tgx\"...", console.errText);
    // The file beats the image given afterwards.
    EXPECT_NE("", ErrorOf(manager.forImage(image).scheduleAnalyzer("T_SUM", {}, 0).run()));
    EXPECT_EQ(nullptr, manager.imageModel());
  }
  EXPECT_REPORT_COND((void)CI2DOperationManager(nullptr), "Name cannot be NULL", "nullptr == pStrN");
  CI2DOperationManager manager;
  EXPECT_REPORT_COND(manager.forImage(image).scheduleAnalyzer(nullptr, {}, 0), "Pointer to name is NULL",
                     "nullptr == pStrN");
  EXPECT_REPORT_COND(manager.forImage(image).scheduleAlgorithm(nullptr, {}, nullptr), "Pointer to name is NULL",
                     "nullptr == pStrN");
}

TEST_F(AccImage2DOperationManager, TriggerAndTheHooksOfTheLastRun) {
  tqacc::CImage2DAnalyzerBuilder builder = SumBuilder();
  int analyzerHooks = 0;
  builder.onEachThread([&](CImage2DModel&, tqacc::ThreadHookPhase, CImage2D&, const tqcore::CProperties&,
                           const tqcore::CBuffer&, CImage2D&) { ++analyzerHooks; });
  Register(builder);
  CI2DOperationTrigger trigger;
  EXPECT_EQ("No operation manager available",
            ErrorOf(trigger.schedule("T_SUM", InRAM(8, 8, tqacc::GRAY8), {}, nullptr)));
  CImage2DModel model;
  ASSERT_TRUE(ValueOf(model.setImage(InRAM(700, 500, tqacc::GRAY8), 0, 0)));
  int completions = 0, selectorHooks = 0;
  {
    CI2DOperationManager manager;
    manager.setImageModel(&model);
    EXPECT_EQ(tqacc::CImage2DModel::kSCOPE_DEFAULT, manager.imageModelScope());
    CI2DOperationTrigger other;
    other.setOperationManager(&manager);
    trigger = other;
    EXPECT_EQ(&manager, trigger.operationManager());
    // The trigger targets an image of its own; the per-thread callback set afterwards is used.
    ASSERT_EQ(1u, ValueOf(trigger.schedule("T_SUM", InRAM(64, 64, tqacc::GRAY8), {},
                                           [&](const CImage2DAsyncResult&) { ++completions; })));
    manager.forImage(CImage2D()).onEachThread([&](CImage2DModel& m, tqacc::ThreadHookPhase, CImage2D&,
                                                  const tqcore::CProperties&, const tqcore::CBuffer&, CImage2D&) {
      EXPECT_EQ(manager.imageModel(), &m);
      ++selectorHooks;
    });
    EXPECT_EQ(1, Poll(manager, completions));
    EXPECT_GT(selectorHooks, 0);
    EXPECT_EQ(selectorHooks, analyzerHooks);
    // Now on the caller's model, which outlives the manager.
    completions = 0;
    manager.setImageModel(&model);
    ASSERT_EQ(1u, ValueOf(manager.forAllTiles().scheduleAnalyzer("T_SUM", {}, 0).run()));
    manager.forAllTiles();
    model.monitor(0);  // one package starts
  }
  // The manager is gone: the hook it left calls nothing, the result is dropped.
  const int before = analyzerHooks;
  for (int i = 0; i < 20000; ++i) {
    model.monitor(0);
    if (0 == i % 64) std::this_thread::yield();
  }
  EXPECT_EQ(before, analyzerHooks);
  EXPECT_EQ(0, completions);
  trigger.setOperationManager(nullptr);
  EXPECT_EQ(nullptr, trigger.operationManager());
}

}  // namespace
