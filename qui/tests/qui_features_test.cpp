// Session item features acquired and released through their providers.
#include "qui_feature_support.h"

namespace {

using namespace quitest;
using tqqui::CSessionItemFeature;
using tqqui::CSessionItemRef;
using tqqui::CSIFExportCSV;
using tqqui::CSIFExportTXT;

class FeatureTest : public CFeatureFixture {
 protected:
  void SetUp() override {
    CFeatureFixture::SetUp();
    ASSERT_FALSE(prototypes.registerSIF(csv).isError());
    ASSERT_FALSE(prototypes.registerSIF(txt).isError());
  }
  void Add(CFakeProvider& provider) { ASSERT_FALSE(providers.registerProvider(provider).isError()); }
  static QList<CSessionItemRef> Items() { return {CSessionItemRef(7)}; }

  CFakeCSV csv;
  CFakeTXT txt;
  CFakeProvider a{"a", {CSIFExportCSV::Type, CSIFExportTXT::Type}};
  CFakeProvider b{"b", {CSIFExportCSV::Type}};
};

TEST_F(FeatureTest, WithoutProvidersNothingIsServed) {
  EXPECT_EQ(nullptr, CFeatureAccess::AcquirePtr(CSIFExportCSV::Type, "x", Items()));
  EXPECT_FALSE(CSessionItemFeature::Exists(CSIFExportCSV::Type, "x"));
  EXPECT_FALSE(CSessionItemFeature::TypeSupportsItems(CSIFExportCSV::Type, Items()));
  EXPECT_EQ("Non existing instance", ErrorOf(CFeatureAccess::ReleasePtr(CSIFExportCSV::Type, "x")));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(FeatureTest, OneTypeAndIdGiveOneInstanceUntilReleased) {
  Add(a);
  auto* first = CSessionItemFeature::Acquire<CSIFExportCSV>("csv-1", Items());
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(CSIFExportCSV::Type, first->type());
  EXPECT_EQ(first, CSessionItemFeature::Acquire<CSIFExportCSV>("csv-1", 7u));
  EXPECT_EQ(1, gFeaturesMade);
  EXPECT_TRUE(CSessionItemFeature::Exists(CSIFExportCSV::Type, "csv-1"));
  EXPECT_FALSE(CSessionItemFeature::Exists(CSIFExportTXT::Type, "csv-1"));

  // Letter case matters: "CSV-1" names no instance.
  EXPECT_EQ("Non existing instance", ErrorOf(CSessionItemFeature::Release<CSIFExportCSV>("CSV-1")));
  EXPECT_TRUE(CSessionItemFeature::Exists(CSIFExportCSV::Type, "csv-1"));

  auto released = CSessionItemFeature::Release<CSIFExportCSV>("csv-1");
  ASSERT_FALSE(released.isError());
  EXPECT_TRUE(released.get());
  EXPECT_FALSE(CSessionItemFeature::Exists(CSIFExportCSV::Type, "csv-1"));
  ASSERT_NE(nullptr, CSessionItemFeature::Acquire<CSIFExportCSV>("csv-1", Items()));
  EXPECT_EQ(2, gFeaturesMade);
}

TEST_F(FeatureTest, TheTypeNameAsIdGivesOneSharedInstance) {
  Add(a);
  auto* csvShared = CSessionItemFeature::Acquire<CSIFExportCSV>(CSIFExportCSV::Type, Items());
  auto* txtShared = CSessionItemFeature::Acquire<CSIFExportTXT>(CSIFExportTXT::Type, Items());
  ASSERT_NE(nullptr, csvShared);
  ASSERT_NE(nullptr, txtShared);
  EXPECT_EQ(csvShared, CSessionItemFeature::Acquire<CSIFExportCSV>(CSIFExportCSV::Type, 9u));
  EXPECT_EQ(CSIFExportTXT::Type, txtShared->type());
}

TEST_F(FeatureTest, TwoProvidersForOneType) {
  Add(b);
  Add(a);
  {
    tqtest::CReturningHandler keepGoing;
    EXPECT_TRUE(CSessionItemFeature::TypeSupportsItems(CSIFExportCSV::Type, Items()));
    ASSERT_EQ(1u, tqtest::Reports().size());
    EXPECT_EQ("Multiple providers support feature", tqtest::Reports().at(0).message);
    // Both answer the acquisition: the report, then the answer of "a" (first by name).
    CSessionItemFeature* pFeature = CFeatureAccess::AcquirePtr(CSIFExportCSV::Type, "one", Items());
    ASSERT_EQ(2u, tqtest::Reports().size());
    EXPECT_EQ("Multiple providers responses", tqtest::Reports().at(1).message);
    EXPECT_EQ(a.enumerateAcquiredFeatures(CSIFExportCSV::Type), QStringList{"one"});
    EXPECT_NE(nullptr, pFeature);
  }
  tqtest::ClearReports();
  // The type only "a" serves: one provider, no report.
  EXPECT_NO_REPORT(EXPECT_TRUE(CSessionItemFeature::TypeSupportsItems(CSIFExportTXT::Type, Items())));
  // Release reaches every provider that lists the id.
  ASSERT_FALSE(CFeatureAccess::ReleasePtr(CSIFExportCSV::Type, "one").isError());
  EXPECT_TRUE(a.enumerateAcquiredFeatures(CSIFExportCSV::Type).isEmpty());
  EXPECT_TRUE(b.enumerateAcquiredFeatures(CSIFExportCSV::Type).isEmpty());
}

TEST_F(FeatureTest, SupportForOneItem) {
  Add(a);
  EXPECT_NO_REPORT(EXPECT_FALSE(CSessionItemFeature::TypeSupportsItem(CSIFExportCSV::Type, 0)));
  EXPECT_TRUE(CSessionItemFeature::TypeSupportsItem(CSIFExportCSV::Type, 3));
  EXPECT_FALSE(CSessionItemFeature::TypeSupportsItem("tqqui::CSIFExportKML", 3));
  a.serving = false;
  EXPECT_FALSE(CSessionItemFeature::TypeSupportsItem(CSIFExportCSV::Type, 3));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(FeatureTest, AcquireOfNothingIsAReportAndOfAnotherTypeIsNull) {
  Add(a);
  a.serving = false;
  EXPECT_REPORT_COND((void)CSessionItemFeature::Acquire<CSIFExportCSV>("x", Items()), "No SIF found with that ID",
                     "nullptr == pFeature");
  {
    tqtest::CReturningHandler keepGoing;
    EXPECT_EQ(nullptr, CSessionItemFeature::Acquire<CSIFExportCSV>("x", Items()));
  }
  tqtest::ClearReports();
  a.serving = true;
  a.wrongType = CSIFExportTXT::Type;
  EXPECT_NO_REPORT(EXPECT_EQ(nullptr, CSessionItemFeature::Acquire<CSIFExportCSV>("y", Items())));
  // The instance exists under the asked type all the same.
  EXPECT_TRUE(CSessionItemFeature::Exists(CSIFExportCSV::Type, "y"));
}

TEST_F(FeatureTest, PrototypesComeFromTheFeatureRegistry) {
  EXPECT_EQ(&csv, CFakeProvider::GetPrototype(CSIFExportCSV::Type));
  EXPECT_EQ(nullptr, CFakeProvider::GetPrototype("tqqui::CSIFExportKML"));
  EXPECT_EQ(nullptr, CFakeProvider::GetPrototype("tqqui::csifexportcsv"));
  std::unique_ptr<CSessionItemFeature> made(CFakeProvider::Create(&csv, tqcore::CProperties()));
  ASSERT_NE(nullptr, made);
  EXPECT_NE(&csv, made.get());
  EXPECT_EQ(CSIFExportCSV::Type, made->type());
  EXPECT_REPORT_COND((void)CFakeProvider::Create(nullptr, tqcore::CProperties()), "Prototype cannot be NULL",
                     "nullptr == prototype");
}

TEST_F(FeatureTest, InstanceIdIsEmptyUntilSet) {
  struct CNamed : CFakeCSV {
    using CFakeCSV::setID;
  } named;
  EXPECT_TRUE(named.id().isEmpty());
  named.setID("csv-7");
  EXPECT_EQ("csv-7", named.id());
}

}  // namespace
