// The buffer registry shared by threads: every addition gets its own id, none is lost.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "acc_service_registry_buffer.h"
#include "tq_test.h"

namespace {

TEST(AccObjectRegistryThreads, AddRemovePairsGetDistinctIds) {
  constexpr int kTHREADS = 8;
  constexpr int kPAIRS = 10000;
  tqacc::CCSCoreBufferRegistry registry;
  std::vector<std::vector<uint64_t>> ids(kTHREADS);
  std::vector<int> failures(kTHREADS, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kTHREADS; ++t) {
    threads.emplace_back([&registry, &ids, &failures, t] {
      const std::string name = "thread-" + std::to_string(t);
      ids[t].reserve(kPAIRS);
      for (int i = 0; i < kPAIRS; ++i) {
        tqcore::CHeapBuffer buffer(8 + t, 16);
        auto added = registry.itemAdd(buffer);
        if (added.isError()) {
          (void)added.error();
          ++failures[t];
          continue;
        }
        const uint64_t id = added.get();
        ids[t].push_back(id);
        // Each thread names and reads back only its own item.
        if (registry.indexAdd(name, id).isError() || registry.index(name) != id || !registry.contains(id) ||
            registry.item(id).capacityInBytes() != uint64_t(8 + t) || registry.indexRemove(name).isError() ||
            registry.itemRemove(id).isError())
          ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<uint64_t> all;
  for (int t = 0; t < kTHREADS; ++t) {
    EXPECT_EQ(0, failures[t]) << "thread " << t;
    EXPECT_TRUE(std::is_sorted(ids[t].begin(), ids[t].end())) << "thread " << t;
    all.insert(all.end(), ids[t].begin(), ids[t].end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(size_t(kTHREADS) * kPAIRS, all.size());
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
  EXPECT_EQ(1u, all.front());
  EXPECT_EQ(uint64_t(kTHREADS) * kPAIRS, all.back());
  EXPECT_EQ(0u, registry.count());

  auto next = tqcore::CHeapBuffer(8, 16);
  auto added = registry.itemAdd(next);
  ASSERT_FALSE(added.isError());
  EXPECT_EQ(uint64_t(kTHREADS) * kPAIRS + 1, added.get());
}

}  // namespace
