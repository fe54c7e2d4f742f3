// The converter-factory registry (ids, choice of factory by provider and kind, build rules,
// hand-back) and the base behaviour of converters and factories.
#include <string>
#include <vector>

#include "acc_coord_conv_fixtures.h"
#include "acc_service_coord_conv_factory_registry.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CCoordConv;
using tqacc::CCSCoordConvFactoryRegistry;
using tqacctest::CTestFactory;
using tqacctest::ErrorOf;

tqcore::CProperties NotBuild(bool value) {
  tqcore::CProperties p;
  auto exp = tqcore::PSet<bool>(p, "NotBuild", value);
  EXPECT_FALSE(exp.isError());
  return p;
}

// A registry with its factories; the factories leave it before they die.
class AccCoordConvFactoryRegistry : public ::testing::Test {
 protected:
  ~AccCoordConvFactoryRegistry() override {
    for (auto& f : m_factories) {
      if (m_reg.contains(f->id())) {
        EXPECT_FALSE(m_reg.itemRemove(f->id()).isError());
      }
    }
  }
  CTestFactory& add(std::string provider, std::vector<CCoordConv::Type> kinds,
                    CTestFactory::Mode mode = CTestFactory::kMAKES, std::vector<std::string> texts = {}) {
    m_factories.push_back(std::make_unique<CTestFactory>(std::move(provider), std::move(kinds), mode, std::move(texts)));
    auto exp = m_reg.itemAdd(*m_factories.back());
    EXPECT_FALSE(exp.isError());
    return *m_factories.back();
  }
  CCSCoordConvFactoryRegistry m_reg;
  std::vector<std::unique_ptr<CTestFactory>> m_factories;
};

TEST_F(AccCoordConvFactoryRegistry, IdsCountAndRemoval) {
  EXPECT_STREQ("tqacc::CCSCoordConvFactoryRegistry", CCSCoordConvFactoryRegistry::Type());
  EXPECT_STREQ("tqacc::CCSCoordConvFactoryRegistry", static_cast<const tqcore::CCoreService&>(m_reg).type());
  auto& a = add("PRS", {CCoordConv::kLatLonH2RowCol});
  auto& b = add("TIFF", {CCoordConv::kLatLonH2RowCol});
  EXPECT_EQ(1u, a.id());
  EXPECT_EQ(2u, b.id());
  EXPECT_EQ(2u, m_reg.count());
  EXPECT_EQ(&a, m_reg.item(1));
  EXPECT_FALSE(m_reg.itemRemove(1).isError());
  EXPECT_EQ(1u, m_reg.count());
  EXPECT_FALSE(m_reg.contains(1));
  EXPECT_EQ(nullptr, m_reg.item(1));
  auto again = m_reg.itemRemove(1);
  EXPECT_EQ("Item does not exist", ErrorOf(again));
  // Ids are never reused.
  auto& c = add("CSK", {});
  EXPECT_EQ(3u, c.id());

  std::vector<uint32_t> seen;
  EXPECT_TRUE(m_reg.enumerate([&](const uint32_t& id) {
    seen.push_back(id);
    return true;
  }));
  EXPECT_EQ(2u, seen.size());
  EXPECT_FALSE(m_reg.enumerate([](const uint32_t&) { return false; }));
  EXPECT_TRUE(m_reg.enumerate(nullptr));
}

TEST_F(AccCoordConvFactoryRegistry, NoMatchingFactoryIsUnsupported) {
  auto& prs = add("PRS", {CCoordConv::kLatLonH2RowCol, CCoordConv::kRowCol2LatLonH});
  struct SCase {
    CCoordConv::Type type;
    const char* provider;
  };
  const std::vector<SCase> cases = {
      {static_cast<CCoordConv::Type>(0), "PRS"},  {CCoordConv::kLookAngle, "PRS"}, {CCoordConv::kLatLonH2RowCol, "CSG"},
      {CCoordConv::kLatLonH2RowCol, "prs"},       {CCoordConv::kLatLonH2RowCol, ""}, {CCoordConv::kLatLonH2RowCol, nullptr},
      {static_cast<CCoordConv::Type>(14), "PRS"},
  };
  for (const auto& c : cases) {
    auto exp = m_reg.createFor(c.type, tqcore::CProperties(), c.provider);
    EXPECT_EQ("Unsupported provider type", ErrorOf(exp)) << int(c.type) << " " << (c.provider ? c.provider : "null");
  }
  auto text = m_reg.createFor(std::string("kLatLonH2RowCol"), tqcore::CProperties(), "PRS");
  EXPECT_EQ("Unsupported provider type", ErrorOf(text));
  EXPECT_EQ(0, prs.counts.creates);
}

TEST_F(AccCoordConvFactoryRegistry, FirstFactoryOfTheProviderThatSupportsTheKind) {
  auto& first = add("PRS", {CCoordConv::kRowCol2LatLonH});
  auto& other = add("TIFF", {CCoordConv::kLatLonH2RowCol});
  auto& second = add("PRS", {CCoordConv::kLatLonH2RowCol});
  auto& third = add("PRS", {CCoordConv::kLatLonH2RowCol});
  auto exp = m_reg.createFor(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "PRS");
  ASSERT_FALSE(exp.isError());
  CCoordConv* p = exp.get();
  EXPECT_EQ(1, second.counts.creates);
  EXPECT_EQ(1, second.counts.builds);
  EXPECT_EQ(0, first.counts.creates + other.counts.creates + third.counts.creates);
  m_reg.destroy(p);
  EXPECT_EQ(1, second.counts.destroys);
}

TEST_F(AccCoordConvFactoryRegistry, NotBuildRules) {
  auto& f = add("PRS", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kMAKES, {"custom"});
  struct SCase {
    bool bText;
    int notBuild;  // -1 absent
    int builds;
  };
  const std::vector<SCase> cases = {{false, 1, 0}, {false, 0, 1}, {false, -1, 1},
                                    {true, 1, 1},  {true, 0, 1},  {true, -1, 1}};
  for (const auto& c : cases) {
    f.counts = {};
    const tqcore::CProperties props = c.notBuild < 0 ? tqcore::CProperties() : NotBuild(c.notBuild == 1);
    auto exp = c.bText ? m_reg.createFor(std::string("custom"), props, "PRS")
                       : m_reg.createFor(CCoordConv::kLatLonH2RowCol, props, "PRS");
    ASSERT_FALSE(exp.isError());
    EXPECT_EQ(c.builds, f.counts.builds) << c.bText << " " << c.notBuild;
    m_reg.destroy(exp.get());
  }
  // "NotBuild" that is not a boolean counts as false.
  tqcore::CProperties text;
  auto set = tqcore::PSet<std::string>(text, "NotBuild", "yes");
  ASSERT_FALSE(set.isError());
  f.counts = {};
  auto exp = m_reg.createFor(CCoordConv::kLatLonH2RowCol, text, "PRS");
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(1, f.counts.builds);
  m_reg.destroy(exp.get());
}

TEST_F(AccCoordConvFactoryRegistry, CreateAndBuildFailures) {
  auto& nothing = add("NONE", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kMAKES_NOTHING);
  auto expNothing = m_reg.createFor(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "NONE");
  EXPECT_EQ("Could not create", ErrorOf(expNothing));
  EXPECT_EQ(1, nothing.counts.creates);

  auto& failing = add("FAIL", {CCoordConv::kLatLonH2RowCol}, CTestFactory::kBUILD_FAILS, {"custom"});
  auto expFail = m_reg.createFor(CCoordConv::kLatLonH2RowCol, tqcore::CProperties(), "FAIL");
  EXPECT_EQ("Build failed", ErrorOf(expFail));
  EXPECT_EQ(1, failing.counts.builds);
  EXPECT_EQ(1, failing.counts.destroys);
  auto expText = m_reg.createFor(std::string("custom"), NotBuild(true), "FAIL");
  EXPECT_EQ("Build failed", ErrorOf(expText));
  EXPECT_EQ(2, failing.counts.destroys);
  // Skipping the build skips its failure.
  auto expSkip = m_reg.createFor(CCoordConv::kLatLonH2RowCol, NotBuild(true), "FAIL");
  ASSERT_FALSE(expSkip.isError());
  m_reg.destroy(expSkip.get());
  EXPECT_EQ(3, failing.counts.destroys);
}

TEST_F(AccCoordConvFactoryRegistry, DestroyChecks) {
  EXPECT_REPORT_COND(m_reg.destroy(nullptr), "Pointer to object is NULL", "nullptr == pObject");
  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  tqacctest::CBareConverter orphan(nullptr);
  m_reg.destroy(&orphan);
  ASSERT_EQ(2u, tqtest::Reports().size());
  EXPECT_EQ("Factory pointer is NULL", tqtest::Reports()[0].message);
  EXPECT_EQ("nullptr == pFactory", tqtest::Reports()[0].condition);
  EXPECT_EQ("NULL factory pointer", tqtest::Reports()[1].message);
  EXPECT_EQ("nullptr == pObject->factory()", tqtest::Reports()[1].condition);
  tqtest::ClearReports();
}

TEST(AccCoordConvBase, UnoverriddenOperationsReport) {
  CTestFactory factory("BARE", {}, CTestFactory::kBARE);
  tqacctest::CBareConverter conv(&factory);
  EXPECT_EQ(0u, conv.id());
  conv.setID(7);
  EXPECT_EQ(7u, conv.id());
  EXPECT_TRUE(conv.supportedConvTypes().empty());
  EXPECT_TRUE(conv.suppertedCustomConvTypes().empty());
  const CCoordConv::Point in{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  const char* kMsg = "Not implemented on specialization";
  EXPECT_REPORT_COND((void)conv.convert(in), kMsg, "true");
  EXPECT_REPORT_COND((void)conv.geolocationError(in), kMsg, "true");
  EXPECT_REPORT_COND((void)conv.absoluteHorizontalAccuracy3Sigma({}, {}, {}), kMsg, "true");
  EXPECT_REPORT_COND((void)conv.absoluteHorizontalAccuracyCE({}, {}, {}, 1.0), kMsg, "true");
  tqacc::CCoordConvFactory& base = factory;
  EXPECT_FALSE(static_cast<const tqacc::CCoordConvFactory&>(base).isCordConvTypeSupported(std::string("x")));

  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  const auto out = conv.convert(in);
  for (double v : out.m_v) EXPECT_EQ(0.0, v);
  EXPECT_EQ(0.0, conv.geolocationError(in).m_v[0]);
  EXPECT_EQ(0.0, conv.absoluteHorizontalAccuracyCE({}, {}, {}, 1.0));
  {
    auto v2 = conv.geolocationErrorV2(in);
    EXPECT_TRUE(v2.isError());
  }  // leaves scope without inspection: it counts as inspected already
  EXPECT_EQ(4u, tqtest::Reports().size());
  for (const auto& r : tqtest::Reports()) EXPECT_EQ(kMsg, r.message);
  tqtest::ClearReports();
}

TEST(AccCoordConvBase, FactoryBaseCreatesNothing) {
  // A factory that keeps the base's create operations.
  class CPlain : public tqacc::CCoordConvFactory {
   public:
    std::string provider() override { return "PLAIN"; }
    void destroy(CCoordConv*) override {}
  } plain;
  EXPECT_FALSE(plain.isCordConvTypeSupported(CCoordConv::kLatLonH2RowCol));
  EXPECT_FALSE(plain.isCordConvTypeSupported(std::string("x")));
  EXPECT_REPORT_COND((void)plain.create(CCoordConv::kLatLonH2RowCol, tqcore::CProperties()),
                     "Not implemented on specialization", "true");
  tqtest::CReturningHandler returning;
  EXPECT_EQ(nullptr, plain.create(std::string("x"), tqcore::CProperties()));
  tqtest::ClearReports();
}

}  // namespace
