// Coordinate-converter handles: Create through the registered factories, per-call resolution
// in the live-converter registry, destroy, and what stale and NIL handles report.
#include <memory>
#include <string>
#include <vector>

#include "acc_coord_conv_fixtures.h"
#include "acc_coord_conv_ref.h"
#include "acc_service_coord_conv_factory_registry.h"
#include "acc_service_coord_conv_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CCoordConv;
using tqacc::CCoordConvRef;
using tqacctest::CTestFactory;
using tqacctest::ErrorOf;

// Both registries registered for the test, with the test's factories; whatever the test left
// alive is destroyed and unregistered at its end.
class AccCoordConvRef : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto a = manager.registerService(m_live);
    ASSERT_FALSE(a.isError()) << a.error().messageOnly();
    auto b = manager.registerService(m_factories);
    ASSERT_FALSE(b.isError()) << b.error().messageOnly();
  }
  void TearDown() override {
    for (auto& h : m_handles) {
      if (!h.isNIL() && m_live.contains(h.id())) h.destroy();
    }
    for (auto& f : m_owned) {
      if (m_factories.contains(f->id())) {
        EXPECT_FALSE(m_factories.itemRemove(f->id()).isError());
      }
    }
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    EXPECT_FALSE(manager.unregisterService(tqacc::CCSCoordConvFactoryRegistry::Type()).isError());
    EXPECT_FALSE(manager.unregisterService(tqacc::CCSCoordConvRegistry::Type()).isError());
  }
  CTestFactory& add(std::string provider, std::vector<CCoordConv::Type> kinds,
                    CTestFactory::Mode mode = CTestFactory::kMAKES, std::vector<std::string> texts = {}) {
    m_owned.push_back(std::make_unique<CTestFactory>(std::move(provider), std::move(kinds), mode, std::move(texts)));
    auto exp = m_factories.itemAdd(*m_owned.back());
    EXPECT_FALSE(exp.isError());
    return *m_owned.back();
  }
  // The handle of a Create that must succeed (kept for the clean-up).
  CCoordConvRef created(tqcore::CExpected<CCoordConvRef>&& exp) {
    if (exp.isError()) {
      ADD_FAILURE() << exp.error().messageOnly();
      return CCoordConvRef();
    }
    m_handles.push_back(exp.get());
    return m_handles.back();
  }
  static tqcore::CProperties NotBuild() {
    tqcore::CProperties p;
    auto exp = tqcore::PSet<bool>(p, "NotBuild", true);
    EXPECT_FALSE(exp.isError());
    return p;
  }

  // Members are destroyed in reverse: the factories outlive both registries' use.
  std::vector<std::unique_ptr<CTestFactory>> m_owned;
  tqacc::CCSCoordConvRegistry m_live;
  tqacc::CCSCoordConvFactoryRegistry m_factories;
  std::vector<CCoordConvRef> m_handles;
};

TEST_F(AccCoordConvRef, UnsupportedRequestsCreateNothing) {
  auto& prs = add("PRS", {CCoordConv::kLatLonH2RowCol, CCoordConv::kRowCol2LatLonH});
  struct SCase {
    CCoordConv::Type type;
    const char* provider;
  };
  const std::vector<SCase> cases = {{static_cast<CCoordConv::Type>(0), "PRS"},
                                    {CCoordConv::kIncidenceAngle, "PRS"},
                                    {CCoordConv::kLatLonH2RowCol, "CSG"},
                                    {CCoordConv::kLatLonH2RowCol, "prs"}};
  for (const auto& c : cases) {
    auto exp = CCoordConvRef::Create(c.type, tqcore::CProperties(), c.provider);
    EXPECT_EQ("Unsupported provider type", ErrorOf(exp)) << int(c.type) << " " << c.provider;
  }
  auto text = CCoordConvRef::Create(std::string("anything"), tqcore::CProperties(), "PRS");
  EXPECT_EQ("Unsupported provider type", ErrorOf(text));
  EXPECT_EQ(0, prs.counts.creates);
  EXPECT_EQ(0u, m_live.count());
}

TEST_F(AccCoordConvRef, CreateUsesTheFirstSupportingFactoryAndNumbersConverters) {
  auto& first = add("PRS", {CCoordConv::kRowCol2LatLonH});
  auto& second = add("PRS", {CCoordConv::kLatLonH2RowCol});
  const CCoordConvRef a = created(CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "PRS"));
  const CCoordConvRef b = created(CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "PRS"));
  EXPECT_EQ(1u, a.id());
  EXPECT_EQ(2u, b.id());
  EXPECT_FALSE(a.isNIL());
  EXPECT_EQ(0, first.counts.creates);
  EXPECT_EQ(2, second.counts.creates);
  EXPECT_EQ(2, second.counts.builds);
  EXPECT_EQ(2u, m_live.count());
  ASSERT_NE(nullptr, m_live.item(1));
  EXPECT_EQ(1u, m_live.item(1)->id());
  EXPECT_EQ("PRS", a.provider());
  EXPECT_EQ(std::vector<CCoordConv::Type>{CCoordConv::kLatLonH2RowCol}, a.supportedConvTypes());
  EXPECT_TRUE(a.suppertedCustomConvTypes().empty());

  // Type 4: row and column; every further output component is 0.
  const CCoordConv::Point out = a.convert(CCoordConv::Point{{45.5, 9.25, 120.0}});
  EXPECT_DOUBLE_EQ(455.0, out.m_v[0]);
  EXPECT_DOUBLE_EQ(92.5, out.m_v[1]);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(0.0, out.m_v[i]) << "component " << i;
}

TEST_F(AccCoordConvRef, NotBuildAndBuildFailures) {
  auto& f = add("PRS", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kMAKES, {"custom"});
  created(CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, NotBuild(), "PRS"));
  EXPECT_EQ(0, f.counts.builds);
  created(CCoordConvRef::Create(std::string("custom"), NotBuild(), "PRS"));
  EXPECT_EQ(1, f.counts.builds);

  auto& failing = add("FAIL", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kBUILD_FAILS);
  auto exp = CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "FAIL");
  EXPECT_EQ("Build failed", ErrorOf(exp));
  EXPECT_EQ(1, failing.counts.destroys);
  EXPECT_EQ(2u, m_live.count());

  add("NONE", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kMAKES_NOTHING);
  auto none = CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "NONE");
  EXPECT_EQ("Could not create", ErrorOf(none));
  EXPECT_EQ(2u, m_live.count());
}

TEST_F(AccCoordConvRef, DestroyLeavesStaleCopiesReporting) {
  auto& f = add("PRS", {CCoordConv::kLatLonH2RowCol});
  CCoordConvRef handle = created(CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "PRS"));
  const CCoordConvRef copy = handle;
  const CCoordConvRef byId(handle.id());
  EXPECT_EQ("PRS", byId.provider());
  handle.destroy();
  EXPECT_TRUE(handle.isNIL());
  EXPECT_EQ(0u, handle.id());
  EXPECT_EQ(1, f.counts.destroys);
  EXPECT_EQ(0u, m_live.count());
  handle.destroy();  // NIL: nothing happens
  EXPECT_EQ(1, f.counts.destroys);

  const CCoordConv::Point p{};
  EXPECT_REPORT_COND((void)copy.convert(p), "Coordinate Converter does not exist", "!ccr.contains(id())");
  EXPECT_REPORT_COND((void)copy.provider(), "Coordinate Converter does not exist", "!ccr.contains(id())");
  CCoordConvRef stale = copy;
  EXPECT_REPORT_COND(stale.destroy(), "Coordinate Converter does not exist", "!ccr.contains(id())");
  EXPECT_EQ(1, f.counts.destroys);

  const CCoordConvRef nil;
  EXPECT_TRUE(nil.isNIL());
  EXPECT_REPORT_COND((void)nil.convert(p), "NIL coordinate converter", "isNIL()");

  // Under a returning handler a stale handle answers zeros.
  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  const auto out = copy.convert(CCoordConv::Point{{1, 2, 3}});
  for (double v : out.m_v) EXPECT_EQ(0.0, v);
  EXPECT_EQ(std::string(), copy.provider());
  EXPECT_EQ(2u, tqtest::Reports().size());
  tqtest::ClearReports();
}

TEST_F(AccCoordConvRef, UnoverriddenConversionsReport) {
  add("BARE", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kBARE);
  const CCoordConvRef h = created(CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "BARE"));
  const CCoordConv::Point in{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  const char* kMsg = "Not implemented on specialization";
  EXPECT_REPORT_COND((void)h.convert(in), kMsg, "true");
  EXPECT_REPORT_COND((void)h.geolocationError(in), kMsg, "true");
  EXPECT_REPORT_COND((void)h.absoluteHorizontalAccuracy3Sigma({}, {}, {}), kMsg, "true");

  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  const auto out = h.convert(in);
  for (double v : out.m_v) EXPECT_EQ(0.0, v);
  EXPECT_EQ(0.0, h.absoluteHorizontalAccuracyCE({{{1, 2}}}, {{{1, 2, 3}}}, {1.0}, 2.0));
  {
    auto v2 = h.geolocationErrorV2(in);
    EXPECT_TRUE(v2.isError());
  }
  EXPECT_EQ(3u, tqtest::Reports().size());
  tqtest::ClearReports();
}

TEST(AccCoordConvRegistry, KeepsConvertersByAddressUnderNewIds) {
  EXPECT_STREQ("tqacc::CCSCoordConvRegistry", tqacc::CCSCoordConvRegistry::Type());
  CTestFactory factory("PRS", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kBARE);
  tqacctest::CBareConverter a(&factory), b(&factory);
  {
    tqacc::CCSCoordConvRegistry reg;
    EXPECT_STREQ("tqacc::CCSCoordConvRegistry", static_cast<const tqcore::CCoreService&>(reg).type());
    auto ida = reg.itemAdd(a);
    auto idb = reg.itemAdd(b);
    ASSERT_FALSE(ida.isError());
    ASSERT_FALSE(idb.isError());
    EXPECT_EQ(1u, ida.get());
    EXPECT_EQ(2u, idb.get());
    EXPECT_EQ(1u, a.id());
    EXPECT_EQ(2u, b.id());
    EXPECT_EQ(&a, reg.item(1));
    EXPECT_EQ(nullptr, reg.item(3));
    EXPECT_FALSE(reg.itemRemove(1).isError());
    auto again = reg.itemRemove(1);
    EXPECT_EQ("Item does not exist", ErrorOf(again));
    EXPECT_FALSE(reg.indexAdd("left", 2).isError());
    EXPECT_EQ(2u, reg.index("left"));
    // Ids are never handed out twice.
    auto idc = reg.itemAdd(a);
    ASSERT_FALSE(idc.isError());
    EXPECT_EQ(3u, idc.get());
  }  // the registry leaves its converters alone
  EXPECT_EQ(3u, a.id());
  EXPECT_EQ(0, factory.counts.destroys);
}

TEST(AccCoordConvRefServices, MissingRegistryIsReported) {
  if (tqcore::CCoreServiceManager::GetInstance().exists(tqacc::CCSCoordConvRegistry::Type()))
    GTEST_SKIP() << "a live-converter registry is registered";
  EXPECT_REPORT_COND((void)CCoordConvRef::Create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "PRS"),
                     "No such service: tqacc::CCSCoordConvRegistry", "nullptr == pService");
}

}  // namespace
