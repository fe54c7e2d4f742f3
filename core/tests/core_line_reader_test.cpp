#include "core_line_reader.h"

#include <string>

#include "core_buffer.h"
#include "core_text_heap.h"
#include "tq_test.h"

namespace {

tqcore::CBuffer Over(const std::string& s) { return tqcore::CBuffer::AssumeInside(s.data(), s.size(), s.size()); }

TEST(CLineReader, PpmHeader) {
  std::string ppm = "P6\n640 480\n255\n";
  for (int i = 0; i < 640 * 3; ++i) ppm.push_back(char(i * 7));
  const tqcore::CBuffer source = Over(ppm);
  tqcore::CLineReader reader(source, 4096);
  tqcore::CArray<tqcore::CHeapText, 3> lines;
  auto n = reader.readLines(lines);
  ASSERT_FALSE(n.isError());
  EXPECT_EQ(3u, n.get());
  EXPECT_STREQ("P6", lines.at(0).cstring());
  EXPECT_STREQ("640 480", lines.at(1).cstring());
  EXPECT_STREQ("255", lines.at(2).cstring());
  EXPECT_EQ(15u, reader.consumedBytes());
  // Each call starts again from the start of the source.
  EXPECT_EQ(3u, reader.readLines(lines).get());
  EXPECT_EQ(15u, reader.consumedBytes());
}

TEST(CLineReader, FewerLinesThanAskedAndLongSources) {
  const std::string text = "a\r\nbb\nccc";
  const tqcore::CBuffer source = Over(text);
  tqcore::CLineReader reader(source, 1024);
  tqcore::CArray<tqcore::CHeapText, 64> lines;
  EXPECT_EQ(2u, reader.readLines(lines).get());
  EXPECT_STREQ("a", lines.at(0).cstring());
  EXPECT_STREQ("bb", lines.at(1).cstring());
  EXPECT_EQ(5u, reader.consumedBytes());  // the CR is dropped and not counted

  std::string many;
  for (int i = 0; i < 2000; ++i) many += std::to_string(i) + "\n";
  const tqcore::CBuffer big = Over(many);
  tqcore::CLineReader bigReader(big, 65536);
  EXPECT_EQ(64u, bigReader.readLines(lines).get());
  EXPECT_STREQ("63", lines.at(63).cstring());

  tqcore::CBuffer nil;
  tqcore::CLineReader none(nil, 256);
  EXPECT_EQ(0u, none.readLines(lines).get());
}

TEST(CLineReader, OverAReaderIsNotImplemented) {
  const std::string text = "x\n";
  const tqcore::CBuffer source = Over(text);
  tqcore::CBufferReader sourceReader(source);
  tqcore::CLineReader reader(sourceReader, 256);
  tqcore::CArray<tqcore::CHeapText, 1> lines;
  EXPECT_REPORT_COND((void)reader.readLines(lines), "Not implemented yet", "1");
}

}  // namespace
