// The small keyword groups: analyzer.list, tools.buffer.list and tools.store.create, and the
// whole set of built-in keywords as help lists them.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_analyzer.h"
#include "acc_script_support.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_registry_buffer.h"
#include "core_buffer_heap.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "acc_statement_arguments_builder.h"

namespace {

using tqacctest::CScriptFixture;

class CNamedAnalyzer : public tqacc::CImage2DAnalyzer {
 public:
  explicit CNamedAnalyzer(const std::string& name) { setName(name); }
};

class SmallKeywords : public CScriptFixture {
 protected:
  void SetUp() override {
    CScriptFixture::SetUp();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    manager.service<tqcore::CCSGlobals>().set<std::string>("working_dir", tqtest::TempDir());
    m_store = std::make_unique<tqcore::CCSExchangeStore>();
    ASSERT_TRUE(manager.registerService(*m_store).get());
  }
  void TearDown() override {
    EXPECT_TRUE(tqcore::CCoreServiceManager::GetInstance().unregisterService(tqcore::CCSExchangeStore::Type()).get());
    m_store.reset();
    CScriptFixture::TearDown();
  }
  std::unique_ptr<tqcore::CCSExchangeStore> m_store;
};

TEST_F(SmallKeywords, HelpListsEveryBuiltInKeywordOnce) {
  const tqacctest::SScriptRun r = run("help");
  ASSERT_EQ("", r.error);
  const std::vector<std::string> lines = tqtest::RegexSplit(r.out, "\n");
  // Heading, 31 keyword lines, the closing empty line.
  ASSERT_EQ(33u, lines.size()) << r.out;
  EXPECT_EQ("Available keywords: ", lines.front());
  std::vector<std::string> names;
  for (size_t i = 1; i + 1 < lines.size(); ++i) names.push_back(lines[i].substr(0, lines[i].find(' ')));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const std::vector<std::string> expected = {
      "analyzer.list", "clear", "help", "tools.buffer.list", "tools.fastlet.dump", "tools.fastlet.list",
      "tools.fastlet.type", "tools.hd.dataset.add", "tools.hd.dataset.remove", "tools.hd.datasets",
      "tools.hd.datasets.dump", "tools.hd.explain", "tools.hd.list", "tools.hd.load", "tools.hd.map",
      "tools.hd.unload", "tools.hd.unloadbypath", "tools.hd.writer", "tools.image.3d_to_hd", "tools.image.convert",
      "tools.image.create", "tools.image.crop", "tools.image.info", "tools.image.list", "tools.image.load",
      "tools.image.merge", "tools.image.quicklook", "tools.image.save", "tools.image.subimage", "tools.image.unload",
      "tools.store.create"};
  EXPECT_EQ(expected, names);
  // Every name padded to the longest one ("tools.hd.dataset.remove", 23 characters).
  for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(" | ", lines[i].substr(23, 3)) << lines[i];
  EXPECT_NE(std::string::npos, r.out.find("tools.hd.writer         | No help.\n"));
  EXPECT_NE(std::string::npos, r.out.find("analyzer.list           | List all registered analyzers\n"));
}

TEST_F(SmallKeywords, AnalyzerAndBufferListings) {
  // Nothing registered: nothing printed; extra words are ignored.
  tqacctest::SScriptRun r = run("analyzer.list x y\ntools.buffer.list z");
  EXPECT_EQ("", r.error);
  EXPECT_EQ("", r.out);

  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& analyzers = manager.service<tqacc::CCSImage2DAnalyzerRegistry>();
  CNamedAnalyzer stats("STATS");
  ASSERT_FALSE(analyzers.itemAdd(stats).isError());
  auto& buffers = manager.service<tqacc::CCSCoreBufferRegistry>();
  std::vector<uint64_t> ids;
  for (int i = 0; i < 26; ++i) {
    tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(8, 16, tqcore::CCoreTrace::Empty(), __LINE__);
    ids.push_back(buffers.itemAdd(b).get());
  }
  ASSERT_FALSE(buffers.indexAdd("N", ids.back()).isError());
  r = run("analyzer.list\ntools.buffer.list");
  EXPECT_EQ("", r.error);
  char idText[32];
  std::snprintf(idText, sizeof idText, "%08llx", static_cast<unsigned long long>(ids.back()));
  EXPECT_EQ(std::string(24 - stats.id().size(), ' ') + stats.id() + " STATS\n" + idText + " N\n", r.out);
  EXPECT_FALSE(analyzers.itemRemove(stats.id()).isError());
  EXPECT_FALSE(buffers.indexRemove("N").isError());
  for (uint64_t id : ids) EXPECT_FALSE(buffers.itemRemove(id).isError());
}

TEST_F(SmallKeywords, StoreCreatePublishesTheItemsKey) {
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  ASSERT_EQ("", errorOf("tools.store.create region:string=R data:string=D @global#0:uint64=acc12k.G"));
  const std::string first = globals.get<std::string>("acc12k.G", "");
  EXPECT_TRUE(tqtest::RegexMatch(first, "^uint64=[0-9]+$")) << first;
  const uint64_t key = std::stoull(first.substr(7));
  const auto handles = m_store->resolveUniqueKey(key);
  EXPECT_STREQ("D", m_store->dataName(handles.second));
  EXPECT_STREQ("R", m_store->regionName(handles.first));
  tqcore::CProperties written;
  ASSERT_FALSE(m_store->propertiesRead(handles.second, written).isError());
  EXPECT_EQ("OK", tqcore::PGet<std::string>(written, "_private", ""));
  // The same names again reuse the item; a local reads the global back as a number.
  ASSERT_EQ("", errorOf("tools.store.create region:string=R data:string=D @global#0:uint64=acc12k.H"));
  EXPECT_EQ(first, globals.get<std::string>("acc12k.H", ""));
}

TEST_F(SmallKeywords, ALocalReadsThePublishedKey) {
  static uint64_t read = 0;
  ASSERT_FALSE(engine()
                   .setKeywordHandler("test.read",
                                      [](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
                                        item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
                                        tqacc::CStatementArgumentsBuilder args;
                                        args.push(item.vArguments);
                                        tqcore::CExpected<bool> made = args.make();
                                        if (made.isError()) return made.error();
                                        read = args.local<uint64_t>("n", 0);
                                        return true;
                                      })
                   .isError());
  ASSERT_EQ("", errorOf("tools.store.create region:string=R data:string=D @global#0:uint64=acc12k.K\n"
                        "test.read n:uint64=@acc12k.K"));
  const std::string published =
      tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().get<std::string>("acc12k.K", "");
  EXPECT_EQ("uint64=" + std::to_string(read), published);
  EXPECT_NE(0u, read);
}

TEST_F(SmallKeywords, StoreCreateWithoutRegionOrItemPublishesNothing) {
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  const char* const statements[] = {
      "tools.store.create data:string=D @global#0:uint64=acc12k.none",
      "tools.store.create region:string=R @global#0:uint64=acc12k.none",
      "tools.store.create region:string=.. data:string=D @global#0:uint64=acc12k.none",
  };
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    tqtest::ClearReports();
    EXPECT_EQ("Store item not created", errorOf(statement));
    EXPECT_TRUE(tqtest::Reports().empty());
    EXPECT_EQ("", globals.get<std::string>("acc12k.none", ""));
  }
  EXPECT_EQ("Bad command syntax", errorOf("tools.store.create region:string=R data=D"));
}

}  // namespace
