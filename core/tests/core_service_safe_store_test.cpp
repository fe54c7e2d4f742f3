#include <string>

#include "core_service_safe_store.h"
#include "tq_test.h"

namespace {

TEST(CCSSafeStore, NullImplementationRefusesEverything) {
  tqcore::CCSSafeStore store;
  EXPECT_STREQ("tqcore::CCSSafeStore", store.type());
  EXPECT_EQ(nullptr, store.storeID());
  bool called = false;
  auto opened = store.open("s", [&](tqcore::CCSSafeStore&) { return called = true; });
  ASSERT_TRUE(opened.isError());
  EXPECT_STREQ("NIL Service", opened.error().messageOnly());
  auto stored = store.store("k", tqcore::CBuffer());
  ASSERT_TRUE(stored.isError());
  EXPECT_STREQ("NIL Service", stored.error().messageOnly());
  EXPECT_FALSE(store.contains("k"));
  tqcore::CBuffer buffer;
  auto loaded = store.load("k", buffer);
  ASSERT_TRUE(loaded.isError());
  EXPECT_STREQ("NIL Service", loaded.error().messageOnly());
  store.enumerateKeys([&](const char*) { called = true; });
  auto closed = store.close("s");
  ASSERT_TRUE(closed.isError());
  EXPECT_STREQ("NIL Service", closed.error().messageOnly());
  EXPECT_FALSE(called);
}

}  // namespace
