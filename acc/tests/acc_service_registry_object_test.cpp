// Object registries: ids, the name index, ownership of buffers, property sets by address.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "acc_service_registry_buffer.h"
#include "acc_service_registry_properties.h"
#include "tq_test.h"

namespace {

using tqacc::CCSCoreBufferRegistry;
using tqacc::CCSPropertiesRegistry;
static_assert(std::is_same_v<CCSCoreBufferRegistry::Id, uint64_t>);
static_assert(std::is_same_v<CCSCoreBufferRegistry::AddResult, uint64_t>);
static_assert(std::is_same_v<CCSPropertiesRegistry::Id, uint32_t>);
static_assert(std::is_same_v<CCSPropertiesRegistry::AddResult, bool>);

// A heap buffer told apart by its capacity.
tqcore::CHeapBuffer Buffer(uint64_t capacity) { return tqcore::CHeapBuffer(capacity, 16); }

// Repeated trace-module records of one name are numbered ("name.1") by the core.
bool FromModule(const char* module, const std::string& expected) {
  const std::string text = module;
  return text == expected || text.rfind(expected + ".", 0) == 0;
}

template <typename V>
V Value(tqcore::CExpected<V>&& exp) {
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().messageOnly();
    return V();
  }
  return exp.get();
}

template <typename V>
std::string ErrorText(tqcore::CExpected<V>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

TEST(AccObjectRegistry, TypeStrings) {
  CCSCoreBufferRegistry buffers;
  CCSPropertiesRegistry properties;
  EXPECT_STREQ("tqacc::CCSCoreBufferRegistry", CCSCoreBufferRegistry::Type());
  EXPECT_STREQ("tqacc::CCSCoreBufferRegistry", static_cast<tqcore::CCoreService&>(buffers).type());
  EXPECT_STREQ("tqacc::CCSPropertiesRegistry", CCSPropertiesRegistry::Type());
  EXPECT_STREQ("tqacc::CCSPropertiesRegistry", static_cast<tqcore::CCoreService&>(properties).type());
}

TEST(AccObjectRegistry, IdsAreNeverGivenTwice) {
  CCSCoreBufferRegistry registry;
  for (uint64_t expected = 1; expected <= 3; ++expected) {
    auto buffer = Buffer(expected);
    EXPECT_EQ(expected, Value(registry.itemAdd(buffer)));
  }
  ASSERT_FALSE(registry.itemRemove(2).isError());
  ASSERT_FALSE(registry.itemRemove(3).isError());
  auto next = Buffer(4);
  EXPECT_EQ(4u, Value(registry.itemAdd(next)));
  EXPECT_EQ(2u, registry.count());
  EXPECT_FALSE(registry.contains(2));
  EXPECT_TRUE(registry.contains(4));

  auto again = registry.itemRemove(2);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Item does not exist", again.error().messageOnly());
  EXPECT_TRUE(FromModule(again.error().module(), "core_registry_movable_inlines")) << again.error().module();
}

TEST(AccObjectRegistry, BufferMovesInAndItemIsTheStoredOne) {
  CCSCoreBufferRegistry registry;
  auto buffer = Buffer(64);
  const uint64_t id = Value(registry.itemAdd(buffer));
  EXPECT_TRUE(buffer.isNIL());
  EXPECT_EQ(0u, buffer.id());
  tqcore::CHeapBuffer& stored = registry.item(id);
  EXPECT_EQ(64u, stored.capacityInBytes());
  EXPECT_EQ(id, stored.id());
  EXPECT_EQ(&stored, &registry.item(id));  // the same object each time, no copy
  EXPECT_REPORT_COND((void)registry.item(id + 1), "No item in registry", "0 == m_map.count(id)");
}

TEST(AccObjectRegistry, NameIndex) {
  CCSCoreBufferRegistry registry;
  auto buffer = Buffer(8);
  const uint64_t id = Value(registry.itemAdd(buffer));
  EXPECT_EQ(0u, registry.index("a"));
  ASSERT_FALSE(registry.indexAdd("a", id).isError());
  ASSERT_FALSE(registry.indexAdd("A", id).isError());  // case counts; two names, one id

  // "Already here" keeps the old mapping, whatever id the second call gives.
  for (uint64_t other : {id, id + 7, uint64_t(0)}) {
    auto exp = registry.indexAdd("a", other);
    ASSERT_TRUE(exp.isError());
    EXPECT_STREQ("Already here", exp.error().messageOnly());
    EXPECT_STREQ("acc_service_registry_buffer", exp.error().module());
    EXPECT_STREQ("tqacc::CCSCoreBufferRegistry::indexAdd", exp.error().function());
    EXPECT_EQ(id, registry.index("a"));
  }
  EXPECT_TRUE(ErrorText(registry.indexAdd("unstored", 99)).empty());  // ids are not checked
  EXPECT_TRUE(ErrorText(registry.indexAdd("zero", 0)).empty());
  EXPECT_EQ(99u, registry.index("unstored"));
  EXPECT_EQ(1u, registry.count());  // names are not items

  // A removed item keeps its names.
  ASSERT_FALSE(registry.itemRemove(id).isError());
  EXPECT_EQ(id, registry.index("a"));
  EXPECT_FALSE(registry.contains(id));

  ASSERT_FALSE(registry.indexRemove("a").isError());
  EXPECT_EQ(0u, registry.index("a"));
  auto unknown = registry.indexRemove("a");
  ASSERT_TRUE(unknown.isError());
  EXPECT_STREQ("Not found", unknown.error().messageOnly());
  EXPECT_STREQ("tqacc::CCSCoreBufferRegistry::indexRemove", unknown.error().function());
}

TEST(AccObjectRegistry, EnumerateNamesAppends) {
  CCSCoreBufferRegistry registry;
  auto first = Buffer(1), second = Buffer(2), unnamed = Buffer(3);
  const uint64_t a = Value(registry.itemAdd(first));
  const uint64_t b = Value(registry.itemAdd(second));
  (void)Value(registry.itemAdd(unnamed));
  ASSERT_FALSE(registry.indexAdd("one", a).isError());
  ASSERT_FALSE(registry.indexAdd("two", b).isError());
  ASSERT_FALSE(registry.indexAdd("deux", b).isError());

  std::vector<std::pair<std::string, uint64_t>> names{{"kept", 42}};
  registry.enumerate(names);
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ((std::pair<std::string, uint64_t>{"kept", 42}), names.front());
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ((std::vector<std::pair<std::string, uint64_t>>{{"kept", 42}, {"deux", b}, {"one", a}, {"two", b}}),
            names);
}

TEST(AccObjectRegistry, EnumerateIds) {
  CCSCoreBufferRegistry registry;
  EXPECT_TRUE(registry.enumerate([](const uint64_t&) {
    ADD_FAILURE() << "called on an empty registry";
    return true;
  }));
  for (uint64_t capacity = 1; capacity <= 3; ++capacity) {
    auto buffer = Buffer(capacity);
    (void)Value(registry.itemAdd(buffer));
  }
  EXPECT_TRUE(registry.enumerate(std::function<bool(const uint64_t&)>()));
  int calls = 0;
  EXPECT_FALSE(registry.enumerate([&](const uint64_t&) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
  // The callback runs unlocked: it may use the locked operations.
  std::vector<uint64_t> seen;
  EXPECT_TRUE(registry.enumerate([&](const uint64_t& id) {
    EXPECT_TRUE(registry.contains(id));
    seen.push_back(registry.item(id).capacityInBytes());
    return true;
  }));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<uint64_t>{1, 2, 3}), seen);
}

TEST(AccObjectRegistry, PropertiesAreKeptByAddress) {
  CCSPropertiesRegistry registry;
  tqcore::CProperties first, second;
  EXPECT_TRUE(Value(registry.itemAdd(first)));
  EXPECT_TRUE(Value(registry.itemAdd(second)));
  EXPECT_EQ(1u, first.id());
  EXPECT_EQ(2u, second.id());
  EXPECT_EQ(&first, registry.item(1));
  const CCSPropertiesRegistry& constant = registry;
  EXPECT_EQ(&second, constant.item(2));
  EXPECT_EQ(nullptr, registry.item(3));
  EXPECT_EQ(nullptr, constant.item(0));

  ASSERT_FALSE(registry.indexAdd("settings", first.id()).isError());
  EXPECT_EQ(1u, registry.index("settings"));
  ASSERT_FALSE(registry.itemRemove(1).isError());
  EXPECT_EQ(nullptr, registry.item(1));
  EXPECT_EQ(1u, registry.index("settings"));
  EXPECT_EQ(1u, first.id());  // the caller's set lives on
  auto gone = registry.itemRemove(1);
  ASSERT_TRUE(gone.isError());
  EXPECT_STREQ("Item does not exist", gone.error().messageOnly());
  EXPECT_TRUE(FromModule(gone.error().module(), "core_registry_inlines")) << gone.error().module();

  tqcore::CProperties third;
  EXPECT_TRUE(Value(registry.itemAdd(third)));
  EXPECT_EQ(3u, third.id());
}

TEST(AccObjectRegistry, DestroyingRegistries) {
  // The properties registry leaves the caller's sets alone; the buffer registry frees what it
  // holds (the sanitizer build sees a leak otherwise).
  tqcore::CProperties kept;
  {
    CCSPropertiesRegistry registry;
    EXPECT_TRUE(Value(registry.itemAdd(kept)));
  }
  EXPECT_EQ(1u, kept.id());
  {
    CCSCoreBufferRegistry registry;
    auto buffer = Buffer(1 << 20);
    (void)Value(registry.itemAdd(buffer));
  }
}

}  // namespace
