// Owning id-keyed store: moves in, copies and references out, destroys on erase and at its end.
#include <algorithm>
#include <string>
#include <vector>

#include "core_registry_movable.h"
#include "tq_test.h"

namespace movable_test {

// Counts live objects so destruction by the store is visible; a moved-from item is empty.
struct SItem {
  static int s_live;
  uint64_t m_id = 0;
  std::string m_payload;
  SItem() { ++s_live; }
  SItem(uint64_t id, std::string payload) : m_id(id), m_payload(std::move(payload)) { ++s_live; }
  SItem(const SItem& oth) : m_id(oth.m_id), m_payload(oth.m_payload) { ++s_live; }
  SItem(SItem&& oth) noexcept : m_id(oth.m_id), m_payload(std::move(oth.m_payload)) {
    ++s_live;
    oth.m_id = 0;
    oth.m_payload.clear();
  }
  SItem& operator=(const SItem&) = default;
  SItem& operator=(SItem&&) = default;
  ~SItem() { --s_live; }
  uint64_t id() const { return m_id; }
};
int SItem::s_live = 0;

}  // namespace movable_test

namespace {

using movable_test::SItem;
static_assert(std::is_same_v<tqcore::CRegistryMovable<SItem>::Key, uint64_t>);

TEST(CoreRegistryMovable, AddMovesInAndRefusesATakenId) {
  tqcore::CRegistryMovable<SItem> store;
  SItem first(7, "first"), second(7, "second");
  auto added = store.itemAdd(first);
  ASSERT_FALSE(added.isError());
  EXPECT_EQ(0u, first.m_id);  // moved-from
  EXPECT_TRUE(first.m_payload.empty());

  auto again = store.itemAdd(second);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Item exists", again.error().messageOnly());
  EXPECT_STREQ("core_registry_movable_inlines", again.error().module());
  EXPECT_STREQ("tqcore::CRegistryMovable<movable_test::SItem>::itemAdd", again.error().function());
  EXPECT_EQ("second", second.m_payload);  // nothing taken from the caller
  EXPECT_EQ("first", store.item(7).m_payload);
  EXPECT_EQ(1u, store.count());
  EXPECT_TRUE(store.contains(7));
  EXPECT_FALSE(store.contains(0));
}

TEST(CoreRegistryMovable, ItemCopiesAndItemRefReaches) {
  tqcore::CRegistryMovable<SItem> store;
  SItem item(3, "stored");
  ASSERT_FALSE(store.itemAdd(item).isError());
  SItem copy = store.item(3);
  copy.m_payload = "changed copy";
  EXPECT_EQ("stored", store.item(3).m_payload);
  store.itemRef(3).m_payload = "changed in place";
  EXPECT_EQ("changed in place", store.item(3).m_payload);
  EXPECT_EQ(3u, store.itemRef(3).id());
}

TEST(CoreRegistryMovable, MissingIdIsABugReport) {
  tqcore::CRegistryMovable<SItem> store;
  EXPECT_REPORT_COND((void)store.item(5), "No item in registry", "0 == m_map.count(id)");
  EXPECT_REPORT_COND((void)store.itemRef(5), "No item in registry", "0 == m_map.count(id)");
  {
    // When the handler returns, the caller gets an empty object that is no stored item.
    tqtest::CReturningHandler returning;
    SItem item(5, "five");
    ASSERT_FALSE(store.itemAdd(item).isError());
    EXPECT_EQ(0u, store.item(6).id());
    SItem& none = store.itemRef(6);
    EXPECT_EQ(0u, none.id());
    none.m_payload = "scribble";
    EXPECT_EQ("five", store.item(5).m_payload);
    EXPECT_TRUE(store.itemRef(6).m_payload.empty());
  }
}

TEST(CoreRegistryMovable, RemoveAndEndDestroyItems) {
  const int before = SItem::s_live;
  {
    tqcore::CRegistryMovable<SItem> store;
    for (uint64_t id = 1; id <= 3; ++id) {
      SItem item(id, "x");
      ASSERT_FALSE(store.itemAdd(item).isError());
    }
    EXPECT_EQ(before + 3, SItem::s_live);
    ASSERT_FALSE(store.itemRemove(2).isError());
    EXPECT_EQ(before + 2, SItem::s_live);
    auto twice = store.itemRemove(2);
    ASSERT_TRUE(twice.isError());
    EXPECT_STREQ("Item does not exist", twice.error().messageOnly());
    EXPECT_STREQ("tqcore::CRegistryMovable<movable_test::SItem>::itemRemove", twice.error().function());
    EXPECT_EQ(2u, store.count());
  }
  EXPECT_EQ(before, SItem::s_live);
}

TEST(CoreRegistryMovable, Enumerate) {
  tqcore::CRegistryMovable<SItem> store;
  EXPECT_TRUE(store.enumerate([](const uint64_t&) {
    ADD_FAILURE() << "called on an empty store";
    return true;
  }));
  for (uint64_t id : {4u, 8u, 15u}) {
    SItem item(id, "x");
    ASSERT_FALSE(store.itemAdd(item).isError());
  }
  EXPECT_TRUE(store.enumerate(nullptr));
  int calls = 0;
  EXPECT_FALSE(store.enumerate([&](const uint64_t&) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
  std::vector<uint64_t> seen;
  EXPECT_TRUE(store.enumerate([&](const uint64_t& id) {
    seen.push_back(id);
    return true;
  }));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<uint64_t>{4, 8, 15}), seen);
}

}  // namespace
