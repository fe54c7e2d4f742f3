#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core_console.h"
#include "core_text.h"
#include "core_text_heap.h"
#include "tq_test.h"

namespace {

using tqcore::CStreamConsole;

// What one sink call received: the text (when not null) and the length.
struct SCall {
  bool isNull = false;
  std::string text;
  uint64_t length = 0;
  bool operator==(const SCall& o) const { return isNull == o.isNull && text == o.text && length == o.length; }
};

struct CRecorder {
  std::vector<SCall> calls;
  CStreamConsole::Sink sink() {
    return [this](const char* p, uint64_t n) { calls.push_back({p == nullptr, p ? std::string(p, n) : "", n}); };
  }
};

TEST(CStreamConsole, HandsEachTextToTheSink) {
  tqcore::CHeapText heap("hello");
  const tqcore::CText empty;
  struct SCase {
    const char* name;
    std::function<void(CStreamConsole&)> stream;
    SCall expected;
  };
  const std::vector<SCase> cases = {
      {"char", [](CStreamConsole& c) { c << 'x'; }, {false, "x", 1}},
      {"c string", [](CStreamConsole& c) { c << "abc"; }, {false, "abc", 3}},
      {"empty c string", [](CStreamConsole& c) { c << ""; }, {false, "", 0}},
      {"null c string", [](CStreamConsole& c) { c << static_cast<const char*>(nullptr); }, {true, "", 0}},
      {"view", [](CStreamConsole& c) { c << tqcore::CConstText("view"); }, {false, "view", 4}},
      {"heap text", [&](CStreamConsole& c) { c << heap; }, {false, "hello", 5}},
      {"placeholder text", [&](CStreamConsole& c) { c << empty; }, {true, "", 0}},
  };
  for (const SCase& tc : cases) {
    CRecorder rec;
    CStreamConsole console(rec.sink());
    tc.stream(console);
    ASSERT_EQ(1u, rec.calls.size()) << tc.name;
    EXPECT_EQ(tc.expected, rec.calls[0]) << tc.name;
  }
}

TEST(CStreamConsole, ChainsAndKeepsItsSinkAcrossCopiesAndMoves) {
  CRecorder rec;
  CStreamConsole console(rec.sink());
  CStreamConsole& same = console << "a" << 'b' << "cd";
  EXPECT_EQ(&console, &same);
  CStreamConsole copy(console);
  copy << "e";
  CStreamConsole moved(std::move(copy));
  moved << "f";
  CStreamConsole assigned([](const char*, uint64_t) {});
  assigned = moved;
  assigned << "g";
  std::string all;
  for (const SCall& c : rec.calls) all += c.text;
  EXPECT_EQ("abcdefg", all);
  EXPECT_EQ(6u, rec.calls.size());
}

TEST(CStreamConsole, EmptySinkAcceptsEverything) {
  CStreamConsole console{CStreamConsole::Sink()};
  tqcore::CHeapText heap("x");
  EXPECT_NO_REPORT(console << "abc" << 'c' << static_cast<const char*>(nullptr) << heap << tqcore::CText());
}

TEST(CStreamConsole, EmptyViewIsTheViewsBugReport) {
  CRecorder rec;
  CStreamConsole console(rec.sink());
  EXPECT_REPORT(console << tqcore::CConstText(), "Return of NULL string pointer is forbidden");
  EXPECT_TRUE(rec.calls.empty());
}

class CRecordingConsole : public tqcore::CConsole {
 public:
  void out(const char* text) override { outTexts.emplace_back(text); }
  void err(const char* text) override { errTexts.emplace_back(text); }
  void flushOut() override {}
  void flushErr() override {}
  std::vector<std::string> outTexts;
  std::vector<std::string> errTexts;
};

TEST(CStreamConsole, OutputAndErrorConsolesReachTheProcessConsole) {
  CRecordingConsole recording;
  tqcore::CConsole::RegisterConsole(&recording);
  const std::string longText(1000, 'L');
  tqcore::cout << "out" << '1' << longText.c_str();
  tqcore::cerr << tqcore::CConstText("err") << '2';
  tqcore::CConsole::ResetConsole();
  // A single character arrives as its own terminated one-character text; long texts pass whole.
  EXPECT_EQ((std::vector<std::string>{"out", "1", longText}), recording.outTexts);
  EXPECT_EQ((std::vector<std::string>{"err", "2"}), recording.errTexts);
}

TEST(CStreamConsole, ErrorConsoleWritesToStandardError) {
  testing::internal::CaptureStderr();
  tqcore::cerr << "to stderr " << 'x' << "\n";
  EXPECT_EQ("to stderr x\n", testing::internal::GetCapturedStderr());
}

tqtest::SProcessResult RunProbe(const std::string& mode, const std::string& path) {
  return tqtest::RunProcess({tqtest::BinPath("tq_core_text_heap_probe"), mode, path});
}

TEST(CStreamConsole, LogConsoleEmptiesItsFileThenAppendsWithoutSeparators) {
  const std::string path = tqtest::TempDir() + "/app.log";
  tqtest::WriteFile(path, "OLD CONTENT THAT MUST GO\n");
  const tqtest::SProcessResult r = RunProbe("sequence", path);
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("first second|third", tqtest::ReadFile(path));
}

TEST(CStreamConsole, LogConsoleWithoutAFileLosesTextsQuietly) {
  const tqtest::SProcessResult r = RunProbe("sequence", tqtest::TempDir() + "/missing/dir/app.log");
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("", r.out);
}

TEST(CStreamConsole, LogConsoleKeepsTextsFromManyThreadsWhole) {
  const std::string path = tqtest::TempDir() + "/threads.log";
  const tqtest::SProcessResult r = RunProbe("threads", path);
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::istringstream in(tqtest::ReadFile(path));
  std::map<int, int> nextIndex;  // per thread, lines arrive in the order that thread wrote them
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(299u, line.size()) << "line " << count;
    ASSERT_EQ('T', line[0]);
    const int thread = std::stoi(line.substr(1));
    const size_t colon = line.find(':');
    const int index = std::stoi(line.substr(colon + 1));
    const size_t end = line.find(':', colon + 1);
    ASSERT_EQ(std::string(299 - end - 1, char('a' + thread)), line.substr(end + 1)) << "line " << count;
    EXPECT_EQ(nextIndex[thread], index);
    nextIndex[thread] = index + 1;
    ++count;
  }
  EXPECT_EQ(8 * 250, count);
  EXPECT_EQ(8u, nextIndex.size());
}

}  // namespace
