// The image model's analysis executor: job slots over the tiles or shape regions, one dispatch
// or collection per monitor() call, the thread hook and the completion callback.
#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d_analyzer.h"
#include "acc_image2d_model.h"
#include "acc_image2d_reductions_fixture.h"
#include "acc_image2d_support.h"
#include "acc_shape.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DAnalyzer;
using tqacc::CImage2DModel;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

// Records every package it runs and counts the jobs each slot has seen in "jobs".
class CRecordingAnalyzer : public CImage2DAnalyzer {
 public:
  using CImage2DAnalyzer::setHandlerForImageType;
  struct SSeen {
    uint64_t job, x, y, w, h;
    bool hasShape;
  };
  CRecordingAnalyzer() {
    setName("T_RECORD");
    (void)setHandlerForImageType(tqacc::GRAY8, [this](DataPackage& p) -> tqcore::CExpected<bool> {
      const uint64_t jobs = tqcore::PGet<uint64_t>(p.properties, "jobs", 0);
      (void)tqcore::PSet<uint64_t>(p.properties, "jobs", jobs + 1);
      std::lock_guard<std::mutex> lock(m_mutex);
      seen.push_back({p.szIndex, p.imgInput.isSubImage() ? p.imgInput.subImageX() : p.imgInput.tileX(),
                      p.imgInput.isSubImage() ? p.imgInput.subImageY() : p.imgInput.tileY(),
                      p.imgInput.widthInPixel(), p.imgInput.heightInPixel(),
                      p.imgInput.properties().contains("shape")});
      return true;
    });
  }
  std::vector<SSeen> seen;

 private:
  std::mutex m_mutex;
};

class AccImage2DModelAnalysis : public tqacctest::CRamReductions {
 protected:
  void SetUp() override {
    tqacctest::CRamReductions::SetUp();
    ASSERT_TRUE(ValueOf(model.setImage(InRAM(1000, 600, tqacc::GRAY8), 0, 0)));
    model.setMaxThreads(4);
  }
  // The completion callback: keeps what it was given and stops the chain.
  CImage2DModel::AnalysisDoneFn Done() {
    return [this](CImage2DModel& m, const std::vector<tqcore::CProperties>& props,
                  const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>& images) {
      ++doneCalls;
      results = props;
      bufferSizes.clear();
      for (const tqcore::CBuffer& b : buffers) bufferSizes.push_back(b.capacityInBytes());
      imageCount = images.size();
      m.analysisExecutorStopChain();
    };
  }
  // Monitors until the callback ran (bounded by a generous wall-clock limit, as a loaded machine
  // can take seconds); the calls it took.
  int RunToCompletion() {
    int calls = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (0 == doneCalls && std::chrono::steady_clock::now() < limit) {
      model.monitor(50);
      ++calls;
    }
    EXPECT_EQ(1, doneCalls);
    return calls;
  }
  CImage2DModel model;
  CRecordingAnalyzer analyzer;
  int doneCalls = 0;
  std::vector<tqcore::CProperties> results;
  std::vector<uint64_t> bufferSizes;
  size_t imageCount = 0;
};

TEST_F(AccImage2DModelAnalysis, EveryTileRunsOnceInFourSlots) {
  std::vector<std::pair<int, std::thread::id>> hooks;
  model.analysisExecutorSetThreadHook([&](CImage2DModel&, tqacc::ThreadHookPhase phase, CImage2D&,
                                          const tqcore::CProperties&, const tqcore::CBuffer&, CImage2D&) {
    hooks.emplace_back(int(phase), std::this_thread::get_id());
  });
  tqcore::CProperties parameters;
  (void)tqcore::PSet<uint64_t>(parameters, "jobs", 0);
  EXPECT_EQ(1u, ValueOf(model.requestAnalysis(&analyzer, Done(), parameters, 0, nullptr, nullptr)));
  RunToCompletion();

  ASSERT_EQ(4u, results.size());
  EXPECT_EQ(4u, imageCount);
  EXPECT_EQ(std::vector<uint64_t>(4, 16384), bufferSizes);
  uint64_t jobs = 0;
  for (const tqcore::CProperties& p : results) jobs += tqcore::PGet<uint64_t>(p, "jobs", 0);
  EXPECT_EQ(12u, jobs);

  ASSERT_EQ(12u, analyzer.seen.size());
  std::vector<uint64_t> numbers;
  for (const auto& s : analyzer.seen) numbers.push_back(s.job);
  std::sort(numbers.begin(), numbers.end());
  for (uint64_t i = 0; i < 12; ++i) EXPECT_EQ(i + 1, numbers[i]);
  // The last tile goes first.
  const auto first = std::find_if(analyzer.seen.begin(), analyzer.seen.end(), [](const auto& s) { return 1 == s.job; });
  EXPECT_EQ(768u, first->x);
  EXPECT_EQ(512u, first->y);

  ASSERT_EQ(24u, hooks.size());
  EXPECT_EQ(12, std::count_if(hooks.begin(), hooks.end(), [](const auto& h) { return 0 == h.first; }));
  for (const auto& h : hooks) EXPECT_EQ(std::this_thread::get_id(), h.second);
}

TEST_F(AccImage2DModelAnalysis, ShapeSelectorAnalyzesTheRegion) {
  auto shapes = [](CImage2DModel&, std::vector<tqacc::CShape>& out) -> tqcore::CExpected<bool> {
    tqacc::CShape shape;
    shape.setGeometryImage2D({{10, 20}, {109, 20}, {109, 69}, {10, 69}}, 129);
    out.push_back(shape);
    return true;
  };
  ASSERT_EQ(1u, ValueOf(model.requestAnalysis(&analyzer, Done(), tqcore::CProperties(), 0, nullptr, shapes)));
  RunToCompletion();
  ASSERT_EQ(1u, analyzer.seen.size());
  EXPECT_EQ(10u, analyzer.seen[0].x);
  EXPECT_EQ(20u, analyzer.seen[0].y);
  EXPECT_EQ(100u, analyzer.seen[0].w);
  EXPECT_EQ(50u, analyzer.seen[0].h);
  EXPECT_TRUE(analyzer.seen[0].hasShape);
  EXPECT_EQ(1u, results.size());
}

TEST_F(AccImage2DModelAnalysis, TileSelectorAndRequestErrors) {
  auto none = [](CImage2DModel&, std::vector<tqmath::Vec<uint64_t, 2>>&) -> tqcore::CExpected<bool> { return true; };
  EXPECT_EQ("Nothing to do", ErrorOf(model.requestAnalysis(&analyzer, Done(), {}, 0, none, nullptr)));
  EXPECT_EQ("Analyzer pointer is NULL", ErrorOf(model.requestAnalysis(nullptr, Done(), {}, 0, nullptr, nullptr)));
  CImage2DModel empty;
  EXPECT_EQ("No tiles or NIL image", ErrorOf(empty.requestAnalysis(&analyzer, Done(), {}, 0, nullptr, nullptr)));
  auto shapes = [](CImage2DModel&, std::vector<tqacc::CShape>&) -> tqcore::CExpected<bool> { return true; };
  EXPECT_REPORT_COND((void)model.requestAnalysis(&analyzer, Done(), {}, 0, none, shapes),
                     "You cannot provide both TSH and SSH", "tsh && ssh");

  auto two = [](CImage2DModel&, std::vector<tqmath::Vec<uint64_t, 2>>& out) -> tqcore::CExpected<bool> {
    out.push_back({3, 0});
    out.push_back({1, 2});
    return true;
  };
  ASSERT_EQ(1u, ValueOf(model.requestAnalysis(&analyzer, Done(), {}, 65536, two, nullptr)));
  EXPECT_EQ("An Analyzer is already active",
            ErrorOf([&] {
              model.monitor(0);  // the request is now being served
              return model.requestAnalysis(&analyzer, Done(), {}, 0, nullptr, nullptr);
            }()));
  RunToCompletion();
  EXPECT_EQ(2u, analyzer.seen.size());
  EXPECT_EQ(std::vector<uint64_t>(2, 65536), bufferSizes);
  // Finished but not cleared: the slots are still there.
  EXPECT_REPORT_COND((void)model.requestAnalysis(&analyzer, Done(), {}, 0, nullptr, nullptr), "PT shall be empty",
                     "0 != m_pImpl->m_vAnProp.size()");
  model.analysisExecutorStatusClear();
  doneCalls = 0;
  EXPECT_EQ(1u, ValueOf(model.requestAnalysis(&analyzer, Done(), {}, 0, two, nullptr)));
  RunToCompletion();
  EXPECT_EQ(std::vector<uint64_t>(2, 16384), bufferSizes);
}

TEST_F(AccImage2DModelAnalysis, NoFreeJobsNoAnalysis) {
  model.setMaxThreads(1);
  ASSERT_NE(0u, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_EQ("No cores available", ErrorOf(model.requestAnalysis(&analyzer, Done(), {}, 0, nullptr, nullptr)));
}

TEST_F(AccImage2DModelAnalysis, CallbackRepeatsUntilTheChainStops) {
  int calls = 0;
  auto keepGoing = [&](CImage2DModel&, const std::vector<tqcore::CProperties>&, const std::vector<tqcore::CBuffer>&,
                       const std::vector<CImage2D>&) { ++calls; };
  auto one = [](CImage2DModel&, std::vector<tqmath::Vec<uint64_t, 2>>& out) -> tqcore::CExpected<bool> {
    out.push_back({0, 0});
    return true;
  };
  ASSERT_EQ(1u, ValueOf(model.requestAnalysis(&analyzer, keepGoing, {}, 0, one, nullptr)));
  // Bounded by a generous wall-clock limit, not a poll count: a loaded machine can take seconds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (0 == calls && std::chrono::steady_clock::now() < limit) model.monitor(50);
  ASSERT_EQ(1, calls);
  model.monitor(0);
  model.monitor(0);
  EXPECT_EQ(3, calls);
  model.analysisExecutorStopChain();
  model.monitor(0);
  EXPECT_EQ(3, calls);
}

// A model that goes while a job runs waits for the job: the job works in the model's pool
// buffer and slot images until its end.
TEST_F(AccImage2DModelAnalysis, AModelGoesOnlyAfterItsRunningJobs) {
  std::atomic<bool> started{false}, release{false}, finished{false};
  CRecordingAnalyzer slow;
  (void)slow.setHandlerForImageType(tqacc::GRAY8, [&](CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
    started = true;
    while (!release.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tqcore::CBufferWriter writer(p.buffer);
    auto written = writer.writeBytesAt(0, "job", 3);
    finished = !written.isError();
    return true;
  });
  auto one = [](CImage2DModel&, std::vector<tqmath::Vec<uint64_t, 2>>& out) -> tqcore::CExpected<bool> {
    out.push_back({0, 0});
    return true;
  };
  auto owned = std::make_unique<CImage2DModel>();
  ASSERT_TRUE(ValueOf(owned->setImage(InRAM(300, 300, tqacc::GRAY8), 0, 0)));
  owned->setMaxThreads(2);
  ASSERT_EQ(1u, ValueOf(owned->requestAnalysis(&slow, Done(), {}, 0, one, nullptr)));
  owned->monitor(0);  // selects the request
  owned->monitor(0);  // starts the job
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!started.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(started.load());
  release = true;
  owned.reset();
  EXPECT_TRUE(finished.load());
}

}  // namespace
