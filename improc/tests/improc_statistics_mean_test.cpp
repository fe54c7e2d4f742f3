// The mean and deviation kernels: the conversions of a double to the four result types, the
// writing of three values behind a buffer's content (whole or not at all), and the deviation
// over a shape whose origin lies right of the image's left edge.
#include <cmath>
#include <limits>

#include "acc_shape.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "improc_statistics_mean.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;
using tqimproc::reduction::ToResult;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t k2p63 = 9223372036854775808ull;

TEST(ImprocMeanResults, EveryDoubleHasOneValueInEachResultType) {
  const struct {
    double in;
    unsigned int u32;
    uint64_t u64;
  } cases[] = {
      {2.9, 2, 2},
      {-1.0, 4294967295u, 18446744073709551615ull},
      {-0.9, 0, 0},
      {4294967296.5, 0, 4294967296ull},
      {4294967297.0, 1, 4294967297ull},
      {0x1p63, 0, k2p63},
      {1.5e19, 0, 15000000000000000000ull},
      {0x1p64, 0, k2p63},
      {-0x1p63, 0, k2p63},
      {-0x1p62, 0, 13835058055282163712ull},
      {kNaN, 0, k2p63},
      {kInf, 0, k2p63},
      {-kInf, 0, k2p63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.u32, ToResult<unsigned int>(c.in));
    EXPECT_EQ(c.u64, ToResult<uint64_t>(c.in));
  }
  EXPECT_EQ(kInf, ToResult<float>(1e300));
  EXPECT_EQ(-kInf, ToResult<float>(-1e300));
  EXPECT_EQ(16777216.0f, ToResult<float>(16777217.0));
  EXPECT_TRUE(std::isnan(ToResult<float>(kNaN)));
  EXPECT_EQ(0.1, ToResult<double>(0.1));
}

TEST(ImprocMeanResults, ThreeValuesAreWrittenWholeBehindTheContentOrNotAtAll) {
  const struct {
    uint64_t capacity, count;
    const char* error;
  } cases[] = {
      {12, 0, ""}, {16, 4, ""}, {13, 0, ""}, {12, 2, "Request outside boundaries"},
      {16, 8, "Request outside boundaries"}, {12, 12, "Request outside boundaries"},
  };
  const double values[3] = {1.5, -2.0, 3.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.capacity << " / " << c.count);
    tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(c.capacity, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CUnsafeBufferWriter w(b);
    std::memset(w.unsafeBytePtrAt(0), 0, c.capacity);
    w.clear();
    if (c.count > 0) w.nopWrite(c.count);
    EXPECT_EQ(c.error, ErrorOf(tqimproc::reduction::WriteTriple<float>(w, values)));
    if (*c.error) {
      EXPECT_EQ(c.count, b.countInBytes());
      for (uint64_t i = 0; i < c.capacity; ++i) EXPECT_EQ(0, w.unsafeBytePtrAt(i)[0]) << i;
    } else {
      EXPECT_EQ(c.count + 12, b.countInBytes());
      float got[3];
      std::memcpy(got, w.unsafeBytePtrAt(c.count), 12);
      EXPECT_EQ(1.5f, got[0]);
      EXPECT_EQ(-2.0f, got[1]);
      EXPECT_EQ(3.0f, got[2]);
    }
  }
}

TEST(ImprocMeanShape, TheShapeOriginMovesItsColumnsIntoTheImage) {
  // Row 0 holds 1, 2, 3, 4, 100; the shape covers columns 10..14 of its own grid, "x" is 10.
  tqacc::CImage2D image = Real32(5, 2, {1, 2, 3, 4, 100, 7, 7, 7, 7, 7});
  tqacc::CShape shape;
  shape.setGeometryImage2D({{10, 0}, {14, 0}, {14, 1}, {10, 1}}, 129);
  tqcore::CProperties& p = image.properties();
  ASSERT_FALSE(tqcore::PSet<unsigned int>(p, "is_roi", 1u).isError());
  ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(p, "shape", shape).isError());
  ASSERT_FALSE(tqcore::PSet<uint64_t>(p, "x", 10).isError());
  tqcore::CHeapBuffer means = tqcore::CHeapBuffer::Create(24, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  const double given[3] = {2.5, 0, 2.5};
  tqcore::CUnsafeBufferWriter(means).writeBytesAt(0, reinterpret_cast<const unsigned char*>(given), 24);
  tqcore::CHeapBuffer out = tqcore::CHeapBuffer::Create(24, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CBufferReader reader(means);
  tqcore::CUnsafeBufferWriter writer(out);
  ASSERT_EQ("", ErrorOf(tqimproc::imageStd<tqacc::SPixelF32, double>(image, 0, 3, 0, 0, false, reader, writer)));
  double got[3];
  std::memcpy(got, writer.unsafeBytePtrAt(0), 24);
  EXPECT_DOUBLE_EQ(1.118033988749895, got[0]);
  EXPECT_EQ(0.0, got[1]);
  EXPECT_DOUBLE_EQ(1.118033988749895, got[2]);
  // The mean over the same pixels: 2.5, in float.
  tqcore::CHeapBuffer mean = tqcore::CHeapBuffer::Create(12, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter meanWriter(mean);
  ASSERT_EQ("", ErrorOf(tqimproc::imageMean<tqacc::SPixelF32, float>(image, 0, 3, 0, 0, false, meanWriter)));
  float m[3];
  std::memcpy(m, meanWriter.unsafeBytePtrAt(0), 12);
  EXPECT_EQ(2.5f, m[0]);
  EXPECT_EQ(0.0f, m[1]);
  EXPECT_EQ(2.5f, m[2]);
  // Without "shape" the read's error comes back whole.
  tqacc::CImage2D bare = Real32(5, 2, std::vector<float>(10, 1.0f));
  ASSERT_FALSE(tqcore::PSet<unsigned int>(bare.properties(), "is_roi", 1u).isError());
  const std::string error = ErrorOf(tqimproc::imageMean<tqacc::SPixelF32, float>(bare, 0, 3, 0, 0, false, meanWriter));
  EXPECT_EQ(0u, error.rfind("Error shape ", 0)) << error;
  EXPECT_NE(std::string::npos, error.find("No property [shape]")) << error;
}

}  // namespace
