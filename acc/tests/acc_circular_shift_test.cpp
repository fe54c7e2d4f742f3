// Circular-shift index tables: numpy.roll as the oracle over random grids and shifts, the
// documented small cases, table capacities, lookups and reused table buffers.
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "acc_circular_shift.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "tq_test.h"

namespace {

using tqacc::CShift;
using Pos = tqmath::Vec<uint64_t, 2>;

// A heap table of the given capacity in bytes.
tqcore::CHeapBuffer Table(uint64_t bytes) {
  tqcore::CHeapBuffer b;
  auto exp = b.allocate(bytes, 8, tqcore::CCoreTrace::Empty(), __LINE__);
  EXPECT_FALSE(exp.isError());
  return b;
}

// The entries of a table, read straight from its content.
std::vector<int64_t> Entries(const tqcore::CBuffer& table) {
  std::vector<int64_t> v(table.countInBytes() / 8);
  if (!v.empty()) {
    tqcore::CBufferReader reader(table);
    auto exp = reader.readBytesAt(0, reinterpret_cast<unsigned char*>(v.data()), v.size() * 8);
    EXPECT_FALSE(exp.isError());
  }
  return v;
}

std::pair<uint64_t, uint64_t> Pair(uint64_t a, uint64_t b) { return {a, b}; }
std::pair<uint64_t, uint64_t> Pair(const Pos& p) { return {p.m_v[0], p.m_v[1]}; }

// The condition text of the report the call makes, empty when it makes none.
template <typename F>
std::string ReportCondition(F call) {
  try {
    call();
  } catch (const tqtest::CReportException& e) {
    return e.report.condition;
  }
  return std::string();
}

std::vector<int64_t> XTable(int64_t shift, uint64_t w) {
  auto x = Table(8 * w + 8), y = Table(8);
  CShift s(shift, 0, w, 1, x, y);
  return Entries(x);
}

TEST(AccCircularShift, AgreesWithNumpyRoll) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  std::mt19937_64 rng(20261217);
  std::uniform_int_distribution<uint64_t> size(1, 1000);
  std::vector<int64_t> record;
  for (int c = 0; c < 200; ++c) {
    const uint64_t w = size(rng), h = size(rng);
    std::uniform_int_distribution<int64_t> sx(-3 * int64_t(w), 3 * int64_t(w)), sy(-3 * int64_t(h), 3 * int64_t(h));
    const int64_t shiftX = sx(rng), shiftY = sy(rng);
    auto x = Table(8 * w), y = Table(8 * h);
    CShift shift(shiftX, shiftY, w, h, x, y);
    record.insert(record.end(), {int64_t(w), int64_t(h), shiftX, shiftY});
    const auto ex = Entries(x), ey = Entries(y);
    ASSERT_EQ(w, ex.size());
    ASSERT_EQ(h, ey.size());
    record.insert(record.end(), ex.begin(), ex.end());
    record.insert(record.end(), ey.begin(), ey.end());
    // Lookups give the same entries as the tables.
    EXPECT_EQ(uint64_t(ex[w - 1]), shift(Pos{{w - 1, h - 1}}).m_v[0]);
    EXPECT_EQ(uint64_t(ey[h - 1]), shift(Pos{{w - 1, h - 1}}).m_v[1]);
  }
  const std::string path = tqtest::TempDir() + "/tables.bin";
  tqtest::WriteFile(path, std::string(reinterpret_cast<const char*>(record.data()), record.size() * 8));
  const auto result = tqtest::RunProcess(
      {"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/acc/tests/oracle/circular_shift_oracle.py", path});
  EXPECT_EQ(0, result.exitCode) << result.out << result.err;
  EXPECT_NE(std::string::npos, result.out.find("cases=200\nfailures=0")) << result.out;
}

TEST(AccCircularShift, SmallTables) {
  struct SCase {
    int64_t shift;
    uint64_t n;
    std::vector<int64_t> table;
  };
  const std::vector<SCase> cases = {
      {1, 4, {3, 0, 1, 2}},   {-1, 4, {1, 2, 3, 0}},    {5, 4, {3, 0, 1, 2}},       {0, 3, {0, 1, 2}},
      {2, 5, {3, 4, 0, 1, 2}}, {-7, 5, {2, 3, 4, 0, 1}}, {1, 2, {1, 0}},             {3, 2, {1, 0}},
      {1, 1, {0}},             {0, 0, {}},               {-12, 4, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.table, XTable(c.shift, c.n)) << "shift " << c.shift << " n " << c.n;

  // The y table follows the same rule.
  auto x = Table(24), y = Table(16);
  CShift s(0, 1, 3, 2, x, y);
  EXPECT_EQ((std::vector<int64_t>{1, 0}), Entries(y));
  EXPECT_EQ((std::vector<int64_t>{0, 1, 2}), Entries(x));
  EXPECT_EQ(16384u, CShift::kINDEX_NUM);
}

TEST(AccCircularShift, TableCapacity) {
  {
    auto x = Table(8 * 7), y = Table(8 * 3);
    EXPECT_NO_REPORT(CShift(1, 1, 7, 3, x, y));
    EXPECT_EQ(56u, x.countInBytes());
    EXPECT_EQ(24u, y.countInBytes());
  }
  {
    auto x = Table(8 * 7 - 1), y = Table(8 * 3);
    EXPECT_REPORT_COND(CShift(1, 1, 7, 3, x, y),
                       "Error. The input array for x indexes is not big enough to contain the result.",
                       "m_fW > wW.capacityInItems()");
  }
  {
    auto x = Table(8 * 7), y = Table(8 * 3 - 1);
    EXPECT_REPORT_COND(CShift(1, 1, 7, 3, x, y),
                       "Error. The input array for y indexes is not big enough to contain the result.",
                       "m_fH > wH.capacityInItems()");
  }
  {
    // Under a returning handler the entries that fit are written whole and the first one that
    // does not is reported as a refused write.
    tqtest::CReturningHandler returning;
    tqtest::ClearReports();
    auto x = Table(8 * 4 - 1), y = Table(8 * 2);
    CShift shift(1, 0, 4, 2, x, y);
    ASSERT_EQ(2u, tqtest::Reports().size());
    EXPECT_EQ("m_fW > wW.capacityInItems()", tqtest::Reports()[0].condition);
    EXPECT_EQ("expW.isError()", tqtest::Reports()[1].condition);
    EXPECT_NE(std::string::npos, tqtest::Reports()[1].message.find("E=Request outside boundaries"));
    EXPECT_EQ((std::vector<int64_t>{3, 0, 1}), Entries(x));
    EXPECT_EQ(24u, x.countInBytes());
    EXPECT_EQ((std::vector<int64_t>{0, 1}), Entries(y));
    tqtest::ClearReports();
  }
  {
    // A read-only table is refused, never written through.
    const int64_t fixed[2] = {7, 7};
    auto x = tqcore::CBuffer::AssumeInside(fixed, sizeof fixed, sizeof fixed);
    auto y = Table(8);
    tqtest::CReturningHandler returning;
    tqtest::ClearReports();
    CShift shift(1, 0, 2, 1, x, y);
    ASSERT_EQ(1u, tqtest::Reports().size());
    EXPECT_EQ("expW.isError()", tqtest::Reports()[0].condition);
    EXPECT_NE(std::string::npos, tqtest::Reports()[0].message.find("E=Bound buffer is read-only"));
    EXPECT_EQ(7, fixed[0]);
    EXPECT_EQ((std::vector<int64_t>{0}), Entries(y));
    tqtest::ClearReports();
  }
}

TEST(AccCircularShift, Lookups) {
  auto x = Table(8 * 5), y = Table(8 * 3);
  const CShift shift(2, -1, 5, 3, x, y);
  EXPECT_EQ(Pair(3, 1), Pair(shift(Pos{{0, 0}})));
  EXPECT_EQ(Pair(2, 0), Pair(shift(Pos{{4, 2}})));
  EXPECT_EQ("expW.isError()", ReportCondition([&] { (void)shift(Pos{{5, 0}}); }));
  EXPECT_EQ("expH.isError()", ReportCondition([&] { (void)shift(Pos{{0, 3}}); }));
  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  (void)shift(Pos{{5, 0}});
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_NE(std::string::npos, tqtest::Reports()[0].message.find("L=")) << tqtest::Reports()[0].message;
  tqtest::ClearReports();
}

TEST(AccCircularShift, ReusedTablesHoldTheSecondShift) {
  auto x = Table(8 * 6), y = Table(8 * 6);
  { CShift first(1, 2, 6, 6, x, y); }
  {
    CShift second(-1, 0, 4, 3, x, y);
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 0}), Entries(x));
    EXPECT_EQ((std::vector<int64_t>{0, 1, 2}), Entries(y));
    // The content ends with the second table: the old entries past it are not readable.
    EXPECT_EQ("expW.isError()", ReportCondition([&] { (void)second(Pos{{4, 0}}); }));
  }
  { EXPECT_NO_REPORT(CShift(3, 3, 6, 6, x, y)); }
  EXPECT_EQ((std::vector<int64_t>{3, 4, 5, 0, 1, 2}), Entries(x));
}

// Every entry through the lookups and the table content agree.
TEST(AccCircularShift, LookupsAgreeWithTheTables) {
  struct SCase {
    int64_t shiftX, shiftY;
    uint64_t w, h;
  };
  for (const SCase& c : std::vector<SCase>{{2, -1, 5, 3}, {-7, 9, 1, 4}, {1234, -777, 300, 200}, {0, 0, 2, 1}}) {
    auto x = Table(8 * c.w), y = Table(8 * c.h);
    const CShift shift(c.shiftX, c.shiftY, c.w, c.h, x, y);
    const auto ex = Entries(x), ey = Entries(y);
    ASSERT_EQ(c.w, ex.size());
    ASSERT_EQ(c.h, ey.size());
    for (uint64_t i = 0; i < c.w; ++i) {
      EXPECT_EQ(uint64_t(ex[i]), shift(Pos{{i, c.h - 1}}).m_v[0]) << i;
    }
    for (uint64_t j = 0; j < c.h; ++j) {
      EXPECT_EQ(uint64_t(ey[j]), shift(Pos{{c.w - 1, j}}).m_v[1]) << j;
    }
  }
  // No entries: every lookup is a report.
  auto x = Table(8), y = Table(8);
  const CShift none(3, 3, 0, 0, x, y);
  EXPECT_EQ("expW.isError()", ReportCondition([&] { (void)none(Pos{{0, 0}}); }));
}

// Tables in caller memory that is not 8-byte aligned read the same.
TEST(AccCircularShift, UnalignedTables) {
  alignas(8) unsigned char memory[8 * 5 + 1 + 8 * 3 + 1] = {};
  auto x = tqcore::CBuffer::CreateInside(memory + 1, 8 * 5);
  auto y = tqcore::CBuffer::CreateInside(memory + 8 * 5 + 2, 8 * 3);
  const CShift shift(2, -1, 5, 3, x, y);
  EXPECT_EQ((std::vector<int64_t>{3, 4, 0, 1, 2}), Entries(x));
  EXPECT_EQ(Pair(3, 1), Pair(shift(Pos{{0, 0}})));
  EXPECT_EQ(Pair(2, 0), Pair(shift(Pos{{4, 2}})));
  EXPECT_EQ(Pair(4, 2), Pair(shift(Pos{{1, 1}})));
}

// Lookups read the table buffers as they are at the call, not as they were when the
// object was made: a second shift written into the same buffers is what the first one sees.
TEST(AccCircularShift, LookupsSeeTheTablesAsTheyAreNow) {
  auto x = Table(8 * 6), y = Table(8 * 6);
  const CShift first(1, 2, 6, 6, x, y);
  EXPECT_EQ(Pair(5, 4), Pair(first(Pos{{0, 0}})));
  const CShift second(-1, 0, 4, 3, x, y);
  EXPECT_EQ(Pair(1, 0), Pair(first(Pos{{0, 0}})));
  EXPECT_EQ("expW.isError()", ReportCondition([&] { (void)first(Pos{{4, 0}}); }));
  EXPECT_EQ("expH.isError()", ReportCondition([&] { (void)first(Pos{{0, 3}}); }));
}

// Under a returning handler each table that fails reports once, x before y, and gives 0; the
// other component is still read.
TEST(AccCircularShift, FailedLookupsUnderAReturningHandler) {
  auto x = Table(8 * 5), y = Table(8 * 3);
  const CShift shift(2, -1, 5, 3, x, y);
  tqtest::CReturningHandler returning;
  struct SCase {
    Pos position;
    std::pair<uint64_t, uint64_t> result;
    std::vector<std::string> conditions;
  };
  const std::vector<SCase> cases = {
      {Pos{{5, 2}}, {0, 0}, {"expW.isError()"}},
      {Pos{{4, 3}}, {2, 0}, {"expH.isError()"}},
      {Pos{{9, 9}}, {0, 0}, {"expW.isError()", "expH.isError()"}},
      {Pos{{UINT64_MAX, 1}}, {0, 2}, {"expW.isError()"}},
      {Pos{{1, UINT64_MAX}}, {4, 0}, {"expH.isError()"}},
  };
  for (const SCase& c : cases) {
    tqtest::ClearReports();
    EXPECT_EQ(c.result, Pair(shift(c.position))) << c.position.m_v[0] << "," << c.position.m_v[1];
    std::vector<std::string> conditions;
    for (const auto& r : tqtest::Reports()) conditions.push_back(r.condition);
    EXPECT_EQ(c.conditions, conditions) << c.position.m_v[0] << "," << c.position.m_v[1];
  }
  tqtest::ClearReports();
}

}  // namespace
