// Statements made from a loaded file (selection, renames, references) and the clone
// statements that run them, with the fake reader plug-ins and the recording writer.
#include <string>
#include <vector>

#include "acc_hd_script_fixture.h"

using namespace tqtest_hd;
using tqacc::CHDScriptableWriter;
using Items = std::vector<tqcore::CAbstractScript::Item>;

namespace {

Items Made(const std::string& path, unsigned int& loaderId, std::map<std::string, std::string> renames, bool children,
           CHDScriptableWriter::TypeReference reference = CHDScriptableWriter::kID) {
  auto exp = CHDScriptableWriter::ScriptItemsFromHDFiles(path.c_str(), loaderId, std::move(renames), children,
                                                         reference, tqtest_hd::kMode, nullptr);
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().messageOnly();
    return {};
  }
  return exp.get();
}

std::vector<std::string> Targets(const Items& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.strKeyword + " " + item.vArguments.at(0));
  return out;
}

TEST_F(HDScript, StatementsOfEveryNode) {
  unsigned int loaderId = 77;
  const Items items = Made(m_path, loaderId, {}, false);
  EXPECT_NE(0u, loaderId);
  EXPECT_TRUE(m_loaders.contains(loaderId));
  EXPECT_EQ((std::vector<std::string>{"add_attribute title", "add_attribute scale", "add_group g", "add_group g/h",
                                      "add_dataset g/d", "add_attribute g/d/x", "add_attribute g/d/y",
                                      "add_attribute g/d/z"}),
            Targets(items));
  for (const auto& item : items) {
    EXPECT_EQ(0u, item.uKeywordHash);
    EXPECT_EQ(0u, item.uAction);
  }
  // A scalar: kind, type, rank 0, the loader's buffer id; a dataset: its registered image.
  const auto& y = items[6].vArguments;
  ASSERT_EQ(5u, y.size());
  EXPECT_EQ("BUFID", y[1]);
  EXPECT_EQ("0", y[3]);
  EXPECT_TRUE(m_buffers.contains(std::stoull(y[4])));
  const auto& d = items[4].vArguments;
  ASSERT_EQ(3u, d.size());
  EXPECT_EQ("IMGID", d[1]);
  EXPECT_TRUE(m_images.contains(static_cast<uint32_t>(std::stoul(d[2]))));
  const auto& z = items[7].vArguments;
  ASSERT_EQ(6u, z.size());
  EXPECT_EQ("1", z[3]);
  EXPECT_EQ("3", z[4]);
  // The file is found loaded under its path: not loaded again.
  unsigned int again = 77;
  EXPECT_EQ(items.size(), Made(m_path, again, {}, false).size());
  EXPECT_EQ(0u, again);
}

TEST_F(HDScript, ReferencesOtherThanIds) {
  unsigned int loaderId = 0;
  const Items empty = Made(m_path, loaderId, {{"g/d", ""}, {"scale", "s"}}, false, CHDScriptableWriter::kEMPTY);
  ASSERT_EQ(2u, empty.size());
  EXPECT_EQ((std::vector<std::string>{"s", "EMPTY", "float64", "0"}), empty[0].vArguments);
  EXPECT_EQ((std::vector<std::string>{"g/d", "EMPTY", "GRAY8", "2", "2"}), empty[1].vArguments);
  const Items mapped = Made(m_path, loaderId, {{"g/d", "m"}}, false, CHDScriptableWriter::kMAPPED);
  EXPECT_EQ((std::vector<std::string>{"m", "MAPPED"}), mapped.at(0).vArguments);
  const Items defaults = Made(m_path, loaderId, {{"scale", ""}}, false, CHDScriptableWriter::kDEFAULT);
  EXPECT_EQ("DEFAULT", defaults.at(0).vArguments.at(1));
  for (int bad : {0, 2, 4, 6, 8}) {
    unsigned int kept = 77;
    auto exp = CHDScriptableWriter::ScriptItemsFromHDFiles(m_path.c_str(), kept, {}, false,
                                                           static_cast<CHDScriptableWriter::TypeReference>(bad),
                                                           tqtest_hd::kMode, nullptr);
    EXPECT_EQ("Unmanaged type reference", ErrorOf(std::move(exp))) << bad;
    EXPECT_EQ(77u, kept);
  }
}

TEST_F(HDScript, SelectionByKeysAndParents) {
  m_inspectorFactory.walk = {Group("."), Group("g"), Group("g/a"), Dataset("g/a/d"), Group("g2"), Group("g2/x"),
                             Group("k"), Group("k/l"), Group("k/l/m")};
  unsigned int loaderId = 0;
  EXPECT_EQ(std::vector<std::string>{"add_group g"}, Targets(Made(m_path, loaderId, {{"g", ""}}, false)));
  // A key selects the nodes below it, never a sibling that only starts with its text.
  EXPECT_EQ((std::vector<std::string>{"add_group new", "add_group new/a", "add_dataset new/a/d"}),
            Targets(Made(m_path, loaderId, {{"g", "new"}}, true)));
  // The first key in ascending order decides a child; an exact key wins.
  EXPECT_EQ((std::vector<std::string>{"add_group A", "add_group B", "add_group A/l/m"}),
            Targets(Made(m_path, loaderId, {{"k", "A"}, {"k/l", "B"}}, true)));
  EXPECT_TRUE(Made(m_path, loaderId, {{"none", "x"}}, true).empty());
  EXPECT_TRUE(Made(m_path, loaderId, {{"g/a/d/attr", "x"}}, true).empty());
}

TEST_F(HDScript, ANodeThatCannotBeRebuiltFailsTheSelection) {
  m_converterFactory.fails = true;
  CLogCapture capture;
  unsigned int loaderId = 0;
  // Deferred: the dataset is converted when the walk reaches it.
  auto exp = CHDScriptableWriter::ScriptItemsFromHDFiles(m_path.c_str(), loaderId, {}, false,
                                                         CHDScriptableWriter::kID, tqacc::CHDLoader::kDEFERRED, nullptr);
  EXPECT_TRUE(exp.isError());
  if (exp.isError()) (void)exp.error();
  const auto& lines = capture.stop();
  bool logged = false;
  for (const std::string& line : lines) logged = logged || line.find("Cloning error: ") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_NE(0u, loaderId);
}

TEST_F(HDScript, CloneStatementsRunTheirStatements) {
  ASSERT_EQ("", loadAndRun("create_file a.rec\nclone_item_full \"" + m_path + "\" g new\ndiscard_item new/h\n"
                           "clone_attribute \"" + m_path + "\" g/missing g/b float32 1 3 DEFVAL -1\n"
                           "clone_attribute \"" + m_path + "\" scale \"\" float64 0 DEFAULT\n"
                           "clone_item \"" + m_path + "\" g\n"));
  EXPECT_EQ((std::vector<std::string>{"new", "new/d", "new/d/x", "new/d/y", "new/d/z", "g/b", "scale", "g"}),
            pushedPaths());
  const SPushed* b = pushedAt("g/b");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(Bytes<float>({-1, -1, -1}), bufferBytes(b->node.uBufferID));
  // The loader the clones opened stays until the writer's reset.
  EXPECT_EQ(1u, m_loaders.count());
  script().clear();
  EXPECT_EQ(0u, m_loaders.count());
}

TEST_F(HDScript, CloneStatementErrors) {
  struct Row {
    std::string text;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"clone_file x.fake", "HD Writer not is initialized"},
      {"create_file a.rec\nclone_file", "Required source file name"},
      {"create_file a.rec\nclone_item", "Required source file name"},
      {"create_file a.rec\nclone_item x.fake", "Required item to clone"},
      {"create_file a.rec\nclone_file " + m_work + "/none.txt", "Clone HD error: show log for more informations"},
      {"create_file a.rec\nclone_attribute " + m_path + " g/missing g/b float32 1 3", "Unrecognized default management"},
      {"create_file a.rec\nclone_attribute " + m_path + " g/missing g/b DISCARD", "Unrecognized default management"},
      {"create_file a.rec\nclone_attribute " + m_path + " g/missing g/b", "Invalid number of arguments"},
  };
  for (const Row& row : rows) {
    script().reset();
    script().clear();
    EXPECT_EQ(row.error, loadAndRun(row.text)) << row.text;
  }
  // A node error fails the clone (no partial copy); clone_attribute falls back. The file is
  // loaded deferred first, so its dataset fails when the walk reaches it.
  script().clear();
  m_converterFactory.fails = true;
  tqacc::CHDLoaderRef loaded = LoadSample(tqacc::CHDLoader::kDEFERRED);
  script().reset();
  script().clear();
  EXPECT_EQ("Clone HD error: show log for more informations", loadAndRun("create_file a.rec\nclone_file " + m_path));
  EXPECT_TRUE(pushedPaths().empty());
  script().reset();
  script().clear();
  EXPECT_EQ("", loadAndRun("create_file a.rec\nclone_attribute " + m_path + " g/d g/d2 int8 0 DEFVAL 4"));
  EXPECT_NE(nullptr, pushedAt("g/d2"));
}

TEST_F(HDScript, AttributeBufferIsTheLoadersOwn) {
  tqacc::CHDLoaderRef ref = LoadSample();
  auto view = tqacc::CHDAttributeGetterHelper<tqcore::CBuffer>::get("g/d/z", ref);
  ASSERT_FALSE(view.isError());
  class CAccess : public tqacc::CHDLoaderRef {
   public:
    explicit CAccess(const tqacc::CHDLoaderRef& r) : tqacc::CHDLoaderRef(r) {}
    const tqcore::CBuffer& own(const std::string& key) const { return bufferFor(key); }
  };
  const tqcore::CBuffer& own = CAccess(ref).own("g/d/z");
  EXPECT_EQ(own.id(), view.get().id());
  EXPECT_EQ(tqcore::CUnsafeBufferReader(own).unsafeBytePtrAt(0), tqcore::CUnsafeBufferReader(view.get()).unsafeBytePtrAt(0));
  EXPECT_EQ(24u, view.get().countInBytes());
  EXPECT_EQ("NIL loader", ErrorOf(tqacc::CHDAttributeGetterHelper<tqcore::CBuffer>::get("", tqacc::CHDLoaderRef())));
  EXPECT_EQ("No attribute [nothere]", ErrorOf(tqacc::CHDAttributeGetterHelper<tqcore::CBuffer>::get("nothere", ref)));
}

}  // namespace
