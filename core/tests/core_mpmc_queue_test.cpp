#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_mpmc_queue.h"
#include "tq_test.h"

namespace {

using tqcore::CMPMCQueue;

TEST(CMPMCQueue, TwoCellsFillDrainAndRefill) {
  CMPMCQueue<int, 64> q(2);
  int out = 0;
  EXPECT_FALSE(q.tryPop(out));
  EXPECT_TRUE(q.tryPush(1));
  EXPECT_TRUE(q.tryPush(2));
  EXPECT_FALSE(q.tryPush(3));
  EXPECT_TRUE(q.tryPop(out));
  EXPECT_EQ(1, out);
  EXPECT_TRUE(q.tryPush(3));
  EXPECT_FALSE(q.tryPush(4));
  EXPECT_TRUE(q.tryPop(out));
  EXPECT_EQ(2, out);
  EXPECT_TRUE(q.tryPop(out));
  EXPECT_EQ(3, out);
  EXPECT_FALSE(q.tryPop(out));
}

TEST(CMPMCQueue, OneProducerOneConsumerIsFirstInFirstOut) {
  CMPMCQueue<uint64_t, 64> q(64);
  constexpr uint64_t kCount = 200000;
  std::thread producer([&q] {
    for (uint64_t i = 0; i < kCount; ++i)
      while (!q.tryPush(i)) std::this_thread::yield();
  });
  uint64_t expected = 0, value = 0;
  while (expected < kCount) {
    if (!q.tryPop(value)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(expected, value);
    ++expected;
  }
  producer.join();
}

// Cell counts that are not powers of two of at least 2 are bug reports; after a report that
// returns, the queue refuses every store and take instead of indexing out of its cells.
TEST(CMPMCQueue, InvalidCellCountsAreBugReports) {
  const char* condition = "!((m_szNCells >= 2) && ((m_szNCells & (m_szNCells - 1)) == 0))";
  for (uint64_t cells : {0ull, 1ull, 3ull, 6ull, 1000ull}) {
    EXPECT_REPORT_COND((CMPMCQueue<int, 64>(cells)), "Bug", condition);
    tqtest::CReturningHandler returning;
    CMPMCQueue<int, 64> q(cells);
    int out = 0;
    EXPECT_FALSE(q.tryPush(1)) << cells;
    EXPECT_FALSE(q.tryPop(out)) << cells;
  }
  for (uint64_t cells : {2ull, 4ull, 1024ull}) EXPECT_NO_REPORT((CMPMCQueue<int, 64>(cells)));
  ASSERT_FALSE(tqtest::Reports().empty());
  EXPECT_EQ("tqcore::CMPMCQueue<int,64>::CMPMCQueue", tqtest::Reports()[0].function);
  EXPECT_EQ(0u, std::string(tqtest::Reports()[0].module).rfind("core_mpmc_queue", 0));
}

TEST(CMPMCQueue, AnImpossibleSizeIsAnAllocationReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer allocators end the process on impossible sizes";
#endif
  EXPECT_REPORT_COND((CMPMCQueue<int, 64>(1ull << 62)), "Could not allocate", "nullptr == m_paCells");
}

TEST(CMPMCQueue, TakenAndRemainingValuesKeepNoResources) {
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  {
    CMPMCQueue<std::shared_ptr<int>, 64> q(4);
    ASSERT_TRUE(q.tryPush(a));
    ASSERT_TRUE(q.tryPush(b));
    std::shared_ptr<int> out;
    ASSERT_TRUE(q.tryPop(out));
    EXPECT_EQ(a, out);
    out.reset();
    EXPECT_EQ(1, a.use_count());  // the cell let go of it
    EXPECT_EQ(2, b.use_count());
  }
  EXPECT_EQ(1, b.use_count());  // destroyed with the queue, not delivered
}

TEST(CMPMCQueue, AFullQueueLeavesAMovedValueWithTheCaller) {
  CMPMCQueue<std::unique_ptr<int>, 64> q(2);
  ASSERT_TRUE(q.tryPush(std::make_unique<int>(1)));
  ASSERT_TRUE(q.tryPush(std::make_unique<int>(2)));
  auto third = std::make_unique<int>(3);
  EXPECT_FALSE(q.tryPush(std::move(third)));
  ASSERT_NE(nullptr, third);
  EXPECT_EQ(3, *third);
}

// 4 producers and 4 consumers move 1,000,000 distinct values each: nothing is lost or duplicated.
TEST(CMPMCQueue, FourProducersFourConsumersLoseAndDuplicateNothing) {
  constexpr uint64_t kPerProducer = 1000000;
  constexpr int kProducers = 4, kConsumers = 4;
  CMPMCQueue<uint64_t, 64> q(1024);
  std::atomic<uint64_t> taken{0};
  struct Totals {
    uint64_t count = 0, sum = 0, xorAll = 0;
  };
  std::vector<Totals> totals(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&q, p] {
      for (uint64_t i = 0; i < kPerProducer; ++i) {
        const uint64_t value = (static_cast<uint64_t>(p) << 32) | (i * 2654435761u % (1ull << 32));
        while (!q.tryPush(value)) std::this_thread::yield();
      }
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&q, &taken, &totals, c] {
      Totals& t = totals[c];
      uint64_t value = 0;
      while (taken.load(std::memory_order_relaxed) < kPerProducer * kProducers) {
        if (!q.tryPop(value)) {
          std::this_thread::yield();
          continue;
        }
        taken.fetch_add(1, std::memory_order_relaxed);
        ++t.count;
        t.sum += value;
        t.xorAll ^= value;
      }
    });
  for (auto& t : threads) t.join();
  Totals expected, got;
  for (int p = 0; p < kProducers; ++p)
    for (uint64_t i = 0; i < kPerProducer; ++i) {
      const uint64_t value = (static_cast<uint64_t>(p) << 32) | (i * 2654435761u % (1ull << 32));
      ++expected.count;
      expected.sum += value;
      expected.xorAll ^= value;
    }
  for (const Totals& t : totals) {
    got.count += t.count;
    got.sum += t.sum;
    got.xorAll ^= t.xorAll;
  }
  EXPECT_EQ(expected.count, got.count);
  EXPECT_EQ(expected.sum, got.sum);
  EXPECT_EQ(expected.xorAll, got.xorAll);
  uint64_t rest = 0;
  EXPECT_FALSE(q.tryPop(rest));
}

}  // namespace
