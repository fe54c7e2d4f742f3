#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "core_named_thread.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_named_thread_test");

namespace {

using tqcore::CCoreNamedThread;

TEST(CCoreNamedThread, ThreadIdHashIsFnv1aOfTheFourIdBytes) {
  EXPECT_EQ(0xCCCFD053E47C3365ull, CCoreNamedThread::ThreadIdHash(0x12345678u));  // python3 oracle
  EXPECT_EQ(CCoreNamedThread::ThreadIdHash(static_cast<uint32_t>(::gettid())), CCoreNamedThread::CallingThreadIdHash());
}

// A worker registered as "AsyncWriter" is found by name, hash and ordinal while it runs;
// after it ended it stays listed, inactive, and the hash and ordinal lookups forget it.
TEST(CCoreNamedThread, LookupsWhileRunningAndAfterTheThreadEnded) {
  std::promise<void> registered, finish;
  std::shared_future<void> finishSignal = finish.get_future().share();
  uint64_t hash = 0;
  uint32_t ordinal = 0;
  std::thread worker([&] {
    TQ_TRACE_SCOPE("core_named_thread_test::worker");
    CCoreNamedThread named(&___ct, "AsyncWriter", CCoreNamedThread::kTYPE_WORKER);
    hash = named.tidHash();
    ordinal = named.threadOrdinal();
    EXPECT_EQ(tqcore::CFlowTrackingHandler::Instance().ordinalOfCallingThread(), ordinal);
    EXPECT_EQ(CCoreNamedThread::CallingThreadIdHash(), hash);
    EXPECT_TRUE(named.isActive());
    EXPECT_EQ(&___ct, named.ct());
    registered.set_value();
    finishSignal.wait();
  });
  registered.get_future().wait();
  const CCoreNamedThread::Info* byHash = CCoreNamedThread::GetThreadByHash(hash);
  const CCoreNamedThread::Info* byOrdinal = CCoreNamedThread::GetThreadByOrdinal(ordinal);
  ASSERT_NE(nullptr, byHash);
  ASSERT_NE(nullptr, byOrdinal);
  EXPECT_STREQ("AsyncWriter", byHash->name);
  EXPECT_STREQ("AsyncWriter", byOrdinal->name);
  EXPECT_EQ(CCoreNamedThread::kTYPE_WORKER, byOrdinal->type);
  EXPECT_EQ(1, byOrdinal->active);
  finish.set_value();
  worker.join();

  EXPECT_EQ(nullptr, CCoreNamedThread::GetThreadByHash(hash));
  EXPECT_EQ(nullptr, CCoreNamedThread::GetThreadByOrdinal(ordinal));
  const std::vector<const CCoreNamedThread::Info*> byName = CCoreNamedThread::GetThreadByName("AsyncWriter");
  ASSERT_EQ(1u, byName.size());
  EXPECT_EQ(0, byName[0]->active);
  EXPECT_EQ(ordinal, byName[0]->threadOrdinal);
  std::vector<const CCoreNamedThread::Info*> all{nullptr, nullptr};
  const uint64_t count = CCoreNamedThread::EnumerateThreads(all);
  EXPECT_EQ(count, all.size());
  bool listed = false;
  for (const auto* info : all) listed = listed || (info->threadOrdinal == ordinal && info->active == 0);
  EXPECT_TRUE(listed);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1]->threadOrdinal, all[i]->threadOrdinal);
}

TEST(CCoreNamedThread, TheLaterNameOnOneThreadOwnsTheLookupsUntilItEnds) {
  TQ_TRACE_SCOPE("core_named_thread_test::TwoNames");
  CCoreNamedThread first(&___ct, "FirstName", CCoreNamedThread::kTYPE_SYSTEM);
  {
    CCoreNamedThread second(&___ct, "SecondName", CCoreNamedThread::kTYPE_SYSTEM);
    ASSERT_NE(nullptr, CCoreNamedThread::GetThreadByOrdinal(first.threadOrdinal()));
    EXPECT_STREQ("SecondName", CCoreNamedThread::GetThreadByOrdinal(first.threadOrdinal())->name);
    EXPECT_STREQ("SecondName", CCoreNamedThread::GetThreadByHash(first.tidHash())->name);
  }
  EXPECT_EQ(nullptr, CCoreNamedThread::GetThreadByOrdinal(first.threadOrdinal()));
  EXPECT_EQ(nullptr, CCoreNamedThread::GetThreadByHash(first.tidHash()));
  EXPECT_TRUE(first.isActive());  // the object keeps its own record
  ASSERT_EQ(1u, CCoreNamedThread::GetThreadByName("FirstName").size());
  EXPECT_EQ(1, CCoreNamedThread::GetThreadByName("FirstName")[0]->active);
}

TEST(CCoreNamedThread, MissingScopeOrNameRegistersNothing) {
  TQ_TRACE_SCOPE("core_named_thread_test::Missing");
  const CCoreNamedThread noName(&___ct, nullptr, CCoreNamedThread::kTYPE_WORKER);
  const CCoreNamedThread noScope(nullptr, "NoScope", CCoreNamedThread::kTYPE_WORKER);
  const CCoreNamedThread none;
  for (const CCoreNamedThread* t : {&noName, &noScope, &none}) {
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(CCoreNamedThread::kTYPE_UNDEFINED, t->type());
    EXPECT_EQ(0u, t->threadOrdinal());
    EXPECT_EQ(0u, t->tidHash());
  }
  EXPECT_TRUE(CCoreNamedThread::GetThreadByName("NoScope").empty());
  EXPECT_TRUE(CCoreNamedThread::GetThreadByName("NeverRegistered").empty());
}

TEST(CCoreNamedThread, TheServiceManagersThreadIsMain) {
  tqcore::CCoreServiceManager::GetInstance();
  const auto main = CCoreNamedThread::GetThreadByName("Main");
  ASSERT_EQ(1u, main.size());
  EXPECT_EQ(CCoreNamedThread::CallingThreadIdHash(), main[0]->tidHash);
  EXPECT_EQ(CCoreNamedThread::kTYPE_SYSTEM, main[0]->type);
}

}  // namespace
