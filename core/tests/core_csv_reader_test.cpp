#include "core_csv_reader.h"

#include <sstream>
#include <string>
#include <vector>

#include "core_array_split_consttext.h"
#include "tq_test.h"

using tqcore::CConstText;
using tqcore::CConstTextCells;

namespace {

std::vector<std::string> CellTexts(const CConstTextCells& cells, uint64_t count) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < count; ++i) {
    const CConstText& c = cells.at(i);
    out.emplace_back(c.length() == 0 ? "" : std::string(c.cstring(), c.length()));
  }
  return out;
}

using Pieces = std::vector<std::string>;

TEST(SplitCells, Table) {
  static CConstTextCells cells;
  struct Case {
    const char* text;
    const char* separator;
    Pieces expected;
  } cases[] = {
      {"a;b;;c", ";", {"a", "b", "", "c"}},
      {"a;", ";", {"a", ""}},
      {";a", ";", {"", "a"}},
      {"x", ";", {"x"}},
      {"", ";", {""}},
      {"a::b", "::", {"a", "b"}},
      {"a:b::c", "::", {"a:b", "c"}},
      {"a::", "::", {"a", ""}},
      {"a:", "::", {"a:"}},
      {"aaab", "aab", {"aaab"}},  // a partial match is not re-examined
      {"xaabx", "aab", {"x", "x"}},
      {"a;b", "", {"a;b"}},
  };
  for (const auto& c : cases) {
    auto exp = tqcore::Split(CConstText(c.text), CConstText(c.separator), cells);
    ASSERT_FALSE(exp.isError());
    EXPECT_EQ(c.expected, CellTexts(cells, exp.get())) << c.text << " / " << c.separator;
  }
  // Cells beyond the count keep what they held.
  ASSERT_EQ(3u, tqcore::Split(CConstText("p;q;r"), CConstText(";"), cells).get());
  ASSERT_EQ(3u, tqcore::Split(CConstText("a;;c"), CConstText(";"), cells).get());
  EXPECT_EQ(0u, cells.at(1).length());
  ASSERT_EQ(1u, tqcore::Split(CConstText("z"), CConstText(";"), cells).get());
  EXPECT_EQ("c", std::string(cells.at(2).cstring(), cells.at(2).length()));
}

TEST(SplitCells, CapacityLimit) {
  static CConstTextCells cells;
  const std::string fits(127999, ';');
  auto exp = tqcore::Split(CConstText(fits.c_str()), CConstText(";"), cells);
  ASSERT_FALSE(exp.isError());
  EXPECT_EQ(128000u, exp.get());
  std::string tooMany;
  for (int i = 0; i < 128001; ++i) tooMany += "x;";
  auto over = tqcore::Split(CConstText(tooMany.c_str()), CConstText(";"), cells);
  ASSERT_TRUE(over.isError());
  EXPECT_STREQ("Too many cells in text (more than 128000)", over.error().messageOnly());
  EXPECT_EQ(1u, cells.at(127999).length());
}

class CsvTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = tqtest::TempDir() + "/" + name;
    tqtest::WriteFile(path, content);
    return path;
  }
  std::vector<Pieces> lines(tqcore::CCSVFileReader& r, const char* sep) {
    std::vector<Pieces> out;
    r.forEveryLine([&](unsigned int n, uint64_t count, const CConstTextCells& cells) {
      EXPECT_EQ(out.size(), n);
      out.push_back(CellTexts(cells, count));
    }, sep);
    return out;
  }
  tqcore::CCSVFileReader reader;
};

TEST_F(CsvTest, LinesCellsAndCounts) {
  for (const char* content : {"a;b;;c\nx\n", "a;b;;c\r\nx\r\n", "a;b;;c\r\r\nx"}) {
    ASSERT_TRUE(reader.open(write("a.csv", content).c_str()));
    EXPECT_EQ((std::vector<Pieces>{{"a", "b", "", "c"}, {"x"}}), lines(reader, ";"));
    EXPECT_EQ((std::vector<Pieces>{{"a", "b", "", "c"}, {"x"}}), lines(reader, ";"));  // numbered from 0 again
    uint32_t nLines = 0, nColumns = 0;
    reader.countLinesAndColumns(nLines, nColumns, ";");
    EXPECT_EQ(2u, nLines);
    EXPECT_EQ(0u, nColumns);  // counts kept from the last pass, not recounted
    reader.close();
  }
  ASSERT_TRUE(reader.open(write("b.csv", "\r\n\"q;r\";s\n").c_str()));
  uint32_t nLines = 0, nColumns = 0;
  reader.countLinesAndColumns(nLines, nColumns, ";");
  EXPECT_EQ(2u, nLines);
  EXPECT_EQ(3u, nColumns);
  EXPECT_EQ((std::vector<Pieces>{{""}, {"\"q", "r\"", "s"}}), lines(reader, ";"));
  reader.countLinesAndColumns(nLines, nColumns, ";");
  EXPECT_EQ(2u, nLines);
  EXPECT_EQ(3u, nColumns);

  ASSERT_TRUE(reader.open(write("c.csv", "a::bbb\ncccc::d\n").c_str()));
  reader.countLinesAndColumns(nLines, nColumns, "::");
  EXPECT_EQ(2u, nColumns);  // the second file's columns, not the larger of both
  reader.determineMaxSizeForEachColumn("::");
  EXPECT_EQ(4u, reader.maxSizeForColumn(0));
  EXPECT_EQ(3u, reader.maxSizeForColumn(1));
  EXPECT_EQ(0u, reader.maxSizeForColumn(2));
  EXPECT_EQ(0u, reader.maxSizeForColumn(200000));
  EXPECT_FALSE(reader.open((tqtest::TempDir() + "/missing.csv").c_str()));
}

// A line longer than the 65535-byte line buffer is still one record.
TEST_F(CsvTest, LongLineIsOneRecord) {
  const std::string longLine = std::string(40000, 'a') + ";" + std::string(29999, 'b');
  ASSERT_TRUE(reader.open(write("long.csv", "x;y\r\n" + longLine + "\r\nz\n").c_str()));
  auto got = lines(reader, ";");
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ((Pieces{std::string(40000, 'a'), std::string(29999, 'b')}), got[1]);
  EXPECT_EQ(Pieces{"z"}, got[2]);
  const std::string exact(65535, 'e');  // exactly the line buffer
  ASSERT_TRUE(reader.open(write("exact.csv", exact.substr(0, 65534) + "\n" + exact).c_str()));
  got = lines(reader, ";");
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(65534u, got[0][0].size());
  EXPECT_EQ(65535u, got[1][0].size());
}

TEST_F(CsvTest, TooManyCellsSkipsTheLineAndGoesOn) {
  std::string wide;
  for (int i = 0; i < 128001; ++i) wide += "x;";
  ASSERT_TRUE(reader.open(write("wide.csv", "a\n" + wide + "\nb\n").c_str()));
  std::vector<unsigned int> numbers;
  reader.forEveryLine([&](unsigned int n, uint64_t, const CConstTextCells&) { numbers.push_back(n); }, ";");
  EXPECT_EQ((std::vector<unsigned int>{0, 2}), numbers);
}

TEST_F(CsvTest, MisuseReports) {
  EXPECT_REPORT_COND(reader.forEveryLine(nullptr, ";"), "File is not open", "nullptr == m_pImpl->m_pFP");
}

// python3 writes a file with random widths and empty cells; its split(';') is the oracle
// for the line and column counts and the widest cell of each column.
TEST_F(CsvTest, AgreesWithPythonSplit) {
  const std::string script = R"PY(
import random, sys
path, eol = sys.argv[1], sys.argv[2].encode().decode('unicode_escape').encode()
rnd = random.Random(1234)
lines = []
for i in range(10000):
    n = rnd.randint(1, 40)
    cells = [''.join(rnd.choice('abcXYZ019 ,.') for _ in range(rnd.choice([0, 0, 1, 3, 8, 20, 60]))) for _ in range(n)]
    lines.append(';'.join(cells).encode())
open(path, 'wb').write(eol.join(lines) + eol)
widths = {}
cols = 0
for line in open(path, 'rb').read().split(b'\n')[:-1]:
    cells = line.rstrip(b'\r\n').split(b';')
    cols = max(cols, len(cells))
    for i, c in enumerate(cells):
        widths[i] = max(widths.get(i, 0), len(c))
print(len(lines), cols, ' '.join(str(widths[i]) for i in range(cols)))
)PY";
  for (const char* eol : {"\\n", "\\r\\n"}) {
    SCOPED_TRACE(eol);
    const std::string path = tqtest::TempDir() + "/py.csv";
    auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", script, path, eol});
    ASSERT_EQ(0, r.exitCode) << r.err;
    std::istringstream in(r.out);
    uint32_t pyLines = 0, pyColumns = 0;
    in >> pyLines >> pyColumns;
    ASSERT_TRUE(reader.open(path.c_str()));
    uint32_t nLines = 0, nColumns = 0;
    reader.countLinesAndColumns(nLines, nColumns, ";");
    EXPECT_EQ(pyLines, nLines);
    EXPECT_EQ(pyColumns, nColumns);
    reader.determineMaxSizeForEachColumn(";");
    for (uint32_t i = 0; i < pyColumns; ++i) {
      uint32_t w = 0;
      in >> w;
      EXPECT_EQ(w, reader.maxSizeForColumn(i)) << "column " << i;
    }
    EXPECT_EQ(0u, reader.maxSizeForColumn(pyColumns));
  }
}

}  // namespace
