// The accelerator interface as a device plug-in implements it: the accelerator service
// "tqacc::COpenCL" with fake devices, their enumeration, and the job protocol (a queued copy
// whose status the accelerator advances).
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "acc_accelerator_abstract.h"
#include "acc_service_accelerators.h"
#include "core_buffer.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::AcceleratorSummary;
using tqacc::CAbstractAccelerator;

// A device with fixed facts that runs custom tasks and queued jobs, nothing else.
class CFakeAccelerator : public CAbstractAccelerator {
 public:
  CFakeAccelerator(std::string name, uint64_t memory, int32_t score, bool bGPU)
      : m_name(std::move(name)), m_memory(memory), m_score(score), m_bGPU(bGPU) {}

  std::string name() override { return m_name; }
  std::string type() override { return "Fake"; }
  std::string deviceName() override { return m_name; }
  tqcore::CProperties& properties(tqcore::CProperties& out) override { return out; }
  bool isGPU() override { return m_bGPU; }
  int32_t performanceIndex() override { return m_score; }
  uint64_t memorySize() override { return m_memory; }
  void monitor() override {
    if (m_queue.empty()) return;
    tqacc::CAcceleratorJob& job = m_queue.front();
    jobMakeStart(job);
    for (uint32_t id : job.tasks())
      if (id >= 1 && id <= m_work.size()) m_work[id - 1]();
    jobMakeComplete(job);
    m_queue.pop_front();
  }
  tqcore::CExpected<tqacc::CAcceleratorProgram*> gpuCreateProgram(const std::string&, const std::string&,
                                                                  const tqcore::CProperties&) override {
    return static_cast<tqacc::CAcceleratorProgram*>(nullptr);
  }
  uint32_t gpuMapBuffer(uint64_t, uint32_t, tqcore::CBuffer&) override { return 0; }
  uint32_t gpuUnmapBuffer(tqcore::CBuffer&) override { return 0; }
  uint32_t gpuPutImage(const tqacc::CImage2D&) override { return 0; }
  uint32_t gpuPutEmptyImage(const tqacc::CImage2D&) override { return 0; }
  uint32_t gpuGetImage(tqacc::CImage2D&) override { return 0; }
  uint32_t gpuPutBuffer(const tqcore::CBuffer&) override { return 0; }
  uint32_t gpuPutEmptyBuffer(const tqcore::CBuffer&) override { return 0; }
  uint32_t gpuGetBuffer(tqcore::CBuffer&) override { return 0; }
  tqcore::CExpected<bool> gpuReleaseMem(const tqcore::CBuffer&) override { return true; }
  tqcore::CExpected<bool> gpuReleaseMem(const tqacc::CImage3D&) override { return true; }
  tqcore::CExpected<bool> gpuReleaseMem(const tqacc::CImage2D&) override { return true; }
  tqcore::CExpected<bool> gpuReleaseProgram(tqacc::CAcceleratorProgram*) override { return true; }
  uint32_t gpuPutProgram(tqacc::CAcceleratorProgram&, const std::string&, const tqacc::SKernelRange&) override {
    return 0;
  }
  uint32_t gpuPutCustomTask(const std::function<void()>& work) override {
    m_work.push_back(work);
    return static_cast<uint32_t>(m_work.size());
  }
  tqacc::CAcceleratorTask* taskByID(uint32_t) override { return nullptr; }
  tqcore::CExpected<bool> gpuRunJob(const tqacc::CAcceleratorJob& job) override {
    if (job.isEmpty()) return tqcore::CError(__LINE__, "test", "gpuRunJob", "Job has no tasks", tqcore::CError::kERROR, 0);
    m_queue.push_back(job);
    return true;
  }

 private:
  std::string m_name;
  uint64_t m_memory;
  int32_t m_score;
  bool m_bGPU;
  std::vector<std::function<void()>> m_work;
  std::deque<tqacc::CAcceleratorJob> m_queue;
};

class CFakeOpenCL : public tqacc::COpenCL {
 public:
  bool reserved02() override { return false; }
  CAbstractAccelerator* accelerator(const std::string& name) override {
    for (auto& p : devices)
      if (p->name() == name) return p.get();
    return nullptr;
  }
  bool acceleratorNames(std::vector<std::string>& names) override {
    for (auto& p : devices) names.push_back(p->name());
    return !devices.empty();
  }
  void monitor() override {
    for (auto& p : devices) p->monitor();
  }
  std::vector<std::unique_ptr<CFakeAccelerator>> devices;
};

// Registers a fake OpenCL service for the test's lifetime.
class AccAcceleratorService : public ::testing::Test {
 protected:
  void SetUp() override {
    auto exp = tqcore::CCoreServiceManager::GetInstance().registerService(m_service);
    ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  }
  void TearDown() override {
    auto exp = tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::COpenCL::Type());
    EXPECT_FALSE(exp.isError()) << exp.error().messageOnly();
  }
  void add(const std::string& name, uint64_t memory, int32_t score, bool bGPU) {
    m_service.devices.push_back(std::make_unique<CFakeAccelerator>(name, memory, score, bGPU));
  }
  CFakeOpenCL m_service;
};

TEST(AccAcceleratorServiceTypes, TypeNames) {
  EXPECT_STREQ("tqacc::COpenCL", tqacc::COpenCL::Type());
  EXPECT_STREQ("tqacc::COpenGL", tqacc::COpenGL::Type());
  CFakeOpenCL service;
  const tqcore::CCoreService& base = service;
  EXPECT_STREQ("tqacc::COpenCL", base.type());
  EXPECT_EQ(80u, sizeof(tqacc::SKernelRange));
}

TEST_F(AccAcceleratorService, EnumerationIsSortedByScoreThenMemory) {
  add("3/Platform/Big", 4096, 7, true);
  add("1/Platform/Small", 1024, 2, false);
  add("2/Platform/Middle", 2048, 7, true);
  std::vector<AcceleratorSummary> out;
  tqacc::EnumerateAccelerators(out);
  const std::vector<AcceleratorSummary> expected = {
      {"1/Platform/Small", 1024, 2, false},
      {"2/Platform/Middle", 2048, 7, true},
      {"3/Platform/Big", 4096, 7, true},
  };
  EXPECT_EQ(expected, out);

  // A second call replaces the content.
  m_service.devices.erase(m_service.devices.begin());
  tqacc::EnumerateAccelerators(out);
  EXPECT_EQ((std::vector<AcceleratorSummary>{{"1/Platform/Small", 1024, 2, false},
                                             {"2/Platform/Middle", 2048, 7, true}}),
            out);
}

TEST_F(AccAcceleratorService, OrdersTheBothSmallerRuleFixesHold) {
  // Pairs (score, memory) of which the first is smaller in both must come first; any other
  // pair may come in either order but every tuple is listed once.
  add("A", 10, 1, false);
  add("B", 20, 2, false);
  add("C", 30, 1, true);
  add("D", 5, 9, false);
  std::vector<AcceleratorSummary> out;
  tqacc::EnumerateAccelerators(out);
  ASSERT_EQ(4u, out.size());
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = i + 1; j < out.size(); ++j) {
      const bool laterBothSmaller = std::get<2>(out[j]) < std::get<2>(out[i]) && std::get<1>(out[j]) < std::get<1>(out[i]);
      EXPECT_FALSE(laterBothSmaller) << std::get<0>(out[i]) << " before " << std::get<0>(out[j]);
    }
  EXPECT_EQ("A", std::get<0>(out[0]));
}

TEST_F(AccAcceleratorService, NoAcceleratorsKeepsPreviousContent) {
  std::vector<AcceleratorSummary> out = {{"earlier", 1, 1, true}};
  tqacc::EnumerateAccelerators(out);
  EXPECT_EQ((std::vector<AcceleratorSummary>{{"earlier", 1, 1, true}}), out);

  add("Only", 64, 3, true);
  tqacc::EnumerateAccelerators(out);
  EXPECT_EQ((std::vector<AcceleratorSummary>{{"Only", 64, 3, true}}), out);
}

TEST_F(AccAcceleratorService, QueuedJobCopyFiresCallbacksOnMonitor) {
  add("Dev", 64, 3, true);
  CAbstractAccelerator* pAcc = m_service.accelerator("Dev");
  ASSERT_NE(nullptr, pAcc);
  std::vector<std::string> trace;
  tqacc::CAcceleratorJob job;
  job.addTask(pAcc->gpuPutCustomTask([&] { trace.push_back("work"); }));
  job.addTask(pAcc->gpuPutEmptyBuffer(tqcore::CBuffer()));  // 0: skipped when run
  job.onStart([&] { trace.push_back("start"); });
  job.onCompletion([&] { trace.push_back("done"); });
  ASSERT_FALSE(pAcc->gpuRunJob(job).isError());
  EXPECT_TRUE(trace.empty());
  m_service.monitor();
  EXPECT_EQ((std::vector<std::string>{"start", "work", "done"}), trace);
  EXPECT_EQ(tqacc::CAcceleratorJob::kNEW, job.status());

  tqacc::CAcceleratorJob empty;
  auto exp = pAcc->gpuRunJob(empty);
  EXPECT_TRUE(exp.isError());
  (void)exp.error();
}

TEST(AccAcceleratorBase, ReservedOperationsAnswerNothing) {
  CFakeAccelerator acc("X", 1, 1, false);
  CAbstractAccelerator& base = acc;
  EXPECT_TRUE(base.reserved03().empty());
  for (uint32_t v : {base.reserved12(), base.reserved13(), base.reserved15(), base.reserved16(), base.reserved18(),
                     base.reserved20(), base.reserved22(), base.reserved24(), base.reserved25(), base.reserved35(),
                     base.reserved36(), base.reserved37()})
    EXPECT_EQ(0u, v);
  EXPECT_FALSE(base.reserved38());
  EXPECT_FALSE(base.reserved39());
}

}  // namespace
