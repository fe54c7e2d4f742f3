// N-dimensional spatial index: the factory, the implementation table and the NIL index.
#include <string>
#include <vector>

#include "acc_nd_spatial_index.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CNDSpatialIndex;

// A usable index; as a prototype it counts the instances it makes and releases.
class CTestIndex : public CNDSpatialIndex {
 public:
  explicit CTestIndex(std::string type) : m_type(std::move(type)) {}
  void clear() override {}
  void build() override {}
  void shrink() override {}
  tqcore::CExpected<bool> add(const std::vector<float>&, uint64_t) override { return true; }
  tqcore::CExpected<bool> add(const std::vector<double>&, uint64_t) override { return true; }
  tqcore::CExpected<bool> add(const double*, uint64_t, uint64_t) override { return true; }
  tqcore::CExpected<unsigned long long> knnSearch(const std::vector<float>&, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<float>&) override {
    return 0ull;
  }
  tqcore::CExpected<unsigned long long> knnSearch(const std::vector<double>&, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<double>&) override {
    return 0ull;
  }
  tqcore::CExpected<unsigned long long> knnSearch(const double*, uint64_t, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<double>&) override {
    return 0ull;
  }
  std::string typeName() const override { return m_type; }
  CNDSpatialIndex* createInstance(const tqcore::CProperties& properties) override {
    ++created;
    lastDimensions = tqcore::PGet<uint64_t>(properties, "ndimensions", 0);
    auto* p = new CTestIndex(m_type);
    p->setNIL(false);
    return p;
  }
  void destroyInstance(CNDSpatialIndex* pIndex) override {
    ++destroyed;
    delete pIndex;
  }

  int created = 0;
  int destroyed = 0;
  uint64_t lastDimensions = 0;

 private:
  std::string m_type;
};

tqcore::CProperties Props(const std::string& type, uint64_t nDimensions) {
  tqcore::CProperties p;
  if (!type.empty()) {
    EXPECT_FALSE(tqcore::PSet<std::string>(p, "type", type).isError());
  }
  EXPECT_FALSE(tqcore::PSet<uint64_t>(p, "ndimensions", nDimensions).isError());
  return p;
}

// The errors of the NIL index: "NIL", from this module and the NIL class's function.
template <typename V>
void ExpectNil(tqcore::CExpected<V>&& exp, const char* function) {
  ASSERT_TRUE(exp.isError());
  const tqcore::CError& error = exp.error();
  EXPECT_STREQ("NIL", error.messageOnly());
  EXPECT_STREQ("acc_nd_spatial_index", error.module());
  EXPECT_TRUE(std::string(error.function()).ends_with(function)) << error.function();
}

TEST(AccNDSpatialIndex, EmptyPropertiesGiveTheNilIndex) {
  CNDSpatialIndex& index = CNDSpatialIndex::Create(tqcore::CProperties());
  EXPECT_TRUE(index.isNIL());
  EXPECT_EQ("", index.typeName());
  std::vector<uint64_t> items;
  std::vector<float> fd;
  std::vector<double> dd;
  ExpectNil(index.add(std::vector<float>{1.f}, 1), "CNDSpatialIndexNIL::add");
  ExpectNil(index.add(std::vector<double>{1.0}, 1), "CNDSpatialIndexNIL::add");
  ExpectNil(index.add(nullptr, 0, 1), "CNDSpatialIndexNIL::add");
  ExpectNil(index.knnSearch(std::vector<float>{1.f}, 1, items, fd), "CNDSpatialIndexNIL::knnSearch");
  ExpectNil(index.knnSearch(std::vector<double>{1.0}, 1, items, dd), "CNDSpatialIndexNIL::knnSearch");
  ExpectNil(index.knnSearch(nullptr, 0, 1, items, dd), "CNDSpatialIndexNIL::knnSearch");
  EXPECT_EQ(nullptr, index.createInstance(tqcore::CProperties()));
  EXPECT_NO_REPORT(CNDSpatialIndex::Destroy(index));
  // One NIL index for the whole process.
  EXPECT_EQ(&index, &CNDSpatialIndex::Create(Props("", 0)));
}

TEST(AccNDSpatialIndex, UnregisteredTypeGivesNilSilently) {
  tqtest::ClearReports();
  CNDSpatialIndex& index = CNDSpatialIndex::Create(Props("", 3));
  EXPECT_TRUE(index.isNIL());
  EXPECT_TRUE(tqtest::Reports().empty());
  auto unknown = CNDSpatialIndex::ImplementationForType("KNN");
  ASSERT_TRUE(unknown.isError());
  const tqcore::CError& error = unknown.error();
  EXPECT_STREQ("Unknown type", error.messageOnly());
  EXPECT_STREQ("acc_nd_spatial_index", error.module());
}

TEST(AccNDSpatialIndex, RegistrationRules) {
  CTestIndex first("KNN"), second("KNN");
  ASSERT_FALSE(CNDSpatialIndex::RegisterImplementationForType("KNN", &first).isError());
  auto again = CNDSpatialIndex::RegisterImplementationForType("KNN", &second);
  ASSERT_TRUE(again.isError());
  const tqcore::CError& refused = again.error();
  EXPECT_STREQ("Already registered", refused.messageOnly());
  EXPECT_STREQ("acc_nd_spatial_index", refused.module());
  auto kept = CNDSpatialIndex::ImplementationForType("KNN");
  ASSERT_FALSE(kept.isError());
  EXPECT_EQ(&first, kept.get());
  auto empty = CNDSpatialIndex::RegisterImplementationForType("", &second);
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Invalid type specified", empty.error().messageOnly());
  EXPECT_REPORT_COND((void)CNDSpatialIndex::RegisterImplementationForType("X", nullptr), "Item in map cannot be NULL",
                     "nullptr == pIndex");
  EXPECT_NO_REPORT(CNDSpatialIndex::UnregisterImplementationForType("never-registered"));
  CNDSpatialIndex::UnregisterImplementationForType("KNN");
  auto gone = CNDSpatialIndex::ImplementationForType("KNN");
  ASSERT_TRUE(gone.isError());
  EXPECT_STREQ("Unknown type", gone.error().messageOnly());
}

TEST(AccNDSpatialIndex, PrototypeMakesAndReleasesInstances) {
  CTestIndex proto("KNN");
  ASSERT_FALSE(CNDSpatialIndex::RegisterImplementationForType("KNN", &proto).isError());
  CNDSpatialIndex& index = CNDSpatialIndex::Create(Props("", 2));  // "type" defaults to "KNN"
  EXPECT_FALSE(index.isNIL());
  EXPECT_EQ(1, proto.created);
  EXPECT_EQ(2u, proto.lastDimensions);
  EXPECT_EQ("KNN", index.typeName());
  CNDSpatialIndex::Destroy(index);
  EXPECT_EQ(1, proto.destroyed);

  // Destroying an index whose type went away is a bug report carrying the lookup's error.
  CNDSpatialIndex& orphan = CNDSpatialIndex::Create(Props("KNN", 2));
  CNDSpatialIndex::UnregisterImplementationForType("KNN");
  bool reported = false;
  try {
    CNDSpatialIndex::Destroy(orphan);
  } catch (const tqtest::CReportException& e) {
    reported = true;
    EXPECT_EQ("exp.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find("Unknown type"));
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(1, proto.destroyed);
  delete &orphan;
}

}  // namespace
