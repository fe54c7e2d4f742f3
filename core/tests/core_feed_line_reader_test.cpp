#include "core_feed_line_reader.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "core_typed_ring_buffer.h"
#include "tq_test.h"

using tqcore::CFeedLineReader;

namespace {

std::vector<std::string> TakeAll(CFeedLineReader& r) {
  std::vector<std::string> out;
  while (r.hasMoreLines()) {
    CFeedLineReader::TextLine* line = r.nextLine();
    EXPECT_EQ(std::string(line->text).size() + 1, line->length);
    out.emplace_back(line->text);
  }
  return out;
}

TEST(CTypedRingBuffer, CapacityAndClear) {
  static tqcore::CTypedRingBuffer<char, 8192> ring;
  int pushes = 0;
  while (!ring.isFull()) {
    ring.push(char(pushes));
    ++pushes;
  }
  EXPECT_EQ(8191, pushes);
  EXPECT_EQ(8192u, ring.size());
  EXPECT_EQ(char(0), ring.pop());
  EXPECT_EQ(char(1), ring.pop());
  ring.clear();
  EXPECT_TRUE(ring.isEmpty());
  EXPECT_EQ(8192u, ring.size());
  tqcore::CTypedRingBuffer<uint64_t, 3> small;
  small.push(7);
  small.push(8);
  EXPECT_TRUE(small.isFull());
  auto copy = small;
  EXPECT_EQ(7u, copy.pop());
  EXPECT_EQ(8u, copy.pop());
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_TRUE(small.isFull());
}

TEST(CFeedLineReader, LineEndings) {
  std::vector<char> mem(4096);
  CFeedLineReader r(mem.data(), mem.size());
  const std::string lf("a\r\nb\nc");
  EXPECT_EQ(lf.size(), r.feed(lf.data(), lf.size()));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), TakeAll(r));
  EXPECT_FALSE(r.hasMoreLines());
  EXPECT_EQ(5u, r.usedBytes());  // a, NUL, b, NUL and the c of the unfinished line

  r.reset();
  r.feed("x\ry\n", 4);
  EXPECT_EQ(std::vector<std::string>{"xy"}, TakeAll(r));

  r.clearAndReset();
  r.setLineEnding(CFeedLineReader::kLINE_ENDING_CR);
  EXPECT_EQ(CFeedLineReader::kLINE_ENDING_CR, r.getLineEnding());
  r.feed("a\r\nb\r", 5);
  testing::internal::CaptureStderr();
  auto got = TakeAll(r);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), got);
  EXPECT_EQ("* (CR) Discarding LF\n", err);
}

TEST(CFeedLineReader, FeedTakesWhatTheRingHolds) {
  std::vector<char> mem(65536);
  CFeedLineReader r(mem.data(), mem.size());
  std::string data(10000, 'q');
  for (size_t i = 99; i < data.size(); i += 100) data[i] = '\n';
  EXPECT_EQ(8191u, r.feed(data.data(), data.size()));
  EXPECT_TRUE(r.hasMoreLines());
  EXPECT_EQ(1809u, r.feed(data.data() + 8191, data.size() - 8191));
  auto lines = TakeAll(r);
  ASSERT_EQ(100u, lines.size());
  for (const auto& l : lines) EXPECT_EQ(std::string(99, 'q'), l);
  EXPECT_EQ(0u, r.feed(data.data(), 0));
}

// A full line memory drops what no longer fits, never writes outside the block and keeps
// the lines stored before readable.
TEST(CFeedLineReader, FullMemoryDropsTheRest) {
  std::vector<char> mem(256 + 64, '\x55');
  char* block = mem.data() + 32;
  CFeedLineReader r(block, 256);
  std::string data;
  for (int i = 0; i < 40; ++i) data += "line" + std::to_string(i) + "\n";
  testing::internal::CaptureStderr();
  size_t fed = 0;
  std::vector<std::string> lines;
  while (fed < data.size()) {
    fed += r.feed(data.data() + fed, data.size() - fed);
    auto more = TakeAll(r);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("No more space available for lines !\n", err);
  ASSERT_GT(lines.size(), 3u);
  ASSERT_LT(lines.size(), 40u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ("line" + std::to_string(i), lines[i]);
  for (int i = 0; i < 32; ++i) EXPECT_EQ('\x55', mem[size_t(i)]);
  for (size_t i = 32 + 256; i < mem.size(); ++i) EXPECT_EQ('\x55', mem[i]);
  // One long line that does not fit is kept truncated, terminated inside the block.
  r.clearAndReset();
  const std::string longLine(1000, 'L');
  r.feed(longLine.data(), longLine.size());
  r.feed("\n", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(r.hasMoreLines());
  const std::string text = r.nextLine()->text;
  testing::internal::GetCapturedStderr();
  EXPECT_GT(text.size(), 100u);
  EXPECT_EQ(std::string(text.size(), 'L'), text);
  for (size_t i = 32 + 256; i < mem.size(); ++i) EXPECT_EQ('\x55', mem[i]);
}

TEST(CFeedLineReader, MisuseReports) {
  CFeedLineReader r;
  char mem[64];
  EXPECT_REPORT_COND(r.setLineBuffer(nullptr, 64), "Input parameters is NULL", "nullptr == pMem");
  EXPECT_REPORT_COND(r.setLineBuffer(mem, 0), "Memory size is 0", "0 == uMemSize");
  // Without line memory nothing is stored and nothing crashes.
  r.feed("a\n", 2);
  EXPECT_FALSE(r.hasMoreLines());
  EXPECT_EQ(nullptr, r.nextLine());
}

}  // namespace
