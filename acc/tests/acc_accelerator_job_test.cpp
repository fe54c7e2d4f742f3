// Accelerator jobs (task lists, callbacks, copies, moves), the program and task bases and the
// device element sizes.
#include <string>
#include <utility>
#include <vector>

#include "acc_accelerator_job.h"
#include "acc_accelerator_program.h"
#include "acc_accelerator_task.h"
#include "tq_test.h"

namespace {

using tqacc::CAcceleratorJob;

// Opens the status change that accelerators reach through their helpers.
class CTestJob : public CAcceleratorJob {
 public:
  using CAcceleratorJob::setStatus;
};

// Counts how often each callback of a job fired.
struct SFired {
  int started = 0;
  int completed = 0;
  void attach(CAcceleratorJob& job) {
    job.onStart([this] { ++started; });
    job.onCompletion([this] { ++completed; });
  }
};

TEST(AccAcceleratorJob, NewJobIsEmpty) {
  CAcceleratorJob job;
  EXPECT_EQ(0u, job.id());
  EXPECT_TRUE(job.isEmpty());
  EXPECT_TRUE(job.tasks().empty());
  EXPECT_EQ(CAcceleratorJob::kNEW, job.status());
  job.setID(42);
  EXPECT_EQ(42u, job.id());
}

TEST(AccAcceleratorJob, AddAndRemoveTasks) {
  CAcceleratorJob job;
  EXPECT_TRUE(job.addTask(5));
  EXPECT_TRUE(job.addTask(5));
  EXPECT_EQ((std::vector<uint32_t>{5, 5}), job.tasks());
  EXPECT_TRUE(job.removeTask(5));
  EXPECT_TRUE(job.tasks().empty());
  EXPECT_TRUE(job.removeTask(7));
  EXPECT_FALSE(job.removeTask(0));
  EXPECT_TRUE(job.addTask(0));
  EXPECT_EQ((std::vector<uint32_t>{0}), job.tasks());

  // Removal keeps the order of the others.
  CAcceleratorJob order;
  for (uint32_t id : {3u, 1u, 4u, 1u, 5u, 9u}) order.addTask(id);
  EXPECT_TRUE(order.removeTask(1));
  EXPECT_EQ((std::vector<uint32_t>{3, 4, 5, 9}), order.tasks());
  EXPECT_FALSE(order.removeTask(0));
  EXPECT_EQ(4u, order.tasks().size());
}

TEST(AccAcceleratorJob, StatusChangesFireCallbacks) {
  struct SCase {
    std::vector<CAcceleratorJob::Status> steps;
    int started, completed;
  };
  const std::vector<SCase> cases = {
      {{CAcceleratorJob::kSTARTED}, 1, 0},
      {{CAcceleratorJob::kSTARTED, CAcceleratorJob::kCOMPLETED}, 1, 1},
      {{CAcceleratorJob::kSTARTED, CAcceleratorJob::kCOMPLETED, CAcceleratorJob::kCOMPLETED}, 1, 1},
      {{CAcceleratorJob::kSTARTED, CAcceleratorJob::kSTARTED}, 1, 0},
      {{CAcceleratorJob::kCOMPLETED}, 0, 0},
      {{CAcceleratorJob::kNEW, CAcceleratorJob::kCOMPLETED}, 0, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CTestJob job;
    SFired fired;
    fired.attach(job);
    for (auto s : cases[i].steps) job.setStatus(s);
    EXPECT_EQ(cases[i].started, fired.started) << "case " << i;
    EXPECT_EQ(cases[i].completed, fired.completed) << "case " << i;
    EXPECT_EQ(cases[i].steps.back(), job.status()) << "case " << i;
  }
}

TEST(AccAcceleratorJob, ResetStartsOverAndKeepsIdAndCallbacks) {
  CTestJob job;
  SFired fired;
  fired.attach(job);
  job.setID(9);
  job.addTask(1);
  job.setStatus(CAcceleratorJob::kSTARTED);
  job.setStatus(CAcceleratorJob::kCOMPLETED);
  job.reset();
  EXPECT_TRUE(job.isEmpty());
  EXPECT_EQ(CAcceleratorJob::kNEW, job.status());
  EXPECT_EQ(9u, job.id());
  job.setStatus(CAcceleratorJob::kSTARTED);
  EXPECT_EQ(2, fired.started);
  // An empty callback clears the one set.
  job.onCompletion({});
  job.setStatus(CAcceleratorJob::kCOMPLETED);
  EXPECT_EQ(1, fired.completed);
}

TEST(AccAcceleratorJob, CopyCarriesTasksAndCallbacks) {
  CTestJob original;
  SFired fired;
  fired.attach(original);
  original.setID(3);
  original.addTask(11);
  original.addTask(12);

  CTestJob copy(original);
  EXPECT_EQ(3u, copy.id());
  EXPECT_EQ((std::vector<uint32_t>{11, 12}), copy.tasks());
  copy.setStatus(CAcceleratorJob::kSTARTED);
  copy.setStatus(CAcceleratorJob::kCOMPLETED);
  EXPECT_EQ(1, fired.started);
  EXPECT_EQ(1, fired.completed);
  EXPECT_EQ(CAcceleratorJob::kNEW, original.status());

  // Copy assignment copies the status too; the source stays as it was.
  CAcceleratorJob assigned;
  assigned = copy;
  EXPECT_EQ(CAcceleratorJob::kCOMPLETED, assigned.status());
  EXPECT_EQ((std::vector<uint32_t>{11, 12}), assigned.tasks());
  EXPECT_EQ(CAcceleratorJob::kCOMPLETED, copy.status());
}

TEST(AccAcceleratorJob, MovedFromJobReportsButDestroysQuietly) {
  CAcceleratorJob source;
  source.addTask(4);
  CAcceleratorJob target(std::move(source));
  EXPECT_EQ((std::vector<uint32_t>{4}), target.tasks());

  EXPECT_REPORT_COND((void)source.tasks(), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND((void)source.addTask(1), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(source.reset(), "Implementation is NULL", "nullptr == m_pImpl");
  {
    tqtest::CReturningHandler returning;
    tqtest::ClearReports();
    EXPECT_FALSE(source.removeTask(4));
    EXPECT_EQ(0u, source.id());
    EXPECT_EQ(2u, tqtest::Reports().size());
  }

  // Move assignment: the target takes the record, the source is left without one.
  CAcceleratorJob other;
  other.addTask(8);
  target = std::move(other);
  EXPECT_EQ((std::vector<uint32_t>{8}), target.tasks());
  EXPECT_REPORT((void)other.isEmpty(), "Implementation is NULL");
  // Copy assignment to or from a job without a record changes nothing.
  other = target;
  source = other;
  EXPECT_EQ((std::vector<uint32_t>{8}), target.tasks());
  // A copy of a job without a record is a new, empty job.
  CAcceleratorJob fresh(other);
  EXPECT_TRUE(fresh.isEmpty());
  tqtest::ClearReports();
}

class CTestProgram : public tqacc::CAcceleratorProgram {
 public:
  bool hasKernels() const override { return false; }
  uint32_t reserved04() const override { return 0; }
  void setArgument(const std::string&, uint32_t, const std::string&, const void*, uint64_t) override {}
  void setArgument(const std::string&, uint32_t, const tqcore::CBuffer&) override {}
  void setArgument(const std::string&, uint32_t, const tqacc::CImage3D&) override {}
  void setArgument(const std::string&, uint32_t, const tqacc::CImage2D&) override {}
  tqcore::CExpected<bool> compile(const std::string&) override { return true; }
};

class CTestTask : public tqacc::CAcceleratorTask {
 public:
  tqcore::CExpected<bool> run(const std::vector<CAcceleratorTask*>&) override { return true; }
  bool isCompleted() override { return true; }
  void* eventAddress() override { return nullptr; }
  std::string name() const override { return "test"; }
};

TEST(AccAcceleratorJob, ProgramAndTaskBases) {
  CTestProgram program;
  EXPECT_TRUE(program.isNIL());
  EXPECT_EQ(tqacc::CAcceleratorProgram::kINVALID_ID, program.id());
  program.setID(17);
  EXPECT_EQ(17u, program.id());

  CTestTask task;
  EXPECT_TRUE(task.isNIL());
  EXPECT_EQ(tqacc::CAcceleratorTask::kINVALID_ID, task.id());
  EXPECT_EQ(nullptr, task.factory());
  task.setID(5);
  EXPECT_EQ(5u, task.id());
}

TEST(AccAcceleratorJob, DataTypeSizes) {
  // Sizes by value; 0 marks the values that are reported.
  const uint64_t expected[29] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 0, 8, 12, 16, 8, 12, 16, 8, 12, 16, 16,
                                 36, 64, 24, 24, 32, 32, 48, 48};
  for (unsigned v = 0; v < 29; ++v) {
    if (expected[v] == 0) continue;
    EXPECT_NO_REPORT(EXPECT_EQ(expected[v], tqacc::DataTypeSize(static_cast<tqacc::DataType>(v))) << "value " << v);
  }
  for (unsigned v : {10u, 29u, 200u, 255u}) {
    EXPECT_REPORT_COND((void)tqacc::DataTypeSize(static_cast<tqacc::DataType>(v)), "Unsupported data type", "true");
    tqtest::CReturningHandler returning;
    EXPECT_EQ(0u, tqacc::DataTypeSize(static_cast<tqacc::DataType>(v))) << "value " << v;
  }
  tqtest::ClearReports();
}

}  // namespace
