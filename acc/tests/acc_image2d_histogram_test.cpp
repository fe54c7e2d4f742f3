// The image histogram over a stand-in "HISTOGRAM" analyzer: tables read back byte for byte
// (numpy writes them), statistics, the parameters the analyzer sees, and every failure.
#include <string>
#include <vector>

#include "acc_image2d_histogram.h"
#include "acc_image2d_histogram_fake.h"
#include "core_buffer_reader.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2DHistogram;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

std::string Bytes(const tqcore::CHeapBuffer& buffer) {
  tqcore::CBufferReader reader(buffer);
  std::string bytes(reader.countInBytes(), '\0');
  EXPECT_EQ(bytes.size(), ValueOf(reader.readBytesAt(0, reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size())));
  return bytes;
}

class AccImage2DHistogram : public tqacctest::CHistogramFake {};

TEST_F(AccImage2DHistogram, TablesAndStatisticsComeBack) {
  std::string out;
  TQACC_PYTHON(out, "import numpy as np\n"
                    "rng=np.random.default_rng(5)\n"
                    "for c,n in (('R',256),('G',65536),('B',300)):\n"
                    "  rng.integers(0,2**32,n,dtype=np.uint64).astype('<u4').tofile('" + m_dir + "/histogram-'+c+'-0000002a.dat')\n"
                    "print('written')\n");
  ASSERT_EQ("written\n", out);
  Register();
  answer.withStats = true;
  const float scalars[4] = {1.5f, 250.25f, 100.125f, 20.5f};
  for (int i = 0; i < 4; ++i) {
    answer.scalar[i] = scalars[i];
    answer.vectors[i] = tqmath::Vec<float, 3>{float(i), float(i) + 0.5f, float(i) + 0.25f};
  }
  // The working directory may be given with backslashes.
  std::string dir = m_dir;
  for (char& c : dir)
    if ('/' == c) c = '\\';
  tqacctest::Globals().set<std::string>("working_dir", dir);

  tqcore::CProperties parameters;
  (void)tqcore::PSet<int>(parameters, "NBins", 256);
  std::vector<tqcore::CHeapBuffer> tables;
  CImage2DHistogram histogram;
  ASSERT_TRUE(ValueOf(histogram(InRAM(300, 200, tqacc::RGB24), tables, parameters)));
  EXPECT_EQ(65536, seenBins);
  EXPECT_EQ(4u * 65536u, seenValue);
  ASSERT_EQ(3u, tables.size());
  const char* channels[] = {"R", "G", "B"};
  for (size_t c = 0; c < 3; ++c)
    EXPECT_EQ(tqtest::ReadFile(m_dir + "/histogram-" + channels[c] + "-0000002a.dat"), Bytes(tables[c])) << channels[c];
  EXPECT_EQ(1024u, tables[0].countInBytes());
  EXPECT_EQ(1.5f, histogram.fMin);
  EXPECT_EQ(250.25f, histogram.fMax);
  EXPECT_EQ(100.125f, histogram.fAvg);
  EXPECT_EQ(20.5f, histogram.fStdDev);
  const tqmath::Vec<float, 3>* vectors[] = {&histogram.vRGBMin, &histogram.vRGBMax, &histogram.vRGBAvg,
                                            &histogram.vRGBStdDev};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(float(i), vectors[i]->x());
    EXPECT_EQ(float(i) + 0.5f, vectors[i]->y());
    EXPECT_EQ(float(i) + 0.25f, vectors[i]->z());
  }
  // A second call appends; without statistics they come back as zero.
  answer.withStats = false;
  ASSERT_TRUE(ValueOf(histogram(InRAM(30, 20, tqacc::RGB24), tables, parameters)));
  EXPECT_EQ(6u, tables.size());
  EXPECT_EQ(Bytes(tables[0]), Bytes(tables[3]));
  EXPECT_EQ(0.0f, histogram.fMax);
  EXPECT_EQ(0.0f, histogram.vRGBAvg.y());
}

TEST_F(AccImage2DHistogram, KindsAndOutputIds) {
  WriteTable("M", {1, 2, 3});
  WriteTable("R", {4, 5});
  WriteTable("B", {6});
  WriteTable("R", {9}, "x");
  Register();
  const struct {
    bool withID;
    const char* outputID;
    size_t tables;
    const char* error;
  } cases[] = {
      {true, "C|0000002a", 1, ""},       {true, "R|0000002a", 2, ""},  // no G file: skipped
      {true, "X|0000002a", 2, ""},       {true, "0000002a", 0, ""},     // no "|": nothing to read
      {true, "E|0000002a", 0, "Histogram failed"},
      {true, "R|../x", 0, "Bad output id"}, {true, "R|a/x", 0, "Bad output id"}, {true, "R|a\\x", 0, "Bad output id"},
      {true, "R|", 0, "Bad output id"},  {true, "", 0, "Empty control string"},
      {false, "", 0, "Engine error detected"},
  };
  for (const auto& c : cases) {
    answer.withOutputID = c.withID;
    answer.outputID = c.outputID;
    std::vector<tqcore::CHeapBuffer> tables;
    CImage2DHistogram histogram;
    EXPECT_EQ(c.error, ErrorOf(histogram(InRAM(64, 64, tqacc::GRAY8), tables, tqcore::CProperties()))) << c.outputID;
    EXPECT_EQ(c.tables, tables.size()) << c.outputID;
  }
  answer.withOutputID = true;
  answer.outputID = "R|0000002a|1|2";  // fewer than sixteen statistics: they stay zero
  std::vector<tqcore::CHeapBuffer> tables;
  CImage2DHistogram histogram;
  ASSERT_TRUE(ValueOf(histogram(InRAM(8, 8, tqacc::GRAY8), tables, tqcore::CProperties())));
  EXPECT_EQ(0.0f, histogram.fMin);
  answer.outputID = "R|0000002a|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|x";
  EXPECT_NE("", ErrorOf(histogram(InRAM(8, 8, tqacc::GRAY8), tables, tqcore::CProperties())));
}

TEST_F(AccImage2DHistogram, AnalysesThatBringNoResult) {
  std::vector<tqcore::CHeapBuffer> tables;
  CImage2DHistogram histogram;
  EXPECT_EQ("NIL input", ErrorOf(histogram(tqacc::CImage2D(), tables, tqcore::CProperties())));
  EXPECT_EQ("Analyzer not found", ErrorOf(histogram(InRAM(8, 8, tqacc::GRAY8), tables, tqcore::CProperties())));
  Register(Start::kNOTHING);
  EXPECT_EQ("Histogram analysis ended without a result",
            ErrorOf(histogram(InRAM(8, 8, tqacc::GRAY8), tables, tqcore::CProperties())));
  TearDown();
  SetUp();
  Register(Start::kNEVER_EMIT);
  tqacctest::Globals().set<std::string>(CImage2DHistogram::kWAIT_LIMIT_KEY, "20");
  EXPECT_EQ("Histogram analysis timed out", ErrorOf(histogram(InRAM(8, 8, tqacc::GRAY8), tables, tqcore::CProperties())));
  EXPECT_TRUE(tables.empty());
}

}  // namespace
