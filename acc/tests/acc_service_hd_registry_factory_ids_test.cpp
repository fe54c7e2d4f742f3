// Hierarchical-data factory registries: type names, ids, and the walk in the order of addition.
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_service_hd_registry_factory_fixture.h"

TQ_TRACE_MODULE("acc_service_hd_registry_factory_ids_test");

namespace {

using namespace tqtest_hd;

template <typename F>
class AccHDFactoryRegistryIds : public CHDRegistryFixture<F> {};
TYPED_TEST_SUITE(AccHDFactoryRegistryIds, Families);

TYPED_TEST(AccHDFactoryRegistryIds, TypeNamesTheMember) {
  EXPECT_STREQ(TypeName<TypeParam>(), TypeParam::Registry::Type());
  const tqcore::CCoreService& service = this->reg;
  EXPECT_STREQ(TypeName<TypeParam>(), service.type());
}

TYPED_TEST(AccHDFactoryRegistryIds, IdsFollowAdditionsAndAreNeverReused) {
  typename TypeParam::Factory a({".h5"}), b({".h5"}), c({".h5"});
  EXPECT_EQ(0u, a.id());
  this->add(a);
  this->add(b);
  EXPECT_EQ(1u, a.id());
  EXPECT_EQ(2u, b.id());
  EXPECT_EQ(2u, this->reg.count());
  EXPECT_TRUE(this->reg.contains(1));
  EXPECT_EQ(&a, this->reg.item(1));
  const auto& constReg = this->reg;
  EXPECT_EQ(&b, constReg.item(2));

  ASSERT_EQ("", ErrorText(this->reg.itemRemove(1)));
  EXPECT_FALSE(this->reg.contains(1));
  EXPECT_EQ(nullptr, this->reg.item(1));
  EXPECT_EQ("Item does not exist", ErrorText(this->reg.itemRemove(1)));
  EXPECT_EQ("Item does not exist", ErrorText(this->reg.itemRemove(77)));
  this->add(c);
  EXPECT_EQ(3u, c.id());
  EXPECT_EQ((std::vector<uint32_t>{2, 3}), this->ids());
  EXPECT_EQ("", ErrorText(this->reg.itemRemove(2)));
  EXPECT_EQ("", ErrorText(this->reg.itemRemove(3)));
  EXPECT_EQ(0u, this->reg.count());
}

TYPED_TEST(AccHDFactoryRegistryIds, EnumerateWalksAscendingIdsAfterManyRemovals) {
  std::deque<typename TypeParam::Factory> factories;
  for (int k = 0; k < 2000; ++k) factories.emplace_back(std::vector<std::string>{".h5"});
  for (auto& f : factories) this->add(f);
  std::vector<uint32_t> expected;
  for (uint32_t id = 1; id <= 2000; ++id) {
    if (id % 3 == 0)
      ASSERT_EQ("", ErrorText(this->reg.itemRemove(id)));
    else
      expected.push_back(id);
  }
  EXPECT_EQ(expected, this->ids());
  EXPECT_EQ(expected.size(), this->reg.count());
  // The earliest remaining factory is the one that creates.
  auto* p = this->createFor("z.h5");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(&factories[0], p->factory());
  this->reg.destroy(p);
  for (uint32_t id : expected) ASSERT_EQ("", ErrorText(this->reg.itemRemove(id)));
}

TYPED_TEST(AccHDFactoryRegistryIds, EnumerateStopsAndEmptyCases) {
  EXPECT_TRUE(this->reg.enumerate([](const uint32_t&) { return false; }));
  typename TypeParam::Factory a({".h5"}), b({".h5"});
  this->add(a);
  this->add(b);
  int calls = 0;
  EXPECT_FALSE(this->reg.enumerate([&calls](const uint32_t&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(this->reg.enumerate(nullptr));
  for (uint32_t id : {1u, 2u}) EXPECT_EQ("", ErrorText(this->reg.itemRemove(id)));
}

}  // namespace
