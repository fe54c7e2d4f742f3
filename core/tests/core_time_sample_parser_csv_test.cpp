#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include <cstring>
#include "core_time_sample_parser_csv.h"
#include "tq_test.h"

namespace {

using tqcore::CBuffer;
using tqcore::CExpected;
using tqcore::CTimeSampleParserCSV;
using Sample = CTimeSampleParserCSV::STimeSample;

std::vector<Sample> Samples(const CBuffer& buffer, uint64_t from = 0) {
  std::vector<Sample> samples;
  tqcore::CUnsafeBufferReader reader(buffer);
  for (uint64_t at = from; at + sizeof(Sample) <= buffer.countInBytes(); at += sizeof(Sample)) {
    Sample s;
    std::memcpy(&s, reader.unsafeBytePtrAt(at), sizeof(s));
    samples.push_back(s);
  }
  return samples;
}

std::string File(const std::string& name, const std::string& content) {
  const std::string path = tqtest::TempDir() + "/" + name;
  tqtest::WriteFile(path, content);
  return path;
}

template <typename T>
std::string ErrorOf(CExpected<T> result) {
  EXPECT_TRUE(result.isError());
  return result.isError() ? result.error().messageOnly() : "";
}

TEST(CoreTimeSampleParserCSV, LoadSortsByTime) {
  CTimeSampleParserCSV parser;
  CExpected<CBuffer> loaded = parser.load(File("s.csv", "3,30.5\n1,10.25\n2,20\n"), ",", 0, nullptr);
  ASSERT_FALSE(loaded.isError());
  ASSERT_EQ(48u, loaded.get().countInBytes());
  const std::vector<Sample> s = Samples(loaded.get());
  ASSERT_EQ(3u, s.size());
  EXPECT_EQ(1u, s[0].t);
  EXPECT_EQ(10.25, s[0].v);
  EXPECT_EQ(2u, s[1].t);
  EXPECT_EQ(20.0, s[1].v);
  EXPECT_EQ(3u, s[2].t);
  EXPECT_EQ(30.5, s[2].v);
  CExpected<CBuffer> headed = parser.load(File("h.csv", "t,v\n3,30.5\n1,10.25\n2,20\n"), ",", 1, nullptr);
  EXPECT_EQ(48u, headed.get().countInBytes());
}

TEST(CoreTimeSampleParserCSV, CellRules) {
  CTimeSampleParserCSV parser;
  CExpected<CBuffer> loaded = parser.load(File("c.csv", "7\n\n12abc, 7\n5,\n"), ",", 0, nullptr);
  ASSERT_FALSE(loaded.isError());
  const std::vector<Sample> s = Samples(loaded.get());
  ASSERT_EQ(4u, s.size());
  EXPECT_EQ(0u, s[0].t);  // the empty line
  EXPECT_EQ(0.0, s[0].v);
  EXPECT_EQ(5u, s[1].t);
  EXPECT_EQ(0.0, s[1].v);
  EXPECT_EQ(7u, s[2].t);
  EXPECT_EQ(12u, s[3].t);
  EXPECT_EQ(7.0, s[3].v);
}

TEST(CoreTimeSampleParserCSV, BadInputIsAnErrorNamingTheLine) {
  CTimeSampleParserCSV parser;
  const std::string heading = ErrorOf(parser.load(File("h.csv", "time,value\n1,2\n"), ",", 0, nullptr));
  EXPECT_EQ(0u, heading.find("Line 0: ")) << heading;
  const std::string extra = ErrorOf(parser.load(File("x.csv", "1,2\n2,3,4\n"), ",", 0, nullptr));
  EXPECT_EQ(0u, extra.find("Line 1: 3 cells")) << extra;
  EXPECT_EQ("Could not load", ErrorOf(parser.load(tqtest::TempDir() + "/missing.csv", ",", 0, nullptr)));
  EXPECT_EQ("Empty data vector", ErrorOf(parser.load(File("e.csv", "t,v\n"), ",", 1, nullptr)));
  EXPECT_EQ("Path is too long.", ErrorOf(parser.load(std::string(600, 'p'), ",", 0, nullptr)));
  EXPECT_EQ("Path is too long.", ErrorOf(CTimeSampleParserCSV::Export(std::string(600, 'p'), "", ",", 0, nullptr)));
}

TEST(CoreTimeSampleParserCSV, AppendToCallerBuffer) {
  const std::string file = File("a.csv", "3,30.5\n1,10.25\n2,20\n");
  CTimeSampleParserCSV parser;
  tqcore::CHeapBuffer room = tqcore::CHeapBuffer::Create(80, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CBufferWriter(room).append(std::string(32, 'h').c_str(), 32);
  EXPECT_EQ(3u, parser.load(file, room, ",", 0, nullptr).get());
  EXPECT_EQ(80u, room.countInBytes());
  EXPECT_EQ(3u, Samples(room, 32)[2].t);

  tqcore::CHeapBuffer tight = tqcore::CHeapBuffer::Create(64, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CBufferWriter(tight).append(std::string(32, 'h').c_str(), 32);
  EXPECT_FALSE(ErrorOf(parser.load(file, tight, ",", 0, nullptr)).empty());
  EXPECT_EQ(64u, tight.countInBytes());
  CBuffer nil;
  EXPECT_EQ("NIL buffer", ErrorOf(parser.load(file, nil, ",", 0, nullptr)));
}

TEST(CoreTimeSampleParserCSV, ExportReadByPythonStruct) {
  const std::string file = File("samples.csv", "3,30.5\n1,10.25\n2,20\n");
  EXPECT_EQ(3u, CTimeSampleParserCSV::Export(file, "", ",", 0, nullptr).get());
  const tqtest::SProcessResult py = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import struct,sys; d=open(sys.argv[1],'rb').read(); print(len(d), list(struct.iter_unpack('<Qd', d)))",
       file + ".dat"});
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ("48 [(1, 10.25), (2, 20.0), (3, 30.5)]\n", py.out);
  const std::string named = tqtest::TempDir() + "/out.bin";
  EXPECT_EQ(3u, CTimeSampleParserCSV::Export(file, named, ",", 0, nullptr).get());
  EXPECT_EQ(48u, tqtest::ReadFile(named).size());
}

}  // namespace
