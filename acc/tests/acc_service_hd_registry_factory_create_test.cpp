// Hierarchical-data factory registries: the factory that creates, the properties it gets,
// failures, and objects given back to their own factories.
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_service_hd_registry_factory_fixture.h"

TQ_TRACE_MODULE("acc_service_hd_registry_factory_create_test");

namespace {

using namespace tqtest_hd;

template <typename F>
class AccHDFactoryRegistryCreate : public CHDRegistryFixture<F> {};
TYPED_TEST_SUITE(AccHDFactoryRegistryCreate, Families);

TYPED_TEST(AccHDFactoryRegistryCreate, EarliestAcceptingFactoryCreates) {
  typename TypeParam::Factory other({".tif"}), first({".h5"}), second({".h5", ".he5"});
  this->add(other);
  this->add(first);
  this->add(second);
  auto* p = this->createFor("a.h5");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(&first, p->factory());
  EXPECT_EQ((std::vector<int>{1, 1, 0}), (std::vector<int>{other.asked, first.asked, second.asked}));
  EXPECT_EQ(0, second.created);
  auto* q = this->createFor("b.he5");
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(&second, q->factory());
  this->reg.destroy(p);
  this->reg.destroy(q);
  EXPECT_EQ(1, first.destroyed);
  EXPECT_EQ(1, second.destroyed);
  for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ("", ErrorText(this->reg.itemRemove(id)));
}

TYPED_TEST(AccHDFactoryRegistryCreate, CreateGetsFileNameAndTypeInACopy) {
  typename TypeParam::Factory f({".h5"});
  this->add(f);
  tqcore::CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::string>(pro, "filename", "caller.h5").isError());
  ASSERT_FALSE(tqcore::PSet<std::string>(pro, "other", "kept").isError());
  struct SCase {
    const char* type;
    const char* expected;
  };
  for (const SCase& c : {SCase{"HDF5", "HDF5"}, SCase{"", ""}, SCase{nullptr, ""}}) {
    auto exp = this->reg.createFor("/data/x.h5", c.type, pro);
    ASSERT_FALSE(exp.isError()) << ErrorText(exp);
    auto* p = static_cast<typename TypeParam::Object*>(exp.get());
    EXPECT_EQ("/data/x.h5", p->filename);
    EXPECT_EQ(c.expected, p->filenameType);
    this->reg.destroy(p);
  }
  // The caller's set is left as it was.
  EXPECT_EQ("caller.h5", tqcore::PGet<std::string>(pro, "filename", "?"));
  EXPECT_FALSE(pro.contains("filename-type"));
  EXPECT_EQ(2u, pro.keyCount());
  EXPECT_EQ("", ErrorText(this->reg.itemRemove(f.id())));
}

TYPED_TEST(AccHDFactoryRegistryCreate, CreateForFailures) {
  const tqcore::CProperties none;
  // No factories at all, then none that accepts.
  EXPECT_EQ(Unsupported<TypeParam>(), ErrorText(this->reg.createFor("a.h5", nullptr, none)));
  typename TypeParam::Factory tif({".tif"}), fails({".h5"}, true), later({".h5"});
  this->add(tif);
  EXPECT_EQ(Unsupported<TypeParam>(), ErrorText(this->reg.createFor("a.h5", nullptr, none)));
  // The accepting factory that makes nothing ends the search.
  this->add(fails);
  this->add(later);
  auto exp = this->reg.createFor("a.h5", nullptr, none);
  EXPECT_EQ("Could not create", ErrorText(exp));
  EXPECT_EQ(1, fails.created);
  EXPECT_EQ(0, later.asked);
  EXPECT_EQ(0, later.created);
  // A null path is an error value; no factory is asked.
  const int asked = tif.asked;
  EXPECT_EQ("Path is NULL", ErrorText(this->reg.createFor(nullptr, "h5", none)));
  EXPECT_EQ(asked, tif.asked);
  for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ("", ErrorText(this->reg.itemRemove(id)));
}

TYPED_TEST(AccHDFactoryRegistryCreate, DestroyReachesTheObjectsOwnFactory) {
  typename TypeParam::Factory first({".h5"}), second({".h5"});
  this->add(first);
  this->add(second);
  auto* p = this->createFor("a.h5");
  ASSERT_NE(nullptr, p);
  // Removed from the registry, the factory still gets its object back.
  ASSERT_EQ("", ErrorText(this->reg.itemRemove(first.id())));
  this->reg.destroy(p);
  EXPECT_EQ(1, first.destroyed);
  EXPECT_EQ(0, second.destroyed);
  EXPECT_EQ("", ErrorText(this->reg.itemRemove(second.id())));
}

TYPED_TEST(AccHDFactoryRegistryCreate, DestroyOfNothingOrOfAnOrphanIsABug) {
  EXPECT_REPORT_COND(this->reg.destroy(nullptr), "Pointer to object is NULL", "nullptr == pObject");
  // An object made without a factory: its constructor reports, the object has none.
  typename TypeParam::Object* orphan = nullptr;
  tqtest::ClearReports();
  {
    tqtest::CReturningHandler returning;
    using Factory = typename TypeParam::Factory;
    if constexpr (std::is_same_v<TypeParam, Converters>)
      orphan = new typename TypeParam::Object(static_cast<Factory*>(nullptr), std::string("f.h5"));
    else
      orphan = new typename TypeParam::Object(static_cast<Factory*>(nullptr));
    ASSERT_EQ(1u, tqtest::Reports().size());
    EXPECT_EQ("Factory pointer is NULL", tqtest::Reports()[0].message);
    EXPECT_EQ("nullptr == pF", tqtest::Reports()[0].condition);
  }
  EXPECT_EQ(nullptr, orphan->factory());
  EXPECT_EQ(0u, orphan->id());
  EXPECT_REPORT_COND(this->reg.destroy(orphan), "NULL factory pointer", "nullptr == pObject->factory()");
  delete orphan;
}

}  // namespace
