#include <cstdio>
#include <string>

#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "tq_test.h"

namespace {

using tqcore::CCSTerminal;
using tqcore::CTerminalView;

const std::string E = "\x1b";

// A terminal writing into a file of the test folder; since() gives what it wrote after the
// previous call.
class CTerminalFile {
 public:
  explicit CTerminalFile(const char* name)
      : path(tqtest::TempDir() + "/" + name), file(std::fopen(path.c_str(), "w+b")) {}
  ~CTerminalFile() { std::fclose(file); }
  std::string since() {
    std::fflush(file);
    const std::string all = tqtest::ReadFile(path);
    const std::string text = all.substr(mark);
    mark = all.size();
    return text;
  }
  std::string path;
  FILE* file;
  size_t mark = 0;
};

TEST(CoreServiceTerminal, AttachWritesResetClearAndWhite) {
  CTerminalFile out("attach.out");
  CCSTerminal terminal;
  EXPECT_NO_REPORT(terminal.attach(out.file));  // not a terminal: a fixed size, no report
  EXPECT_EQ(E + "[0m" + E + "[44m" + E + "[2J" + E + "[1;1H" + E + "[37m", out.since());
  EXPECT_GT(terminal.width(), 0);
  EXPECT_GT(terminal.height(), 0);
}

TEST(CoreServiceTerminal, ColoursRememberedPerPlaneCheckedWithOd) {
  CTerminalFile out("colours.out");
  CCSTerminal terminal;
  terminal.attach(out.file);
  out.since();
  terminal.setFgColor(CCSTerminal::kCOLOR_RED);
  terminal.setFgColor(CCSTerminal::kCOLOR_KEEP);
  terminal.setFgColor(CCSTerminal::kCOLOR_DEFAULT);
  terminal.setFgColor(CCSTerminal::kCOLOR_KEEP);
  terminal.flush();
  const std::string colours = out.since();
  EXPECT_EQ(E + "[31m" + E + "[31m" + E + "[39m" + E + "[31m", colours);
  const std::string only = tqtest::TempDir() + "/colours.only";
  tqtest::WriteFile(only, colours);
  const tqtest::SProcessResult od = tqtest::RunProcess({"/usr/bin/od", "-c", only});
  ASSERT_EQ(0, od.exitCode);
  EXPECT_EQ(
      "0000000 033   [   3   1   m 033   [   3   1   m 033   [   3   9   m 033\n"
      "0000020   [   3   1   m\n"
      "0000024\n",
      od.out);
}

TEST(CoreServiceTerminal, DefaultLeavesTheRememberedColour) {
  CTerminalFile out("keep.out");
  CCSTerminal terminal;
  terminal.attach(out.file);  // remembers blue for the background
  out.since();
  terminal.setBgColor(CCSTerminal::kCOLOR_DEFAULT);
  terminal.setBgColor(CCSTerminal::kCOLOR_KEEP);
  EXPECT_EQ(E + "[49m" + E + "[44m", out.since());
}

TEST(CoreServiceTerminal, CursorMovesAndClearing) {
  CTerminalFile out("cursor.out");
  CCSTerminal t;
  t.attach(out.file);
  out.since();
  t.go(CCSTerminal::kWHERE_AT, 10, 5);
  EXPECT_EQ(E + "[5;10H", out.since());
  t.go(CCSTerminal::kWHERE_AT, 1000, 5);
  t.go(CCSTerminal::kWHERE_UP, 0, -1);
  EXPECT_EQ("", out.since());
  const struct {
    CCSTerminal::Where where;
    const char* text;
  } moves[] = {{CCSTerminal::kWHERE_HOME, "[H"}, {CCSTerminal::kWHERE_UP, "[3A"}, {CCSTerminal::kWHERE_DOWN, "[3B"},
               {CCSTerminal::kWHERE_LEFT, "[7D"}, {CCSTerminal::kWHERE_RIGHT, "[7C"}};
  for (const auto& m : moves) {
    t.go(m.where, 7, 3);
    EXPECT_EQ(E + m.text, out.since());
  }
  t.clear();
  t.clearLine();
  t.cursorSave();
  t.cursorLoad();
  EXPECT_EQ(E + "[1J" + E + "[2K" + E + "[s" + E + "[u", out.since());
  t.fill(CCSTerminal::Box{1, 1, 2, 2});
  EXPECT_EQ(E + "[1;1H " + E + "[2;1H " + E + "[1;2H " + E + "[2;2H ", out.since());
  t.fill(CCSTerminal::Box{3, 1, 2, 2});
  EXPECT_EQ("", out.since());
  t.printLn("a");
  t.printRange("abcdef", 3);
  t.printRangeLn("xy", 1);
  EXPECT_EQ("a\r\nabcx\r\n", out.since());
}

TEST(CoreServiceTerminal, StyleSequences) {
  CTerminalFile out("style.out");
  CCSTerminal t;
  t.attach(out.file);
  out.since();
  t.applyStyle(CCSTerminal::Style{CCSTerminal::kCOLOR_RED, CCSTerminal::kCOLOR_BLACK, 1});
  EXPECT_EQ(E + "[;31;40;1;23;24;27;29m", out.since());
  t.applyStyle(CCSTerminal::Style{CCSTerminal::kCOLOR_KEEP, CCSTerminal::kCOLOR_DEFAULT, 0});
  EXPECT_EQ(E + "[;31;49m", out.since());
  t.applyStyle(CCSTerminal::Style{CCSTerminal::kCOLOR_GREEN, CCSTerminal::kCOLOR_BLUE, 32});
  EXPECT_EQ(E + "[;32;44;22;3;24;27;29m", out.since());
  t.applyStyle(CCSTerminal::Style{CCSTerminal::kCOLOR_GREEN, CCSTerminal::kCOLOR_BLUE, 4 | 8 | 16});
  EXPECT_EQ(E + "[;32;44;22;23;4;7;9m", out.since());
}

TEST(CoreServiceTerminal, ViewWrapsToItsFirstRow) {
  CCSTerminal& terminal = tqcore::CCoreServiceManager::GetInstance().service<CCSTerminal>();
  CTerminalFile out("view.out");
  terminal.attach(out.file);
  out.since();
  CTerminalView view(CCSTerminal::Box{2, 5, 3, 7}, CCSTerminal::Style{CCSTerminal::kCOLOR_WHITE,
                                                                      CCSTerminal::kCOLOR_BLACK, 0});
  const std::string style = E + "[;37;40m";
  for (int row : {5, 6, 7, 5}) {
    view.print("p");
    const std::string r = std::to_string(row);
    EXPECT_EQ(style + E + "[" + r + ";2H " + E + "[" + r + ";3H " + E + "[" + r + ";2Hp", out.since()) << row;
  }
  EXPECT_EQ(1, view.currentLine());
  view.clearNextNLines(0);
  EXPECT_EQ(style + E + "[6;2H", out.since());
  view.go(1, 2);
  EXPECT_EQ(E + "[7;3H", out.since());
  EXPECT_EQ(2, view.currentLine());
  view.printAt("q", 0, 0);
  EXPECT_EQ(style + E + "[5;2Hq", out.since());
  view.clear();
  EXPECT_EQ(E + "[;32;40m" + E + "[5;2H", out.since().substr(0, 15));
  EXPECT_EQ(0, view.currentLine());
  terminal.attach(stdout);
}

}  // namespace
