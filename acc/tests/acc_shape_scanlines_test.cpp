#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "acc_shape.h"
#include "acc_oracle.h"
#include "tq_test.h"

namespace {

using tqacc::CShape;
using tqacc::SLine;
using Pix = std::vector<tqmath::Vec<uint64_t, 2>>;

CShape Shape(const Pix& outline, uint64_t side = 129) {
  CShape s;
  s.setGeometryImage2D(outline, side);
  return s;
}
std::vector<SLine> Sorted(std::vector<SLine> spans) {
  std::sort(spans.begin(), spans.end());
  return spans;
}
void ExpectRows(const std::vector<SLine>& spans, uint64_t firstRow, uint64_t lastRow, uint64_t first, uint64_t last) {
  ASSERT_EQ(lastRow - firstRow + 1, spans.size());
  const auto sorted = Sorted(spans);
  for (uint64_t k = 0; k < sorted.size(); ++k) {
    EXPECT_EQ(firstRow + k, sorted[k].szRow);
    EXPECT_EQ(first, sorted[k].szFirstColumn) << sorted[k].szRow;
    EXPECT_EQ(last, sorted[k].szLastColumn) << sorted[k].szRow;
  }
}

TEST(AccShapeScanlines, ListForms) {
  std::vector<SLine> spans;
  Shape({{10, 10}, {20, 10}, {20, 20}, {10, 20}}).scanlinesConvex(spans, 0);
  ExpectRows(spans, 10, 20, 10, 20);
  spans.clear();
  Shape({{100, 100}}, 10).scanlines(spans, 1000000);
  ExpectRows(spans, 95, 105, 95, 105);
  spans.clear();
  Shape({{5, 5}, {15, 5}}).scanlines(spans, 0);
  ExpectRows(spans, 5, 5, 5, 15);
  // Appends after what the list holds; an empty outline appends nothing.
  CShape().scanlines(spans, 0);
  CShape().scanlinesConvex(spans, 0);
  ASSERT_EQ(1u, spans.size());
  Shape({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).scanlines(spans, 0);
  ASSERT_EQ(4u, spans.size());
  EXPECT_EQ(5u, spans[0].szRow);
}

TEST(AccShapeScanlines, LShapeCoversBothPieces) {
  std::vector<SLine> spans;
  Shape({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}}).scanlines(spans, 0);
  std::vector<std::vector<bool>> covered(41, std::vector<bool>(41, false));
  for (const auto& s : spans)
    for (uint64_t x = s.szFirstColumn; x <= s.szLastColumn; ++x) covered[s.szRow][x] = true;
  for (int y = 0; y <= 40; ++y)
    for (int x = 0; x <= 40; ++x) EXPECT_EQ(x <= 20 || y <= 20, bool(covered[y][x])) << x << "," << y;
}

TEST(AccShapeScanlines, BufferChecks) {
  unsigned char memory[240] = {};
  tqcore::CBuffer nil = tqcore::CBuffer::NIL();
  const CShape square = Shape({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    tqcore::CExpected<uint64_t> result;
    const char* message;
  };
  auto nilConvex = square.scanlinesConvex(nil, 0);
  auto nilAll = square.scanlines(nil, 0);
  tqcore::CBuffer full = tqcore::CBuffer::AssumeMutableInside(memory, 24, 24);
  auto fullConvex = square.scanlinesConvex(full, 0);
  tqcore::CBuffer small = tqcore::CBuffer::CreateInside(memory, 239);
  auto tooSmall = square.scanlinesConvex(small, 0);
  tqcore::CBuffer room = tqcore::CBuffer::CreateInside(memory, sizeof(memory));
  auto empty = CShape().scanlinesConvex(room, 0);
  for (auto* c : {&nilConvex, &nilAll, &fullConvex, &tooSmall, &empty}) ASSERT_TRUE(c->isError());
  EXPECT_STREQ("Buffer is NIL", nilConvex.error().messageOnly());
  EXPECT_STREQ("Buffer is NIL", nilAll.error().messageOnly());
  EXPECT_STREQ("Buffer is FULL", fullConvex.error().messageOnly());
  EXPECT_STREQ("Not enough space in buffer", tooSmall.error().messageOnly());
  EXPECT_STREQ("Empty", empty.error().messageOnly());
  auto none = CShape().scanlines(nil, 0);  // no pieces: the buffer is not even checked
  ASSERT_FALSE(none.isError());
  EXPECT_EQ(0u, none.get());
}

// Ten whole spans of the eleven fit; the eleventh is refused whole, never cut.
TEST(AccShapeScanlines, BufferTooShortForTheLastSpan) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  const CShape square = Shape({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  for (const uint64_t capacity : {240u, 250u}) {
    std::vector<unsigned char> memory(capacity, 0xEE);
    tqcore::CBuffer buffer = tqcore::CBuffer::CreateInside(memory.data(), capacity);
    auto exp = square.scanlinesConvex(buffer, 0);
    ASSERT_TRUE(exp.isError());
    EXPECT_STREQ("Request outside boundaries", exp.error().messageOnly());
    EXPECT_EQ(240u, buffer.countInBytes());
    for (uint64_t k = 240; k < capacity; ++k) EXPECT_EQ(0xEE, memory[k]) << k;
    const std::string path = tqtest::TempDir() + "/spans.bin";
    tqtest::WriteFile(path, std::string(memory.begin(), memory.begin() + 240));
    const auto decoded = tqtest::RunProcess(
        {"/usr/bin/python3", "-c",
         "import struct,sys\nrows=sorted(struct.iter_unpack('<3Q', open(sys.argv[1],'rb').read()))\n"
         "print(len(rows), all(f==0 and l==10 for _,f,l in rows), len(set(r for r,_,_ in rows)), all(0<=r<=10 for r,_,_ in rows))",
         path});
    EXPECT_EQ("10 True 10 True\n", decoded.out) << decoded.err;
  }
}

TEST(AccShapeScanlines, OutlinesTooLargeForTheRaster) {
  // A 3,000-vertex outline: a square with 750 vertices, 20 pixels apart, along each side.
  Pix ring;
  const uint64_t n = 750, step = 20, side = n * step;
  for (uint64_t k = 0; k < n; ++k) ring.push_back({k * step, 0});
  for (uint64_t k = 0; k < n; ++k) ring.push_back({side, k * step});
  for (uint64_t k = 0; k < n; ++k) ring.push_back({side - k * step, side});
  for (uint64_t k = 0; k < n; ++k) ring.push_back({0, side - k * step});
  const CShape big = Shape(ring);
  std::vector<SLine> spans;
  big.scanlines(spans, 0);
  EXPECT_FALSE(spans.empty());
  EXPECT_TRUE(tqtest::Reports().empty());
  std::vector<unsigned char> memory(24 * spans.size());
  tqcore::CBuffer buffer = tqcore::CBuffer::CreateInside(memory.data(), memory.size());
  auto fine = big.scanlines(buffer, 0);
  ASSERT_FALSE(fine.isError()) << fine.error().messageOnly();
  EXPECT_EQ(spans.size(), fine.get());
  tqcore::CBuffer second = tqcore::CBuffer::CreateInside(memory.data(), memory.size());
  auto tight = big.scanlines(second, 100);
  ASSERT_TRUE(tight.isError());
  EXPECT_STREQ("Outline too large", tight.error().messageOnly());

  const CShape far = Shape({{0, 0}, {uint64_t(1) << 31, 0}, {0, 5}});
  std::vector<SLine> none;
  far.scanlinesConvex(none, 0);
  EXPECT_TRUE(none.empty());
  auto refused = far.scanlinesConvex(second, 0);
  ASSERT_TRUE(refused.isError());
  EXPECT_STREQ("Outline too large", refused.error().messageOnly());
}

TEST(AccShapeScanlines, RandomConvexPolygonsAreCovered) {
  TQACC_EXPECT_ORACLE_AGREES("shape_oracle.py", "tq_acc_shape_probe", "scanlines", "500");
}

}  // namespace
