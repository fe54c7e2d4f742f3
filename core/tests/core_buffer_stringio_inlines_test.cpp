#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_stringio_inlines.h"
#include "core_type_system.h"
#include "tq_test.h"

namespace {

using tqcore::CBuffer;
using tqcore::CTypes;

tqcore::CAbstractBufferStringIO* IO(const char* publicName) {
  tqcore::CAbstractBufferStringIO* p = CTypes::BufferStringIO(CTypes::TypeIDForPublicType(publicName));
  EXPECT_NE(nullptr, p) << publicName;
  return p;
}

template <typename T>
CBuffer Over(const std::vector<T>& values, uint64_t count) {
  return CBuffer::AssumeInside(values.data(), values.size() * sizeof(T), count);
}

TEST(BufferStringIO, NumericScalars) {
  const std::vector<unsigned char> ff = {0xFF};
  EXPECT_EQ("-1", IO("int8")->tostring(Over(ff, 1), 0));
  EXPECT_EQ("255", IO("uint8")->tostring(Over(ff, 1), 0));
  const std::vector<float> f = {3.75f};
  EXPECT_EQ("4", IO("float32")->tostring(Over(f, 4), 0));
  EXPECT_EQ("3.75", IO("float32")->tostring(Over(f, 4), 1, 2));
  const std::vector<int32_t> two = {7, 8};
  EXPECT_EQ("7", IO("int32")->tostring(Over(two, 8), 0));
  const std::vector<uint64_t> big = {18446744073709551615ull};
  EXPECT_EQ("18446744073709551615", IO("size_t")->tostring(Over(big, 8), 1, 3));
  // A content shorter than one element is never read past its count.
  EXPECT_EQ("", IO("int32")->tostring(Over(two, 3), 0));
}

TEST(BufferStringIO, NumericArrays) {
  const std::vector<int32_t> v = {1, -2, 3};
  EXPECT_EQ("[1, -2, 3]", IO("vector<int32>")->tostring(Over(v, 12), 0));
  EXPECT_EQ("[1;-2;3]", IO("vector<int32>")->tostring(Over(v, 12), 2, 0, ";"));
  EXPECT_EQ("[1, -2, 3]", IO("vector<int32>")->tostring(Over(v, 12), 1, 5));
  EXPECT_EQ("[1]", IO("vector<int32>")->tostring(Over(v, 6), 0));
  EXPECT_EQ("[]", IO("vector<int32>")->tostring(Over(v, 3), 0));
  const std::vector<double> d = {1.5, 2.25};
  EXPECT_EQ("[1.500, 2.250]", IO("vector<float64>")->tostring(Over(d, 16), 1, 3));
  EXPECT_EQ("[2, 2]", IO("vector<float64>")->tostring(Over(d, 16), 0));
  const std::vector<int8_t> s8 = {-1, 65};
  EXPECT_EQ("[-1, 65]", IO("vector<int8>")->tostring(Over(s8, 2), 0));
}

TEST(BufferStringIO, Strings) {
  const std::vector<char> abc = {'a', 'b', 'c', '\0'};
  EXPECT_EQ("abc", IO("string")->tostring(Over(abc, 3), 0));
  EXPECT_EQ(std::string("abc\0", 4), IO("string")->tostring(Over(abc, 4), 0));
  const std::vector<char> two = {'a', 'b', '\0', 'c', 'd', '\0'};
  EXPECT_EQ("[ab, cd]", IO("vector<string>")->tostring(Over(two, 6), 0));
  EXPECT_EQ("[ab, cd]", IO("vector<string>")->tostring(Over(two, 6), 2, 0, ";"));
  const std::vector<char> gaps = {'a', '\0', '\0', 'b', '\0'};
  EXPECT_EQ("[a, b]", IO("vector<string>")->tostring(Over(gaps, 5), 0));
  const std::vector<char> nul = {'\0'};
  EXPECT_EQ("[]", IO("vector<string>")->tostring(Over(nul, 1), 0));
  // A last string without its terminator is shown; nothing past the content is read.
  EXPECT_EQ("[ab, c]", IO("vector<string>")->tostring(Over(two, 4), 0));
}

TEST(BufferStringIO, NilAndEmptyBuffersGiveEmptyText) {
  const std::vector<int32_t> v = {1};
  for (const char* name : {"int8", "uint16", "int32", "uint64", "float32", "float64", "string", "vector<int32>",
                           "vector<float64>", "vector<string>"}) {
    EXPECT_EQ("", IO(name)->tostring(CBuffer(), 0)) << name;
    EXPECT_EQ("", IO(name)->tostring(Over(v, 0), 0)) << name;
  }
}

TEST(BufferStringIO, OnlyTextsAreWrittenFromText) {
  EXPECT_EQ(4u, IO("string")->buffersize("abc"));
  EXPECT_EQ(0u, IO("int32")->buffersize("abc"));
  EXPECT_EQ(0u, IO("vector<string>")->buffersize("abc"));

  char mem[8] = {'x', 'y'};
  CBuffer b8 = CBuffer::AssumeMutableInside(mem, 8, 2);
  EXPECT_TRUE(IO("string")->fillbuffer("abc", b8));
  EXPECT_EQ(5u, b8.countInBytes());
  EXPECT_EQ(0, std::memcmp(mem, "xyabc", 5));

  // A text that does not fit whole is refused and the buffer kept as it was.
  char small[4] = {'x', 'y'};
  CBuffer b4 = CBuffer::AssumeMutableInside(small, 4, 2);
  EXPECT_FALSE(IO("string")->fillbuffer("abc", b4));
  EXPECT_EQ(2u, b4.countInBytes());
  CBuffer nil;
  EXPECT_FALSE(IO("string")->fillbuffer("abc", nil));

  CBuffer num = CBuffer::AssumeMutableInside(mem, 8, 2);
  EXPECT_FALSE(IO("int32")->fillbuffer("abc", num));
  EXPECT_EQ(2u, num.countInBytes());
}

TEST(BufferStringIO, RegisteredTypes) {
  for (uint32_t id : {0u, 1u, 13u, 14u, 15u, 16u, 28u}) EXPECT_EQ(nullptr, CTypes::BufferStringIO(id)) << id;
  for (uint32_t id = 2; id <= 12; ++id) EXPECT_NE(nullptr, CTypes::BufferStringIO(id)) << id;
  for (uint32_t id = 17; id <= 27; ++id) EXPECT_NE(nullptr, CTypes::BufferStringIO(id)) << id;
}

}  // namespace
