#include "core_const_text.h"

#include "tq_test.h"

using tqcore::CConstText;

namespace {

TEST(CConstText, LengthsEmptinessAndNil) {
  CConstText empty("");
  EXPECT_EQ(1u, empty.length());
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isNIL());
  CConstText none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_TRUE(none.isNIL());
  EXPECT_REPORT(none.cstring(), "Return of NULL string pointer is forbidden");
  CConstText abc("abc");
  EXPECT_EQ(4u, abc.length());
  EXPECT_STREQ("abc", abc.cstring());
  CConstText moved(std::move(abc));
  EXPECT_TRUE(abc.isNIL());
  EXPECT_EQ(4u, moved.length());
  CConstText view;
  view = "hello";
  EXPECT_EQ(6u, view.length());
  view = static_cast<const char*>(nullptr);
  EXPECT_EQ(0u, view.length());
  EXPECT_EQ(2u, view.set("xyz", 2).get());
  EXPECT_EQ(0u, view.set(nullptr, 5).get());
  EXPECT_REPORT_COND(CConstText(static_cast<const char*>(nullptr)),
                     "A simple string shall not be constructed on NULL C-string", "nullptr == pStrIn");
  CConstText zeroCount;
  (void)zeroCount.set("abc", 0);
  EXPECT_REPORT_COND(zeroCount.cstring(), "Return of 0 sized string pointer is forbidden", "0 == m_szLen");
}

TEST(CConstText, Equality) {
  const char* a1 = "abc";
  const std::string a2 = "abc";
  EXPECT_TRUE(CConstText(a1) == CConstText(a2.c_str()));
  CConstText five;
  (void)five.set(a1, 5);
  EXPECT_FALSE(CConstText(a1) == five);
  EXPECT_TRUE(CConstText(a1) != five);
  CConstText zero;
  (void)zero.set(a1, 0);
  EXPECT_TRUE(zero == five);  // a count of 0 compares by characters only
  EXPECT_FALSE(CConstText() == CConstText(a1));
  EXPECT_FALSE(CConstText("abd") == CConstText(a1));
}

}  // namespace
