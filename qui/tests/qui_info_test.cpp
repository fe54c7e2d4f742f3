// What loading the kit builds: its trace modules, version record, type texts and language tables.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_framework.h"
#include "core_trace.h"
#include "qui_basic_tree_item.h"
#include "qui_info.h"
#include "qui_language_tables.h"
#include "qui_session_item.h"
#include "tq_test.h"

namespace {

TEST(QuiLoad, EveryKitTraceModuleIsListed) {
  const std::vector<std::string> expected = {
      "qui_basic_tree_item", "qui_basic_tree_item_notifier", "qui_model_basic_tree", "qui_model_i2d",
      "qui_model_session_item", "qui_model_bti_reg", "qui_model_ssi_reg", "qui_session_item",
      "qui_session_item_ref", "qui_session_item_crde", "qui_session_item_feature_provider",
      "qui_session_item_attributes", "qui_session_item_raw_data_reader", "qui_session_item_features",
      "qui_si_nil", "qui_sif_activator", "qui_sif_raw_data_getter", "qui_sif_tensor_splitter", "qui_workspace",
      "qui_session", "qui_session_automaton", "qui_service_session_item_factory_manager",
      "qui_service_sif_registry", "qui_service_session_item_registry", "qui_service_basic_tree_item_registry",
      "qui_service_sifp_registry", "qui_service_widget_factory_registry", "qui_service_plugin_loader",
      "qui_wdgcentral", "qui_wdgmain", "qui_wdgrscontainer", "qui_model_publisher", "qui_bridge_win32"};
  ASSERT_EQ(33u, expected.size());
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  std::vector<std::string> listed;
  for (const tqcore::CCoreTraceModule* m : modules) {
    const std::string name = m->modName();
    // The feature acquisition template makes its module in each caller (here the test program).
    if (name == "qui_session_item_feature" || name.rfind("qui_session_item_feature.", 0) == 0) continue;
    if (name.rfind("qui_", 0) == 0) listed.push_back(name);
  }
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(sorted, listed);
  for (const std::string& name : expected) {
    EXPECT_EQ(nullptr, tqcore::Module(name.c_str()).packageInfo()) << name;
  }
}

// Loading the kit into a fresh process builds the modules; unloading it removes them all.
TEST(QuiLoad, UnloadRemovesTheKitTraceModules) {
  const tqtest::SProcessResult run =
      tqtest::RunProcess({tqtest::BinPath("tq_qui_unload_probe"), std::string(TQ_TEST_LIB_DIR) + "/libtq_orvantis_qui.so"});
  ASSERT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_EQ("before 0\nloaded 33\nunloaded 0 gone\n", run.out);
}

TEST(QuiLoad, VersionRecordAndSubFrameworkEntry) {
  const tqqui::CInfo& info = tqqui::CInfo::GetInstance();
  EXPECT_EQ(0x02000000u, info.versionNumber());
  EXPECT_EQ(0, std::string(info.versionString()).rfind("2.0.0-", 0));
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_TRUE(tqqui::CInfo::VerifyGT(0, 0, 0, 2));
  EXPECT_FALSE(tqqui::CInfo::VerifyGT(0, 1, 0, 2));
  EXPECT_FALSE(tqqui::CInfo::VerifyGT(0, 255, 255, 1));  // 1.255.255.0 .. 1.255.0.0 holds nothing
  int entries = 0;
  tqcore::CFramework::EnumerateSubFrameworks(
      [&](const std::string& name, uint32_t number, const std::string& version, const std::string& tags) {
        if (name != "QUI") return;
        ++entries;
        EXPECT_EQ(0x02000000u, number);
        EXPECT_EQ(info.versionString(), version);
        EXPECT_EQ("NO-TI/", tags);
      });
  EXPECT_EQ(1, entries);
}

TEST(QuiLoad, TypeTextsAndLanguageTables) {
  EXPECT_EQ("NONE", tqqui::CBasicTreeItem::kTYPETAG);
  EXPECT_EQ("SessionItem", tqqui::CSessionItem::kTYPETAG);
  const QMap<QString, QString> codes{{"En", "en"}, {"It", "it"}, {"Fr", "fr"}};
  const QMap<QString, QString> names{{"en", "English"}, {"it", "Italiano"}, {"fr", "Francaise"}};
  EXPECT_EQ(codes, tqqui::kLANGUAGE_CODE_BY_PREFIX);
  EXPECT_EQ(names, tqqui::kLANGUAGE_NAME_BY_CODE);
  // Each chooser entry leads through both tables back to itself.
  for (const QString& entry : {QString("English"), QString("Italiano"), QString("Francaise")}) {
    EXPECT_EQ(entry, tqqui::kLANGUAGE_NAME_BY_CODE.value(tqqui::kLANGUAGE_CODE_BY_PREFIX.value(entry.left(2))));
  }
  EXPECT_FALSE(tqqui::kLANGUAGE_NAME_BY_CODE.contains("IT"));
}

}  // namespace
