#include <algorithm>
#include <string>
#include <vector>

#include "core_registry_inlines.h"
#include "tq_test.h"

namespace registry_test {

struct SItem {
  uint32_t m_id;
  std::string m_payload;
  uint32_t id() const { return m_id; }
};
struct SNamed {
  std::string m_id;
  const std::string& id() const { return m_id; }
};

}  // namespace registry_test

namespace {

using registry_test::SItem;
using registry_test::SNamed;

static_assert(std::is_same_v<tqcore::CRegistry<SItem>::Key, uint32_t>);
static_assert(std::is_same_v<tqcore::CRegistry<SNamed>::Key, std::string>);

TEST(CoreRegistry, AddFindRemove) {
  tqcore::CRegistry<SItem> registry;
  SItem first{7, "first"}, second{7, "second"}, zero{0, "zero"};
  auto added = registry.itemAdd(&first);
  ASSERT_FALSE(added.isError());
  auto again = registry.itemAdd(&second);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Item exists", again.error().messageOnly());
  EXPECT_STREQ("core_registry_inlines", again.error().module());
  EXPECT_STREQ("tqcore::CRegistry<registry_test::SItem>::itemAdd", again.error().function());
  EXPECT_EQ(&first, registry.item(7));
  auto z = registry.itemAdd(&zero);
  EXPECT_FALSE(z.isError());
  EXPECT_EQ(2u, registry.count());
  EXPECT_TRUE(registry.contains(0));
  EXPECT_EQ(nullptr, registry.item(99));
  EXPECT_FALSE(registry.contains(99));

  auto removed = registry.itemRemove(7);
  EXPECT_FALSE(removed.isError());
  auto twice = registry.itemRemove(7);
  ASSERT_TRUE(twice.isError());
  EXPECT_STREQ("Item does not exist", twice.error().messageOnly());
  EXPECT_EQ("first", first.m_payload);  // the item lives on
  EXPECT_EQ(1u, registry.count());
}

TEST(CoreRegistry, Enumerate) {
  tqcore::CRegistry<SNamed> registry;
  EXPECT_TRUE(registry.enumerate([](const std::string&) {
    ADD_FAILURE() << "called on an empty registry";
    return true;
  }));
  std::vector<SNamed> items{{"a"}, {"b"}, {"c"}};
  for (auto& item : items) {
    auto exp = registry.itemAdd(&item);
    ASSERT_FALSE(exp.isError());
  }
  EXPECT_TRUE(registry.enumerate(nullptr));
  int calls = 0;
  EXPECT_FALSE(registry.enumerate([&](const std::string&) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
  std::vector<std::string> seen;
  EXPECT_TRUE(registry.enumerate([&](const std::string& key) {
    seen.push_back(key);
    return true;
  }));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), seen);
}

}  // namespace
