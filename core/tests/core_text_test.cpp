#include "core_text.h"

#include <string>

#include "core_array.h"
#include "core_buffer_writer.h"
#include "tq_test.h"

using tqcore::CAutoText;
using tqcore::CConstText;
using tqcore::CHeapText;

namespace {

TEST(CHeapText, CapacityAndCutting) {
  CHeapText empty("");
  EXPECT_EQ(1u, empty.length());
  EXPECT_FALSE(empty.isEmpty());
  CHeapText none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_FALSE(none.isNIL());
  none = "abc";
  EXPECT_EQ(4u, none.length());
  EXPECT_STREQ("abc", none.cstring());
  CHeapText hi("hi");
  hi = "hello";
  EXPECT_STREQ("he", hi.cstring());
  EXPECT_EQ(3u, hi.length());
  EXPECT_EQ(2u, hi.set("xy", 2).get());
  EXPECT_EQ(2u, hi.length());
  CHeapText fromView(CConstText("view"));
  EXPECT_STREQ("view", fromView.cstring());
  EXPECT_EQ(5u, fromView.length());
  CHeapText moved(std::move(fromView));
  EXPECT_STREQ("view", moved.cstring());
  EXPECT_TRUE(fromView.isNIL());
  tqcore::CAutoBuffer<16> buf;
  tqcore::CBufferWriter(buf).writeCStringAt(0, "inbuf");
  CHeapText fromBuffer(buf);
  EXPECT_STREQ("inbuf", fromBuffer.cstring());
  EXPECT_EQ(6u, fromBuffer.length());
  EXPECT_REPORT_COND(hi = static_cast<const char*>(nullptr), "Input string pointer cannot be NULL", "nullptr == pStrIn");
  tqcore::CBuffer nil;
  EXPECT_REPORT_COND(CHeapText{nil}, "Capacity 0 is not allowed", "0 == buf.capacityInBytes()");
}

TEST(CAutoText, StoresAndCuts) {
  const std::string s255(255, 'a');
  CAutoText<256> whole(s255);
  EXPECT_EQ(256u, whole.length());
  EXPECT_EQ(s255, whole.str());
  const std::string s300(300, 'b');
  CAutoText<256> cut(s300.c_str());
  EXPECT_EQ(256u, cut.length());
  EXPECT_EQ(std::string(255, 'b'), cut.str());
  cut = "ab";
  EXPECT_EQ(3u, cut.length());
  EXPECT_EQ("ab", cut.str());
  CAutoText<256> copy = cut;
  EXPECT_TRUE(copy == cut);
  EXPECT_FALSE(copy != cut);
  copy = std::string("abc");
  EXPECT_TRUE(copy != cut);
  CAutoText<256> exact("xyz", 2);
  EXPECT_EQ(2u, exact.length());
  EXPECT_EQ("xy", exact.str());
  CAutoText<256> fromHeap{CHeapText("heap")};
  EXPECT_EQ("heap", fromHeap.str());
  CAutoText<256> fresh;
  EXPECT_TRUE(fresh.isEmpty());
  EXPECT_FALSE(fresh.isNIL());
}

TEST(CUnsafeTextFormat, FormatsAndCuts) {
  tqcore::CUnsafeTextFormat f("%d-%s", 7, "x");
  EXPECT_STREQ("7-x", f);
  tqcore::CUnsafeTextFormat small(4, "%s", "abcdef");
  EXPECT_STREQ("abc", small);
  tqcore::CUnsafeTextFormat real("%.2f", 2.5);
  EXPECT_STREQ("2.50", real);
  EXPECT_EQ(nullptr, tqcore::CText("abc", 4).cstring());
  EXPECT_EQ(nullptr, tqcore::CText().cstring());
}

TEST(CConstText, FromBuffer) {
  tqcore::CAutoBuffer<8> buf;
  tqcore::CBufferWriter(buf).writeCStringAt(0, "abc");
  CConstText v(buf);
  EXPECT_EQ(4u, v.length());
  EXPECT_STREQ("abc", v.cstring());
  tqcore::CBuffer nil;
  EXPECT_TRUE(CConstText(nil).isNIL());
  // No zero byte inside the buffer: measured within the buffer only.
  char raw[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(5u, CConstText(tqcore::CBuffer::AssumeInside(raw, 4, 4)).length());
}

}  // namespace
