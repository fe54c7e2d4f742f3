// The scripted writer's language: lines, tokens, parameters, keyword table and help, and the
// file statements, against the recording writer.
#include <string>
#include <vector>

#include "acc_hd_script_fixture.h"
#include "core_properties.h"
#include "core_property_io.h"

using namespace tqtest_hd;

namespace {

std::vector<std::string> Tokens(const tqcore::CAbstractScript::Item& item) {
  std::vector<std::string> out{item.strKeyword};
  out.insert(out.end(), item.vArguments.begin(), item.vArguments.end());
  return out;
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST_F(HDScript, LinesBecomeTokens) {
  struct Row {
    std::string line;
    std::vector<std::string> tokens;  // empty: no statement
  };
  const std::vector<Row> rows = {
      {"   add_group    a     b", {"add_group", "a", "b"}},
      {"k \"a b  c\" d", {"k", "a b  c", "d"}},
      {"k \"\" d", {"k", "", "d"}},
      {"k #EMPTY d", {"k", "", "d"}},
      {"k #EMPTY# d", {"k", "#EMPTY#", "d"}},
      {"k \"#EMPTY#\" d", {"k", "", "d"}},
      {"\"my key\" a", {"my key", "a"}},
      {"\"\" a b", {}},
      {"k \"open rest \r", {"k", "open rest \r"}},
      {"k a\r", {"k", "a"}},
      {"k x\"q\"y", {"k", "x", "q", "y"}},
      {"\t# comment ${nothere}", {}},
      {"   ", {}},
      {"k a\tb", {"k", "a", "b"}},
  };
  for (const Row& row : rows) {
    script().reset();
    ASSERT_EQ("", load(row.line)) << row.line;
    if (row.tokens.empty()) {
      EXPECT_EQ(0u, script().count()) << row.line;
      continue;
    }
    ASSERT_EQ(1u, script().count()) << row.line;
    EXPECT_EQ(row.tokens, Tokens(script().itemAt(0))) << row.line;
  }
}

TEST_F(HDScript, ItemsCarryHashIndexAndFlags) {
  ASSERT_EQ("", load("create_file a.rec\n\n# c\nadd_group g\nwrite_file\n"));
  ASSERT_EQ(3u, script().count());
  for (uint64_t i = 0; i < 3; ++i) {
    const auto item = script().itemAt(i);
    EXPECT_EQ(i, item.szPosition);
    EXPECT_EQ(Fnv1a(item.strKeyword), item.uKeywordHash) << item.strKeyword;
    EXPECT_EQ(0u, item.uAction);
  }
  // A second load numbers on from the items already there.
  ASSERT_EQ("", load("add_group h\n"));
  EXPECT_EQ(3u, script().itemAt(3).szPosition);
}

TEST_F(HDScript, TextEndsAtZeroByteOrSize) {
  const std::string text = std::string("add_group a\nadd_group b\n") + '\0' + "add_group c\n";
  ASSERT_EQ("", load(text));
  EXPECT_EQ(2u, script().count());
  // A buffer whose bytes stop inside a line without a terminator: nothing past them is read.
  script().reset();
  ASSERT_EQ("", load("add_group a\nadd_group bc"));
  ASSERT_EQ(2u, script().count());
  EXPECT_EQ("bc", script().itemAt(1).vArguments.at(0));
  script().reset();
  EXPECT_EQ("", load(""));
  EXPECT_EQ(0u, script().count());
}

TEST_F(HDScript, UnreplacedParametersFailTheLoad) {
  tqacctest::CConsoleCapture console;
  EXPECT_EQ("Not all script parameters have been replaced", load("add_group a\nadd_group ${x}\nadd_group b\n"));
  EXPECT_EQ("Parameter on script not replaced: ${x}\nParameter on script not replaced: x\n", console.errText);
  EXPECT_EQ(1u, script().count());
  // An iteration placeholder passes the load.
  script().reset();
  EXPECT_EQ("", load("add_attribute ${a_#ITERATOR#} VALUES int8 0 1\n"));
}

TEST_F(HDScript, ParametersAreReplacedInKeyOrder) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string line;
    std::string error;
    std::string firstArgument;
  };
  const std::vector<Row> rows = {
      {{{"${a}", "${b}"}, {"${b}", "x"}}, "add_group ${a}", "", "x"},
      {{{"${b}", "${a}"}, {"${a}", "x"}}, "add_group ${b}", "Not all script parameters have been replaced", ""},
      {{{"${outFilePath}", "o.rec"}}, "create_file \"${outFilePath}\"", "", "o.rec"},
  };
  for (const Row& row : rows) {
    tqcore::CProperties p;
    for (const auto& [k, v] : row.parameters) (void)tqcore::PSet<std::string>(p, k, v);
    script().reset();
    script().setParameters(p);
    tqacctest::CConsoleCapture console;
    EXPECT_EQ(row.error, load(row.line)) << row.line;
    if (row.error.empty()) {
      EXPECT_EQ(row.firstArgument, script().itemAt(0).vArguments.at(0));
    }
  }
}

TEST_F(HDScript, ParametersThatAreNotTextAreLeftOut) {
  tqcore::CProperties p;
  (void)tqcore::PSet<int32_t>(p, "${n}", 3);
  (void)tqcore::PSet<std::string>(p, "${s}", "v");
  CLogCapture capture;
  script().setParameters(p);
  const auto& lines = capture.stop();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("Parameter ${n} error: ")) << lines[0];
  EXPECT_EQ("", load("add_group ${s}"));
  // A second call drops the earlier parameters.
  script().setParameters(tqcore::CProperties());
  tqacctest::CConsoleCapture console;
  EXPECT_EQ("Not all script parameters have been replaced", load("add_group ${s}"));
}

TEST_F(HDScript, HelpTextsAndTheirPrint) {
  const std::vector<std::pair<std::string, size_t>> lengths = {
      {"create_file", 82},  {"open_file", 89},         {"write_file", 21},      {"add_group", 91},
      {"add_group_iterator", 236}, {"end_group_iterator", 136}, {"add_dataset", 983}, {"add_attribute", 1122},
      {"clone_file", 92},   {"clone_item", 270},       {"clone_item_full", 292}, {"clone_attribute", 463},
      {"discard_item", 93}, {"discard_item_full", 104}};
  for (const auto& [keyword, length] : lengths) EXPECT_EQ(length, script().helpForKeyword(keyword).size()) << keyword;
  int keywords = 0;
  script().enumerate([&keywords](const std::string&) { ++keywords; });
  EXPECT_EQ(15, keywords);

  tqacctest::CConsoleCapture console;
  ASSERT_EQ("", load("help write_file\nhelp nokeyword\n"));
  int steps = 0;
  EXPECT_EQ("", run(&steps));
  EXPECT_EQ(2, steps);
  EXPECT_EQ("          write_file Save file\n" + std::string(21, ' ') + ">write_file\n\n" +
                "           nokeyword \n\n",
            console.outText);
}

TEST_F(HDScript, SetupCommandsTwiceChangesNothing) {
  CLogCapture capture;
  script().setupCommands();
  EXPECT_EQ(15u, capture.stop().size());
  ASSERT_EQ("", load("create_file a.rec\nwrite_file\n"));
  EXPECT_EQ("", run());
  EXPECT_EQ(1u, m_factory.record.files.count("a.rec"));
}

TEST_F(HDScript, FileStatements) {
  struct Row {
    std::string text;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"write_file", "HD Writer not is initialized"},
      {"create_file", "Required file name"},
      {"create_file out.tif", "Check your IOFILTERs installations"},
      {"add_group g", "HD Writer not is initialized"},
      {"create_file a.rec\nnokeyword x", "Not found"},
      {"create_file a.rec\nwrite_file", ""},
  };
  for (const Row& row : rows) {
    script().reset();
    script().clear();
    EXPECT_EQ(row.error, loadAndRun(row.text)) << row.text;
  }
  EXPECT_TRUE(m_factory.lastCreateFile);
  script().reset();
  EXPECT_EQ("", loadAndRun("open_file b.rec\nwrite_file\n"));
  EXPECT_FALSE(m_factory.lastCreateFile);
}

TEST_F(HDScript, TwoFilesInOneScriptAndADroppedOne) {
  // create_file without a name leaves the open file as it was.
  EXPECT_EQ("Required file name", loadAndRun("create_file kept.rec\nadd_group g0\ncreate_file\n"));
  EXPECT_NE(nullptr, pushedAt("g0"));
  script().reset();
  script().clear();
  m_factory.record.files.clear();
  EXPECT_EQ("", loadAndRun("create_file first.rec\nadd_group lost\ncreate_file a.rec\nadd_group g1\nwrite_file\n"
                           "create_file b.rec\nadd_group g2\nwrite_file\n"));
  ASSERT_EQ(2u, m_factory.record.files.size());
  EXPECT_EQ("g1", m_factory.record.files["a.rec"].at(0).path());
  EXPECT_EQ("g2", m_factory.record.files["b.rec"].at(0).path());
  EXPECT_EQ(0u, m_factory.record.files.count("first.rec"));
  // After a written file no iteration is open.
  script().reset();
  EXPECT_EQ("Unexpected closing iterator, there aren't opened iterator",
            loadAndRun("create_file c.rec\nadd_group_iterator B 2 0\nwrite_file\ncreate_file d.rec\nend_group_iterator\n"));
}

TEST_F(HDScript, AFailedWriteRepeatsItsError) {
  m_factory.record.failWrites = true;
  ASSERT_EQ("", load("create_file a.rec\nadd_group g\nwrite_file\nadd_group after\n"));
  EXPECT_EQ("Writer HD error: show log for more informations", run());
  // The next steps repeat the error; the writer is not asked to write an empty list.
  for (int i = 0; i < 3; ++i) EXPECT_EQ("Writer HD error: show log for more informations", run());
  EXPECT_EQ(1, m_factory.record.writes);
  EXPECT_EQ(nullptr, pushedAt("after"));
}

TEST_F(HDScript, BackslashesInFilePathsBecomeSlashes) {
  ASSERT_EQ("", loadAndRun("create_file dir\\sub\\a.rec\nwrite_file\n"));
  EXPECT_EQ(1u, m_factory.record.files.count("dir/sub/a.rec"));
}

}  // namespace
