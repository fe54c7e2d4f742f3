// The extremes with their positions, through the named kernels: the room of the position
// buffer, ties and restarts, non-finite pixels, the conversions to the result types, and the
// replicas that the shape form may drop before it gives up.
#include <cfloat>
#include <limits>

#include "acc_shape.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "improc_statistics.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;
using tqacc::CImage2D;
using tqacc::SPixelComplexF32;
using tqacc::SPixelF32;
using tqacc::SPixelF64;
using tqacc::SPixelGray8;
using Positions = std::vector<std::pair<uint64_t, uint64_t>>;

tqcore::CHeapBuffer Buffer(uint64_t n) {
  tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(n, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter w(b);
  std::memset(w.unsafeBytePtrAt(0), 0xAB, n);
  w.nopWrite(n);
  return b;
}
std::vector<uint8_t> Bytes(tqcore::CBuffer& b) {
  tqcore::CUnsafeBufferWriter w(b);
  return std::vector<uint8_t>(w.unsafeBytePtrAt(0), w.unsafeBytePtrAt(0) + w.capacityInBytes());
}
Positions Records(tqcore::CBuffer& b) {
  const std::vector<uint8_t> bytes = Bytes(b);
  Positions out;
  for (uint64_t i = 0; i + 16 <= b.countInBytes(); i += 16) {
    uint64_t xy[2];
    std::memcpy(xy, bytes.data() + i, 16);
    out.emplace_back(xy[0], xy[1]);
  }
  return out;
}
bool ZeroAfterRecords(tqcore::CBuffer& b) {
  const std::vector<uint8_t> bytes = Bytes(b);
  return std::all_of(bytes.begin() + b.countInBytes(), bytes.end(), [](uint8_t v) { return v == 0; });
}
CImage2D Gray8(uint32_t w, uint32_t h, const std::vector<uint8_t>& values) {
  return ImageOf<SPixelGray8>(w, h, values, [](SPixelGray8& p, uint8_t v) { p.btPx = v; });
}
CImage2D Real64(uint32_t w, uint32_t h, const std::vector<double>& values) {
  return ImageOf<SPixelF64>(w, h, values, [](SPixelF64& p, double v) { p.f8Px = v; });
}

TEST(ImprocExtreme, TheRoomKeepsTheFirstPositionsInScanOrder) {
  const CImage2D image = Gray8(3, 2, std::vector<uint8_t>(6, 7));
  const std::string room = "Error. The input buffer must contain at least 1 items capacity to store maximum coordinates (x,y).";
  const struct {
    uint64_t bytes;
    Positions kept;
  } cases[] = {{16, {{0, 0}}}, {20, {{0, 0}}}, {32, {{0, 0}, {1, 0}}}, {40, {{0, 0}, {1, 0}}},
               {48, {{0, 0}, {1, 0}, {2, 0}}}, {16 * 10, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    uint8_t v = 0;
    tqcore::CHeapBuffer b = Buffer(c.bytes);
    EXPECT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelGray8, uint8_t>(image, 0, 2, 0, 1, v, b)));
    EXPECT_EQ(7, v);
    EXPECT_EQ(c.kept, Records(b));
    EXPECT_TRUE(ZeroAfterRecords(b));
  }
  uint8_t v = 9;
  tqcore::CHeapBuffer b = Buffer(15);
  EXPECT_EQ(room, ErrorOf(tqimproc::computeMaxImg<SPixelGray8, uint8_t>(image, 0, 2, 0, 1, v, b)));
  EXPECT_EQ(9, v);
  EXPECT_EQ(0u, b.countInBytes());
  EXPECT_EQ(std::vector<uint8_t>(15, 0), Bytes(b));
  tqcore::CBuffer nil;
  EXPECT_EQ("Error. The input buffer must contain at least 1 items capacity to store minimum coordinates (x,y).",
            ErrorOf(tqimproc::computeMinImg<SPixelGray8, uint8_t>(image, 0, 2, 0, 1, v, nil)));
}

TEST(ImprocExtreme, ComplexPixelsTieOnTheirModulus) {
  const CImage2D image = ImageOf<SPixelComplexF32>(
      5, 1, std::vector<std::pair<float, float>>{{3, 4}, {4, 3}, {0, 5}, {-5, 0}, {1, 1}},
      [](SPixelComplexF32& p, std::pair<float, float> v) { p.vPx.m_v[0] = v.first, p.vPx.m_v[1] = v.second; });
  float v = 0;
  tqcore::CHeapBuffer b = Buffer(16 * 8);
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelComplexF32, float>(image, 0, 4, 0, 0, v, b)));
  EXPECT_EQ(5.0f, v);
  EXPECT_EQ((Positions{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), Records(b));
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelComplexF32, float>(image, 0, 4, 0, 0, v, b)));
  EXPECT_FLOAT_EQ(std::sqrt(2.0f), v);
  EXPECT_EQ((Positions{{4, 0}}), Records(b));
}

TEST(ImprocExtreme, ANewExtremeRestartsTheListAndZeroesWhatWasWritten) {
  // Ties of 5 first, then a larger 9 and a tie of it; absolute positions within the window.
  const CImage2D image = Gray8(6, 3, {0, 0, 0, 0, 0, 0,  //
                                      0, 5, 5, 5, 9, 0,  //
                                      0, 9, 5, 0, 0, 0});
  for (uint64_t room : {2, 8}) {
    uint8_t v = 0;
    tqcore::CHeapBuffer b = Buffer(room * 16);
    ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelGray8, uint8_t>(image, 1, 4, 1, 2, v, b)));
    EXPECT_EQ(9, v);
    EXPECT_EQ((Positions{{4, 1}, {1, 2}}), Records(b));
    EXPECT_TRUE(ZeroAfterRecords(b));
  }
  uint8_t v = 0;
  tqcore::CHeapBuffer b = Buffer(16);
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelGray8, uint8_t>(image, 1, 4, 1, 2, v, b)));
  EXPECT_EQ(0, v);
  EXPECT_EQ((Positions{{3, 2}}), Records(b));
}

TEST(ImprocExtreme, NonFinitePixelsAreSkippedAndAnEmptyRegionGivesTheStartValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const CImage2D image = Real32(3, 1, {nan, inf, -inf});
  tqcore::CHeapBuffer b = Buffer(48);
  float f = 0;
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF32, float>(image, 0, 2, 0, 0, f, b)));
  EXPECT_EQ(-inf, f);
  EXPECT_EQ(0u, b.countInBytes());
  EXPECT_EQ(std::vector<uint8_t>(48, 0), Bytes(b));
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF32, float>(image, 0, 2, 0, 0, f, b)));
  EXPECT_EQ(inf, f);
  double d = 0;
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF32, double>(image, 0, 2, 0, 0, d, b)));
  EXPECT_EQ(-DBL_MAX, d);
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF32, double>(image, 0, 2, 0, 0, d, b)));
  EXPECT_EQ(DBL_MAX, d);
  uint8_t u8 = 1;
  uint16_t u16 = 1;
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF32, uint8_t>(image, 0, 2, 0, 0, u8, b)));
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF32, uint16_t>(image, 0, 2, 0, 0, u16, b)));
  EXPECT_EQ(0, u8);
  EXPECT_EQ(0, u16);
  // A finite pixel among them is the extreme; +inf never is.
  const CImage2D mixed = Real32(4, 1, {inf, 2.5f, nan, -1.0f});
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF32, float>(mixed, 0, 3, 0, 0, f, b)));
  EXPECT_EQ(2.5f, f);
  EXPECT_EQ((Positions{{1, 0}}), Records(b));
}

TEST(ImprocExtreme, ConversionsToTheResultTypesAreDefinedForEveryValue) {
  const struct {
    double value;
    uint8_t u8;
    uint16_t u16;
    float f;
  } cases[] = {
      {300.7, 44, 300, 300.7f},
      {-3.5, 253, 65533, -3.5f},
      {16777217.0, 1, 1, 16777216.0f},
      {4294967296.0, 0, 0, 4294967296.0f},
      {1e300, 0, 0, std::numeric_limits<float>::infinity()},
      {-1e300, 0, 0, -std::numeric_limits<float>::infinity()},
      {double(FLT_MAX) + 0x1p102, 0, 0, FLT_MAX},  // below the half-way point beyond the largest float
      {double(FLT_MAX) + 0x1p103, 0, 0, std::numeric_limits<float>::infinity()},  // the half-way point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const CImage2D image = Real64(1, 1, {c.value});
    tqcore::CHeapBuffer b = Buffer(16);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    float f = 0;
    double d = 0;
    ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF64, uint8_t>(image, 0, 0, 0, 0, u8, b)));
    ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF64, uint16_t>(image, 0, 0, 0, 0, u16, b)));
    ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF64, float>(image, 0, 0, 0, 0, f, b)));
    ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF64, double>(image, 0, 0, 0, 0, d, b)));
    EXPECT_EQ(c.u8, u8);
    EXPECT_EQ(c.u16, u16);
    EXPECT_EQ(c.f, f);
    EXPECT_EQ(c.value, d);
  }
}

TEST(ImprocExtreme, TheStartValueTiesLikeAnyOther) {
  const CImage2D image = Real64(3, 1, {-DBL_MAX, 1.0, -DBL_MAX});
  tqcore::CHeapBuffer b = Buffer(48);
  double d = 0;
  ASSERT_TRUE(ValueOf(tqimproc::computeMinImg<SPixelF64, double>(image, 0, 2, 0, 0, d, b)));
  EXPECT_EQ((Positions{{0, 0}, {2, 0}}), Records(b));
  const CImage2D low = Real64(2, 1, {-DBL_MAX, -DBL_MAX});
  ASSERT_TRUE(ValueOf(tqimproc::computeMaxImg<SPixelF64, double>(low, 0, 1, 0, 0, d, b)));
  EXPECT_EQ(-DBL_MAX, d);
  EXPECT_EQ((Positions{{0, 0}, {1, 0}}), Records(b));
}

// The shape form drops replicas beyond the room with a warning each and fails on the 101st of
// one call; the count is not restarted by a new extreme. 51 x 3 REAL32 pixels; the shape covers
// rows 0 and 1, or rows 0 to 2.
TEST(ImprocExtreme, TheShapeFormGivesUpAfterOneHundredDroppedReplicas) {
  for (bool maximum : {true, false}) {
    SCOPED_TRACE(maximum);
    const float first = maximum ? 5.0f : 7.0f, second = maximum ? 7.0f : 5.0f;
    std::vector<float> values(153, maximum ? 1.0f : 9.0f);
    for (int i = 0; i < 102; ++i) values[i] = i < 60 ? first : second;
    values[102] = second;
    CImage2D image = Real32(51, 3, values);
    ASSERT_FALSE(tqcore::PSet<unsigned int>(image.properties(), "is_roi", 1u).isError());
    for (uint64_t lastRow : {1, 2}) {
      tqacc::CShape shape;
      shape.setGeometryImage2D({{0, 0}, {50, 0}, {50, lastRow}, {0, lastRow}}, 129);
      ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(image.properties(), "shape", shape).isError());
      float v = 0;
      tqcore::CHeapBuffer b = Buffer(16);
      auto r = maximum ? tqimproc::imageMax<SPixelF32, float>(image, 0, 50, 0, 2, v, b)
                       : tqimproc::imageMin<SPixelF32, float>(image, 0, 50, 0, 2, v, b);
      if (1 == lastRow) {
        EXPECT_TRUE(ValueOf(std::move(r)));
        EXPECT_EQ(second, v);
      } else {
        EXPECT_EQ(maximum ? "Too many maximum pixel." : "Too many minimum pixel.", ErrorOf(std::move(r)));
        EXPECT_EQ(0, v);
      }
      EXPECT_EQ((Positions{{9, 1}}), Records(b));
    }
  }
  // The rectangle form drops them silently.
  const CImage2D flat = Real32(200, 1, std::vector<float>(200, 3.0f));
  float v = 0;
  tqcore::CHeapBuffer b = Buffer(16);
  EXPECT_TRUE(ValueOf(tqimproc::imageMax<SPixelF32, float>(flat, 0, 199, 0, 0, v, b)));
  EXPECT_EQ((Positions{{0, 0}}), Records(b));
}

}  // namespace
