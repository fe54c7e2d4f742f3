#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "core_allocator_stack.h"
#include "tq_test.h"

namespace {

TEST(StackAllocator, PiecesBackToBackOverCallerMemory) {
  unsigned char mem[100];
  tqcore::CStackAllocator alloc(mem, sizeof(mem));
  EXPECT_FALSE(alloc.isNIL());
  EXPECT_EQ(mem, alloc.acquire(30));
  EXPECT_EQ(mem + 30, alloc.acquire(30));
  EXPECT_EQ(nullptr, alloc.acquire(50));  // does not fit; smaller requests still do
  EXPECT_EQ(mem + 60, alloc.acquire(40));
  EXPECT_EQ(100u, alloc.used());
  EXPECT_EQ(0u, alloc.free());
  EXPECT_EQ(100u, alloc.size());
  EXPECT_EQ(nullptr, alloc.acquire(0));
  alloc.release();
  EXPECT_EQ(0u, alloc.used());
  EXPECT_EQ(100u, alloc.free());
  EXPECT_EQ(mem, alloc.acquire(100));
}

TEST(StackAllocator, ZeroRequestChangesNothing) {
  tqcore::CStackAllocator alloc(64);
  ASSERT_FALSE(alloc.isNIL());
  EXPECT_EQ(nullptr, alloc.acquire(0));
  EXPECT_EQ(0u, alloc.used());
  EXPECT_EQ(64u, alloc.free());
}

TEST(StackAllocator, MisuseIsABugReport) {
  unsigned char mem[4];
  EXPECT_REPORT_COND(tqcore::CStackAllocator(nullptr, 10), "Pointer to memory is NULL", "nullptr == pMem");
  EXPECT_REPORT_COND(tqcore::CStackAllocator(mem, 0), "Memory size is 0", "0 == szMemSize");
  EXPECT_REPORT_COND(tqcore::CStackAllocator(uint64_t{0}), "Memory size is 0", "0 == szMemSize");
}

TEST(StackAllocator, OwnBlockThatCannotBeHadIsNIL) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process on an impossible size";
#endif
  testing::internal::CaptureStderr();
  tqcore::CStackAllocator alloc(uint64_t{1} << 62);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, err.find("[STACK-ALLOCATOR]@")) << err;
  EXPECT_TRUE(alloc.isNIL());
  EXPECT_EQ(nullptr, alloc.acquire(1));
}

TEST(StackAllocator, ThreadsGetDistinctPieces) {
  constexpr uint64_t kSize = 100000;
  constexpr int kThreads = 8;
  tqcore::CStackAllocator alloc(kSize);
  ASSERT_FALSE(alloc.isNIL());
  std::vector<std::vector<void*>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&alloc, &got, t] {
      while (void* p = alloc.acquire(1)) got[t].push_back(p);
    });
  }
  for (auto& th : threads) th.join();
  std::set<void*> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(kSize, all.size());
  EXPECT_EQ(kSize, alloc.used());
  EXPECT_EQ(0u, alloc.free());
}

}  // namespace
