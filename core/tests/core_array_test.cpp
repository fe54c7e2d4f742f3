#include <cstring>
#include <functional>
#include <vector>

#include "core_array.h"
#include "tq_test.h"

namespace {

struct SPoint {
  double v[4];
};

TEST(CArrayForms, ListFillsTheFrontInOrder) {
  tqcore::CArray<int, 5> a{7, 8, 9};
  EXPECT_EQ(7, a.at(0));
  EXPECT_EQ(8, a.at(1));
  EXPECT_EQ(9, a.at(2));
  tqcore::CArray<int, 3> full{1, 2, 3};
  EXPECT_EQ(3, full.at(2));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(CArrayForms, ListLongerThanTheArrayIsABug) {
  EXPECT_REPORT_COND((tqcore::CArray<int, 2>{1, 2, 3}), "Array out of bounds", "list.size() > szN");
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_EQ("core_array_inlines", tqtest::Reports()[0].module);
  EXPECT_EQ("tqcore::CArray<int,2>::CArray", tqtest::Reports()[0].function);
  tqtest::CReturningHandler returning;
  tqcore::CArray<int, 2> cut{4, 5, 6};  // after a returning report only the first two are taken
  EXPECT_EQ(4, cut.at(0));
  EXPECT_EQ(5, cut.at(1));
}

TEST(CArrayForms, ClearWithAMakerOrWithZeroes) {
  tqcore::CArray<SPoint, 8> a;
  std::memset(a.data(), 0xAB, a.sizeInBytes());
  a.clear(std::function<SPoint()>());
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(a.data());
  for (size_t i = 0; i < a.sizeInBytes(); ++i) ASSERT_EQ(0, bytes[i]) << i;

  int calls = 0;
  a.clear([&calls]() { return SPoint{{double(++calls), 0, 0, 0}}; });
  EXPECT_EQ(8, calls);
  EXPECT_EQ(1.0, a.at(0).v[0]);
  EXPECT_EQ(8.0, a.at(7).v[0]);

  // The indexed generator form stays as it was.
  tqcore::CArray<int, 4> b;
  b.clear([](size_t i) { return static_cast<int>(i + 1); });
  EXPECT_EQ(4, b.at(3));
}

TEST(CArrayForms, ForEachStopsAtTheFirstFalse) {
  tqcore::CArray<int, 6> a{0, 1, 2, 3, 4, 5};
  std::vector<int> seen;
  EXPECT_TRUE(a.forEach([&seen](int& v) {
    seen.push_back(v);
    return v != 3;
  }));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), seen);

  int count = 0;
  EXPECT_FALSE(a.forEach([&count](int& v) {
    v *= 2;
    ++count;
    return true;
  }));
  EXPECT_EQ(6, count);
  EXPECT_EQ(10, a.at(5));

  EXPECT_FALSE(a.forEach(std::function<bool(int&)>()));

  // The indexed visitor form stays as it was.
  int sum = 0;
  a.forEach([&sum](size_t i, int& v) { sum += static_cast<int>(i) + v; });
  EXPECT_EQ(15 + 30, sum);
}

}  // namespace
