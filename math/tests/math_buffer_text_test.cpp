// Math values held in byte buffers: their text through the registered buffer text converters,
// and the core's buffer rules for one vector and one matrix type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_type_system.h"
#include "math_mat_inlines.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using tqcore::CBuffer;
using tqcore::CTypes;
using tqmath::Mat;
using tqmath::Vec;

// A buffer over bytes kept by the caller, its content the first `count` of them.
CBuffer Over(const std::vector<unsigned char>& bytes, uint64_t count) {
  return CBuffer::AssumeInside(bytes.data(), bytes.size(), count);
}
template <typename T>
std::vector<unsigned char> BytesOf(const T& value) {
  std::vector<unsigned char> b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}
template <typename T>
uint32_t Id() {
  return tqcore::GetTypeIDHelper<T>::GetTypeID();
}

TEST(MathBufferText, VectorsAndMatrices) {
  const auto v3 = BytesOf(Vec<int, 3>{1, -2, 3});
  const auto f2 = BytesOf(Vec<float, 2>{1.75f, -0.25f});
  const auto d2 = BytesOf(Vec<double, 2>{0.5, -2});
  const std::vector<unsigned char> ffff07{0xFF, 0xFF, 0x07, 0x00};
  const auto z2 = BytesOf(Vec<uint64_t, 2>{UINT64_MAX, 0});
  const auto i2 = BytesOf(Vec<int, 3>{1, 2, 3});  // 12 bytes read as a Vec<int,2>
  const auto m3 = BytesOf(Mat<int, 3, 3>());
  Mat<float, 2, 2> mf;
  mf.m_a[0] = 1.75f, mf.m_a[1] = -2, mf.m_a[2] = 0.25f, mf.m_a[3] = 4;
  const auto f22 = BytesOf(mf);
  const int eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // two 2x2 matrices one after the other
  std::vector<unsigned char> two(sizeof(eight));
  std::memcpy(two.data(), eight, sizeof(eight));
  Mat<double, 2, 2> md;
  md.m_a[0] = 1, md.m_a[1] = 2, md.m_a[2] = 3, md.m_a[3] = 4;
  const auto d22 = BytesOf(md);
  const auto io = [](uint32_t id) { return CTypes::BufferStringIO(id); };
  EXPECT_EQ("[1, -2, 3]", io(Id<Vec<int, 3>>())->tostring(Over(v3, 12), 0));
  EXPECT_EQ("[1 | -2 | 3]", io(Id<Vec<int, 3>>())->tostring(Over(v3, 12), 2, 6, " | "));
  EXPECT_EQ("[1 | -2 | 3]", io(Id<Vec<int, 3>>())->tostring(Over(v3, 12), 3, 6, " | ", "unread"));
  EXPECT_EQ("[2, -0]", io(Id<Vec<float, 2>>())->tostring(Over(f2, 8), 0));
  EXPECT_EQ("[1.75;-0.25]", io(Id<Vec<float, 2>>())->tostring(Over(f2, 8), 2, 2, ";"));
  EXPECT_EQ("[0.500, -2.000]", io(Id<Vec<double, 2>>())->tostring(Over(d2, 16), 1, 3));
  EXPECT_EQ("[65535, 7]", io(Id<Vec<unsigned short, 2>>())->tostring(Over(ffff07, 4), 0));
  EXPECT_EQ("[-1, 7]", io(Id<Vec<short, 2>>())->tostring(Over(ffff07, 4), 0));
  EXPECT_EQ("[18446744073709551615, 0]", io(Id<Vec<uint64_t, 2>>())->tostring(Over(z2, 16), 0));
  EXPECT_EQ("[12]", io(Id<Vec<int, 2>>())->tostring(Over(i2, 8), 2, 0, ""));
  EXPECT_EQ("[1, 2]", io(Id<Vec<int, 2>>())->tostring(Over(i2, 12), 0));  // the third number is not read
  EXPECT_EQ("[1]", io(Id<Vec<int, 2>>())->tostring(Over(i2, 7), 0));     // one whole element
  EXPECT_EQ("[]", io(Id<Vec<short, 2>>())->tostring(Over(ffff07, 1), 0));
  EXPECT_EQ("", io(Id<Vec<short, 2>>())->tostring(Over(ffff07, 0), 0));
  EXPECT_EQ("", io(Id<Vec<short, 2>>())->tostring(CBuffer::NIL(), 0));

  EXPECT_EQ("[[1, 0, 0], [0, 1, 0], [0, 0, 1]]", io(Id<Mat<int, 3, 3>>())->tostring(Over(m3, 36), 0));
  EXPECT_EQ("[[1;0;0];[0;1;0];[0;0;1]]", io(Id<Mat<int, 3, 3>>())->tostring(Over(m3, 36), 2, 5, ";"));
  EXPECT_EQ("[[2, -2], [0, 4]]", io(Id<Mat<float, 2, 2>>())->tostring(Over(f22, 16), 0));
  EXPECT_EQ("[[1.75, -2.00], [0.25, 4.00]]", io(Id<Mat<float, 2, 2>>())->tostring(Over(f22, 16), 1, 2));
  EXPECT_EQ("[[1, 2], [3, 4], [5, 6], [7, 8]]", io(Id<Mat<int, 2, 2>>())->tostring(Over(two, 32), 0));
  EXPECT_EQ("[[1, 2], [3, 4]]", io(Id<Mat<int, 2, 2>>())->tostring(Over(two, 20), 0));
  EXPECT_EQ("[]", io(Id<Mat<int, 2, 2>>())->tostring(Over(two, 6), 0));
  EXPECT_EQ("[]", io(Id<Mat<int, 2, 2>>())->tostring(Over(two, 3), 0));
  EXPECT_EQ("[[1.02.0][3.04.0]]", io(Id<Mat<double, 2, 2>>())->tostring(Over(d22, 32), 2, 1, ""));
  EXPECT_EQ("", io(Id<Mat<double, 2, 2>>())->tostring(CBuffer::NIL(), 0));
}

TEST(MathBufferText, NoBufferFormFromText) {
  for (uint32_t id : {Id<Vec<int, 2>>(), Id<Mat<double, 4, 4>>()}) {
    unsigned char memory[16] = {7};
    CBuffer b = CBuffer::CreateInside(memory, sizeof(memory));
    EXPECT_EQ(0u, CTypes::BufferStringIO(id)->buffersize("[1,2]"));
    EXPECT_TRUE(CTypes::BufferStringIO(id)->fillbuffer("[1,2]", b));
    EXPECT_EQ(0u, b.countInBytes());
    EXPECT_EQ(7, memory[0]);
  }
}

// The core's buffer rules, for one vector and one matrix type: a value set without room for a
// whole one is "No space"; reading a value from a shorter content is a bug report that gives
// a zero value, never an address past the content.
TEST(MathBufferRules, ShortRoomAndShortContent) {
  for (uint32_t id : {Id<Vec<double, 3>>(), Id<Mat<int, 2, 2>>()}) {
    const uint64_t width = id == Id<Vec<double, 3>>() ? 24 : 16;
    std::vector<unsigned char> memory(width + 8, 0xAB);
    CBuffer b = CBuffer::CreateInside(memory.data(), width + 8);
    const std::vector<unsigned char> value(width, 1);
    ASSERT_TRUE(CTypes::BufferSetter(id)->set(b, value.data(), width).get());
    auto again = CTypes::BufferSetter(id)->set(b, value.data(), width);
    ASSERT_TRUE(again.isError()) << id;
    EXPECT_STREQ("No space", again.error().messageOnly());
    EXPECT_EQ(width, b.countInBytes());

    tqtest::CReturningHandler returning;
    tqtest::ClearReports();
    const CBuffer shorter = Over(memory, width - 1);
    const auto* p = static_cast<const unsigned char*>(CTypes::BufferGetter(id)->get(shorter));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(std::vector<unsigned char>(width, 0), std::vector<unsigned char>(p, p + width));
    EXPECT_EQ(1u, tqtest::Reports().size()) << id;
  }
}

}  // namespace
