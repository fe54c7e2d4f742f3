// Per-line work over an image: sequential and parallel runs of forLines / forEachLine, and the
// packed copy toBuffer that runs on them.
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "core_buffer_heap.h"
#include "core_error.h"
#include "core_named_thread.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

const CImage2D::LineProcessingMode kModes[] = {CImage2D::kSEQUENTIAL, CImage2D::kMULTITHREAD};

CImage2D::LineSelectFn Select(std::vector<uint64_t> lines) {
  return [lines](std::vector<uint64_t>& out) {
    out = lines;
    return true;
  };
}

// Threads of this process, from the proc file system.
uint64_t ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "Threads:") {
      uint64_t n = 0;
      status >> n;
      return n;
    }
  return 0;
}

TEST(AccImage2DLines, EvenLinesCountInBothModes) {
  CImage2D image = InRAM(8, 100, tqacc::GRAY8);
  for (auto mode : kModes) {
    std::atomic<uint64_t> calls{0};
    const uint64_t ok = ValueOf(image.forEachLine(
        [&](CImage2D& img, uint64_t y) {
          EXPECT_EQ(&image, &img);
          ++calls;
          return 0 == y % 2;
        },
        mode, 0, nullptr));
    EXPECT_EQ(50u, ok) << mode;
    EXPECT_EQ(100u, calls.load()) << mode;
  }
}

TEST(AccImage2DLines, SelectionErrors) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  for (auto mode : kModes) {
    int calls = 0;
    auto line = [&](CImage2D&, uint64_t) { return ++calls > 0; };
    EXPECT_EQ("Line selection failed",
              ErrorOf(image.forLines([](std::vector<uint64_t>& l) { l.push_back(1); return false; }, line, mode, 0,
                                     nullptr)));
    EXPECT_EQ("No lines", ErrorOf(image.forLines(Select({}), line, mode, 0, nullptr)));
    EXPECT_EQ("No lines", ErrorOf(CImage2D().forEachLine(line, mode, 0, nullptr)));
    EXPECT_EQ(0, calls);
  }
}

TEST(AccImage2DLines, SequentialRunsInSelectionOrderAndReportsPositions) {
  CImage2D image = InRAM(4, 10, tqacc::GRAY8);
  std::vector<uint64_t> seen;
  std::vector<uint64_t> positions;
  const uint64_t ok = ValueOf(image.forLines(
      Select({5, 2, 9}),
      [&](CImage2D&, uint64_t y) {
        seen.push_back(y);
        return y != 2;
      },
      CImage2D::kSEQUENTIAL, 7,
      [&](const tqcore::CProgressInfo& p) {
        EXPECT_EQ(3u, p.uProgressTotal);
        positions.push_back(p.uProgressCur);
        return true;
      }));
  EXPECT_EQ(2u, ok);
  EXPECT_EQ((std::vector<uint64_t>{5, 2, 9}), seen);
  EXPECT_EQ((std::vector<uint64_t>{0, 2}), positions);
}

TEST(AccImage2DLines, OneTaskAtATimeRunsTheLastSelectedFirst) {
  CImage2D image = InRAM(4, 10, tqacc::GRAY8);
  std::mutex mutex;
  std::vector<uint64_t> seen;
  std::vector<uint64_t> positions;
  std::atomic<int> inFlight{0};
  std::atomic<int> most{0};
  const uint64_t ok = ValueOf(image.forLines(
      Select({5, 2, 9}),
      [&](CImage2D&, uint64_t y) {
        const int now = ++inFlight;
        most = std::max(most.load(), now);
        {
          std::lock_guard<std::mutex> lock(mutex);
          seen.push_back(y);
        }
        --inFlight;
        return y != 2;
      },
      CImage2D::kMULTITHREAD, 1,
      [&](const tqcore::CProgressInfo& p) {
        EXPECT_EQ(3u, p.uProgressTotal);
        positions.push_back(p.uProgressCur);
        return true;
      }));
  EXPECT_EQ(2u, ok);
  EXPECT_EQ((std::vector<uint64_t>{9, 2, 5}), seen);
  EXPECT_EQ((std::vector<uint64_t>{1, 2, 3}), positions);
  EXPECT_EQ(1, most.load());
}

TEST(AccImage2DLines, OutstandingTasksStayWithinTheBound) {
  CImage2D image = InRAM(4, 300, tqacc::GRAY8);
  for (uint64_t bound : {1u, 2u, 3u}) {
    std::atomic<uint64_t> inFlight{0};
    std::atomic<uint64_t> most{0};
    const uint64_t ok = ValueOf(image.forEachLine(
        [&](CImage2D&, uint64_t) {
          const uint64_t now = ++inFlight;
          uint64_t seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::yield();
          --inFlight;
          return true;
        },
        CImage2D::kMULTITHREAD, bound, nullptr));
    EXPECT_EQ(300u, ok);
    EXPECT_LE(most.load(), bound);
  }
}

TEST(AccImage2DLines, ManyLinesStartNoThreadPerLine) {
  CImage2D image = InRAM(4, 20000, tqacc::GRAY8);
  std::atomic<uint64_t> most{0};
  std::set<std::string> names;
  std::mutex mutex;
  const uint64_t ok = ValueOf(image.forEachLine(
      [&](CImage2D&, uint64_t y) {
        if (0 == y % 500) {
          const uint64_t n = ThreadCount();
          uint64_t seen = most.load();
          while (n > seen && !most.compare_exchange_weak(seen, n)) {
          }
          const tqcore::CCoreNamedThread::Info* me =
              tqcore::CCoreNamedThread::GetThreadByHash(tqcore::CCoreNamedThread::CallingThreadIdHash());
          std::lock_guard<std::mutex> lock(mutex);
          names.insert(me != nullptr && me->name != nullptr ? me->name : "");
        }
        return true;
      },
      CImage2D::kMULTITHREAD, 0, nullptr));
  EXPECT_EQ(20000u, ok);
  EXPECT_GT(most.load(), 0u);
  EXPECT_LT(most.load(), 64u);
  EXPECT_EQ((std::set<std::string>{"LineProcessor"}), names);
}

TEST(AccImage2DLines, SubImageVisitsItsClippedHeight) {
  CImage2D image = InRAM(10, 50, tqacc::GRAY8);
  CImage2D sub = ValueOf(image.subImage(2, 40, 5, 100));
  for (auto mode : kModes) {
    std::atomic<uint64_t> highest{0};
    EXPECT_EQ(10u, ValueOf(sub.forEachLine(
                       [&](CImage2D&, uint64_t y) {
                         uint64_t seen = highest.load();
                         while (y > seen && !highest.compare_exchange_weak(seen, y)) {
                         }
                         return true;
                       },
                       mode, 0, nullptr)));
    EXPECT_EQ(9u, highest.load());
  }
}

TEST(AccImage2DLines, ParallelExceptionIsReportedAfterEveryLineFinished) {
  CImage2D image = InRAM(4, 40, tqacc::GRAY8);
  tqacctest::CConsoleCapture console;
  std::atomic<uint64_t> finished{0};
  uint64_t progressCalls = 0;
  EXPECT_REPORT_COND(
      (void)image.forEachLine(
          [&](CImage2D&, uint64_t y) -> bool {
            ++finished;
            if (7 == y) throw std::runtime_error("line 7 broke");
            return true;
          },
          CImage2D::kMULTITHREAD, 4,
          [&](const tqcore::CProgressInfo&) {
            ++progressCalls;
            return true;
          }),
      "line 7 broke", "1");
  EXPECT_EQ(40u, finished.load());
  EXPECT_EQ(40u, progressCalls);
  EXPECT_NE(std::string::npos, console.errText.find("!! A FUTURE FROM A LAMBDA SIGNALED AN EXCEPTION:\n"));
}

TEST(AccImage2DLines, SequentialExceptionLeavesTheCall) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  EXPECT_THROW((void)image.forEachLine([](CImage2D&, uint64_t) -> bool { throw std::logic_error("x"); },
                                       CImage2D::kSEQUENTIAL, 0, nullptr),
               std::logic_error);
}

}  // namespace
