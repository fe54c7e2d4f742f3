#include <cstring>
#include <string>

#include "core_array.h"
#include "core_format.h"
#include "core_pointer_range.h"
#include "tq_test.h"

namespace {

TEST(TqF, CutsTerminatesAndReturnsTheBuffer) {
  struct Case {
    size_t size;
    const char* expected;
  } cases[] = {{4, "abc"}, {7, "abcde6"}, {6, "abcde"}, {1, ""}, {64, "abcde6"}};
  for (const auto& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof(buffer));
    char* result = tqcore::TqF(buffer, c.size, "%s%d", "abcde", 6);
    EXPECT_EQ(buffer, result);
    EXPECT_STREQ(c.expected, buffer) << c.size;
  }
  char untouched[2] = {'#', '#'};
  EXPECT_EQ(untouched, tqcore::TqF(untouched, 0, "%s", "abc"));
  EXPECT_EQ('#', untouched[0]);
  char outer[32], inner[8];
  EXPECT_STREQ("[x=7]", tqcore::TqF(outer, sizeof(outer), "[%s]", tqcore::TqF(inner, sizeof(inner), "x=%d", 7)));
}

TEST(CArray, CheckedAccessAndHelpers) {
  tqcore::CArray<int, 4> a;
  a.clear([](size_t i) { return static_cast<int>(i * 10); });
  EXPECT_EQ(30, a.at(3));
  EXPECT_EQ(4u, a.size());
  EXPECT_EQ(4 * sizeof(int), a.sizeInBytes());
  int sum = 0;
  a.forEach([&sum](size_t, int& v) { sum += v; });
  EXPECT_EQ(60, sum);
  EXPECT_REPORT_COND(a.at(4), "Array out of bounds", "szIndex >= szN");
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_EQ("tqcore::CArray<int,4>::at", tqtest::Reports()[0].function);
  EXPECT_EQ("core_array_inlines", tqtest::Reports()[0].module);
  tqtest::CReturningHandler returning;
  EXPECT_EQ(30, a.at(100));  // after a returning report: the last element, never out of bounds
}

TEST(CPointerRange, CheckedAccess) {
  int run[3] = {1, 2, 3};
  tqcore::CPointerRange<int> range(run, 3);
  range[1] = 20;
  EXPECT_EQ(20, run[1]);
  EXPECT_EQ(run + 3, range.end());
  tqcore::CPointerRange<const int> view(run, 3);
  EXPECT_EQ(3, view[2]);
  EXPECT_REPORT_COND(view[3], "Out of range", "szIndex >= szCount");
  EXPECT_TRUE(tqcore::CPointerRange<int>(nullptr, 5).empty());  // no memory, no elements
  tqtest::CReturningHandler returning;
  tqcore::CPointerRange<int> none;
  none[0] = 7;  // after a returning report: a scratch element, not memory outside the run
  EXPECT_EQ(0, none[0]);
  EXPECT_EQ(3u, tqtest::Reports().size());
}

}  // namespace
