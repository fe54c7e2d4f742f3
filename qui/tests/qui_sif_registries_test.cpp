// The feature registry and the feature-provider registry.
#include <functional>

#include "qui_feature_support.h"

namespace {

using namespace quitest;
using tqqui::CSIFExportCSV;

using SifRegistryTest = CFeatureFixture;

TEST_F(SifRegistryTest, FeaturesAreFiledByTypeOnce) {
  CFakeCSV first, second;
  ASSERT_FALSE(prototypes.registerSIF(first).isError());
  EXPECT_EQ("Already registered", ErrorOf(prototypes.registerSIF(second)));
  EXPECT_EQ(1u, prototypes.count());
  EXPECT_EQ(&first, prototypes.sif(CSIFExportCSV::Type));
  // Exact and case-sensitive.
  EXPECT_EQ(nullptr, prototypes.sif("tqqui::CSIFExportCsv"));
  EXPECT_EQ(nullptr, prototypes.sif("CSIFExportCSV"));

  EXPECT_EQ("Not registered", ErrorOf(prototypes.unregisterSIF("tqqui::CSIFExportKML")));
  auto removed = prototypes.unregisterSIF(CSIFExportCSV::Type);
  ASSERT_FALSE(removed.isError());
  EXPECT_TRUE(removed.get());
  EXPECT_EQ(nullptr, prototypes.sif(CSIFExportCSV::Type));
  EXPECT_EQ(0u, prototypes.count());
  EXPECT_EQ("Not registered", ErrorOf(prototypes.unregisterSIF(CSIFExportCSV::Type)));
  // Filed again after its removal.
  EXPECT_FALSE(prototypes.registerSIF(second).isError());
  EXPECT_EQ(&second, prototypes.sif(CSIFExportCSV::Type));
}

TEST_F(SifRegistryTest, ProvidersAreFiledByNameOnceAndEnumeratedInNameOrder) {
  CFakeProvider b("b", {}), a("a", {}), otherA("a", {}), upperB("B", {});
  ASSERT_FALSE(providers.registerProvider(b).isError());
  ASSERT_FALSE(providers.registerProvider(a).isError());
  ASSERT_FALSE(providers.registerProvider(upperB).isError());
  EXPECT_EQ("Already registered", ErrorOf(providers.registerProvider(otherA)));
  EXPECT_EQ(3u, providers.count());

  QStringList order;
  providers.enumerate([&](tqqui::CSessionItemFeatureProvider& provider) { order.append(provider.name()); });
  // QString order: UTF-16 code units, so "B" comes before "a".
  EXPECT_EQ((QStringList{"B", "a", "b"}), order);
  providers.enumerate(nullptr);

  EXPECT_EQ("Not registered", ErrorOf(providers.unregisterProvider("c")));
  ASSERT_FALSE(providers.unregisterProvider("a").isError());
  EXPECT_EQ(2u, providers.count());
  order.clear();
  providers.enumerate([&](tqqui::CSessionItemFeatureProvider& provider) { order.append(provider.name()); });
  EXPECT_EQ((QStringList{"B", "b"}), order);
}

TEST_F(SifRegistryTest, FeatureEnumerationIsInTypeOrder) {
  CFakeTXT txt;
  CFakeCSV csv;
  ASSERT_FALSE(prototypes.registerSIF(txt).isError());
  ASSERT_FALSE(prototypes.registerSIF(csv).isError());
  QStringList order;
  prototypes.enumerate([&](tqqui::CSessionItemFeature& feature) { order.append(feature.type()); });
  EXPECT_EQ((QStringList{"tqqui::CSIFExportCSV", "tqqui::CSIFExportTXT"}), order);
  // An enumeration may remove what it visits.
  prototypes.enumerate([&](tqqui::CSessionItemFeature& feature) { (void)prototypes.unregisterSIF(feature.type()).get(); });
  EXPECT_EQ(0u, prototypes.count());
}

TEST(SifRegistryNames, TypeNames) {
  EXPECT_STREQ("tqqui::CCSSIFRegistry", tqqui::CCSSIFRegistry::Type());
  EXPECT_STREQ("tqqui::CCSSIFPRegistry", tqqui::CCSSIFPRegistry::Type());
  tqqui::CCSSIFRegistry sifs;
  tqqui::CCSSIFPRegistry sifps;
  EXPECT_STREQ("tqqui::CCSSIFRegistry", sifs.type());
  EXPECT_STREQ("tqqui::CCSSIFPRegistry", sifps.type());
}

}  // namespace
