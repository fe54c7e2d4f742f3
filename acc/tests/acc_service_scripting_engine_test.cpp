// The scripting engine: the text form of scripts, stepping through items, and its own
// keywords "help" and "clear".
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "acc_image2d_support.h"
#include "acc_service_scripting_engine.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "tq_test.h"

namespace {

using tqacc::CCSScriptingEngine;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;
using Item = tqcore::CAbstractScript::Item;

// An engine with only its own two keywords (the built-in groups are tested apart).
class CBareEngine : public CCSScriptingEngine {
 public:
  CBareEngine() {
    removeAllKeywords();
    keywordRegisterHelp();
  }
};

// One item as "keyword@line(arg|arg|...)".
std::string Describe(const CCSScriptingEngine& engine) {
  std::string out;
  for (uint64_t i = 0; i < engine.count(); ++i) {
    const Item item = engine.itemAt(i);
    out += item.strKeyword + "@" + std::to_string(item.szPosition) + "(";
    for (size_t a = 0; a < item.vArguments.size(); ++a) out += (a ? "|" : "") + item.vArguments[a];
    out += ")";
    EXPECT_EQ(0u, item.uAction);
    EXPECT_EQ(0u, item.uKeywordHash);
  }
  return out;
}

struct SLoadCase {
  const char* name;
  std::string text;  // exactly the bytes handed to load (no terminating 0 unless written)
  uint64_t lines;
  const char* items;
};

TEST(ScriptingEngineLoad, StatementsLinesAndWords) {
  const SLoadCase cases[] = {
      {"final line break", "help\nclear\n", 2, "help@0()clear@1()"},
      {"blank and comment lines count", "\n\n# a comment\nhelp", 4, "help@3()"},
      {"leading blank skips, tab and CR trimmed", " help\n\thelp x\r\n", 2, "help@1(x)"},
      {"two blanks give an empty word", "k a  b", 1, "k@0(a||b)"},
      {"empty rest after the last blank is dropped", "k a ", 1, "k@0(a)"},
      {"empty word before a final blank kept", "k a  ", 1, "k@0(a|)"},
      {"comment after blanks is a statement word", "k #x", 1, "k@0(#x)"},
      {"empty text", std::string(1, '\0'), 1, ""},
      {"NUL ends the text", std::string("a 1\n\0b 2\n", 9), 1, "a@0(1)"},
      {"first byte NUL", std::string("\0help", 5), 1, ""},
      {"size ends an unterminated text", "ab\ncd", 2, "ab@0()cd@1()"},
  };
  for (const SLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CCSScriptingEngine engine;
    // A heap copy of exactly the case's bytes: a read past them is an over-read.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(c.lines, ValueOf(engine.load(bytes.data(), bytes.size())));
    EXPECT_EQ(c.items, Describe(engine));
  }
}

TEST(ScriptingEngineLoad, SizeCutsTheTextBeforeItsNul) {
  CCSScriptingEngine engine;
  const char text[] = "ab x\ncd y\nef";
  EXPECT_EQ(2u, ValueOf(engine.load(text, 7)));
  EXPECT_EQ("ab@0(x)cd@1()", Describe(engine));
}

TEST(ScriptingEngineLoad, ErrorsAndAppending) {
  CCSScriptingEngine engine;
  EXPECT_EQ("No data to process", ErrorOf(engine.load(nullptr, 3)));
  EXPECT_EQ("Data size is 0", ErrorOf(engine.load("help", 0)));
  EXPECT_EQ(0u, engine.count());
  const char text[] = "a\n\nb 1\n";
  ASSERT_EQ(3u, ValueOf(engine.load(text, sizeof(text))));
  engine.setCurrentIndex(1);
  ASSERT_EQ(3u, ValueOf(engine.load(text, sizeof(text))));
  EXPECT_EQ("a@0()b@2(1)a@0()b@2(1)", Describe(engine));
  EXPECT_EQ(1u, engine.currentIndex());
}

TEST(ScriptingEngineStep, ActionWordsDecideTheNextItem) {
  CCSScriptingEngine engine;
  std::vector<std::string> calls;
  int stays = 2;
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("stay", [&](Item& item) -> tqcore::CExpected<bool> {
    calls.push_back("stay");
    item.uAction = stays-- > 0 ? uint64_t(0) : uint64_t(tqcore::CAbstractScript::kGO_NEXT_ITEM);
    return true;
  })));
  int jumps = 1;
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("jump", [&](Item& item) -> tqcore::CExpected<bool> {
    calls.push_back("jump");
    item.uAction = jumps-- > 0 ? CCSScriptingEngine::Jump(0) : uint64_t(tqcore::CAbstractScript::kGO_NEXT_ITEM);
    return true;
  })));
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("fail", [&](Item& item) -> tqcore::CExpected<bool> {
    calls.push_back("fail");
    item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
    return tqcore::CError(__LINE__, "test", "fail", "boom", tqcore::CError::kERROR, 0);
  })));
  const char text[] = "stay\njump\nfail\n";
  ASSERT_EQ(3u, ValueOf(engine.load(text, sizeof(text))));
  std::vector<uint64_t> indexes;
  for (int i = 0; i < 6; ++i) indexes.push_back(ValueOf(engine.executeOneStep()));
  // stay twice, then next; jump back to 0; stay is done now; jump goes on.
  EXPECT_EQ((std::vector<uint64_t>{0, 0, 1, 0, 1, 2}), indexes);
  EXPECT_EQ("boom", ErrorOf(engine.executeOneStep()));
  EXPECT_EQ(2u, engine.currentIndex());
  EXPECT_EQ(0u, engine.itemAt(2).uAction);
  EXPECT_EQ((std::vector<std::string>{"stay", "stay", "stay", "jump", "stay", "jump", "fail"}), calls);
  engine.setCurrentIndex(3);
  EXPECT_EQ(0u, ValueOf(engine.executeOneStep()));
  engine.setCurrentIndex(4);
  EXPECT_EQ("Invalid index", ErrorOf(engine.executeOneStep()));
  engine.reset();
  EXPECT_EQ("No script", ErrorOf(engine.executeOneStep()));
}

// The output of running one script text through a fresh engine.
std::string RunScript(CCSScriptingEngine& engine, const std::string& text) {
  tqacctest::CConsoleCapture console;
  engine.reset();
  EXPECT_GT(ValueOf(engine.load(text.c_str(), text.size() + 1)), 0u);
  while (!engine.isTerminated()) {
    tqcore::CExpected<uint64_t> step = engine.executeOneStep();
    if (step.isError()) {
      ADD_FAILURE() << step.error().messageOnly();
      break;
    }
  }
  return console.outText;
}

TEST(ScriptingEngineHelp, ListsTheKeywordsSortedAndAligned) {
  CBareEngine engine;
  EXPECT_EQ("Available keywords: \nclear | No help.\nhelp  | No help.\n\n", RunScript(engine, "help"));
  const auto nothing = [](Item& item) -> tqcore::CExpected<bool> {
    item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
    return true;
  };
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("tools.b", nothing)));
  ASSERT_TRUE(ValueOf(engine.setKeywordHelp("tools.b", "@input#0:image=<key>, Does b.")));
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("Z", nothing)));
  // Help without a handler is not listed; a line is cut at 255 characters.
  ASSERT_TRUE(ValueOf(engine.setKeywordHelp("unlisted", "x")));
  const std::string longHelp(300, 'h');
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("long", nothing)));
  ASSERT_TRUE(ValueOf(engine.setKeywordHelp("long", longHelp)));
  const std::string expected = "Available keywords: \n"
                               "Z       | No help.\n"
                               "clear   | No help.\n"
                               "help    | No help.\n" +
                               ("long    | " + longHelp).substr(0, 255) +
                               "tools.b | @input#0:image=<key>, Does b.\n"
                               "\n";
  EXPECT_EQ(expected, RunScript(engine, "help"));
}

std::string Slot(const std::string& name, const std::string& rest) {
  return std::string(name.size() < 30 ? 30 - name.size() : 0, ' ') + name + " " + rest + "\n";
}

TEST(ScriptingEngineHelp, DescribesOneKeywordsSlots) {
  CBareEngine engine;
  const auto nothing = [](Item& item) -> tqcore::CExpected<bool> {
    item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
    return true;
  };
  ASSERT_TRUE(ValueOf(engine.setKeywordHandler("tools.hd.load", nothing)));
  ASSERT_TRUE(ValueOf(
      engine.setKeywordHelp("tools.hd.load", "file:string=<path> @output#0:hdloader=<key>, Loads a file.")));
  EXPECT_EQ("INPUTs:\n" + Slot("file", "string Local input") + "OUTPUTs:\n" +
                Slot("@output#0", "hdloader Output channel") + "STEPs:\n\n",
            RunScript(engine, "help tools.hd.load extra"));
  tqcore::CKeywordDescriptor descriptor;
  descriptor.defineInput("@global#1", "uint64", "Global I/O", "", "", "");
  descriptor.defineStep("multi_roi", "Several regions");
  ASSERT_TRUE(ValueOf(engine.setKeywordDescriptor("tools.hd.load", descriptor)));
  EXPECT_EQ("INPUTs:\n" + Slot("@global#1", "uint64 Global I/O") + "OUTPUTs:\nSTEPs:\n" +
                Slot("multi_roi", "Several regions") + "\n",
            RunScript(engine, "help tools.hd.load"));
  EXPECT_EQ("INPUTs:\nOUTPUTs:\nSTEPs:\n\n", RunScript(engine, "help no.such.keyword"));
}

// Everything a terminal writes into a temporary file.
std::string TerminalBytes(const std::function<void(tqcore::CCSTerminal&)>& work) {
  tqcore::CCSTerminal& terminal = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTerminal>();
  FILE* file = std::tmpfile();
  EXPECT_NE(nullptr, file);
  if (nullptr == file) return std::string();
  terminal.attach(file);
  std::fflush(file);
  const long start = std::ftell(file);
  work(terminal);
  std::fflush(file);
  const long end = std::ftell(file);
  std::string bytes(static_cast<size_t>(end - start), '\0');
  std::fseek(file, start, SEEK_SET);
  EXPECT_EQ(bytes.size(), std::fread(bytes.data(), 1, bytes.size(), file));
  terminal.attach(stdout);
  std::fclose(file);
  return bytes;
}

TEST(ScriptingEngineClear, ClearsTheTerminalAndGoesHome) {
  CCSScriptingEngine engine;
  const char text[] = "clear a b\nclear\n";
  ASSERT_EQ(2u, ValueOf(engine.load(text, sizeof(text))));
  const std::string byEngine = TerminalBytes([&](tqcore::CCSTerminal&) {
    EXPECT_EQ(1u, ValueOf(engine.executeOneStep()));
    EXPECT_EQ(0u, ValueOf(engine.executeOneStep()));
  });
  const std::string direct = TerminalBytes([](tqcore::CCSTerminal& terminal) {
    for (int i = 0; i < 2; ++i) {
      terminal.clear();
      terminal.go(tqcore::CCSTerminal::kWHERE_HOME, 1, 1);
    }
  });
  EXPECT_FALSE(direct.empty());
  EXPECT_EQ(direct, byEngine);
  EXPECT_TRUE(engine.isTerminated());
}

}  // namespace
