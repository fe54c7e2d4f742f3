// Asynchronous analysis results: counts, bounds, shared images and buffers, independent
// property sets.
#include <stdexcept>
#include <string>
#include <vector>

#include "acc_image2d_async_result.h"
#include "acc_image2d_support.h"
#include "core_property_io.h"
#include "tq_test.h"

TQ_TRACE_MODULE("acc_image2d_async_result_test");

namespace {

TEST(AccImage2DAsyncResult, AnEmptyResultHasNothingToHandOut) {
  const tqacc::CImage2DAsyncResult empty;
  EXPECT_EQ(0u, empty.propertiesCount());
  EXPECT_EQ(0u, empty.bufferCount());
  EXPECT_EQ(0u, empty.imageCount());
  EXPECT_THROW((void)empty.propertiesAt(0), std::out_of_range);
  EXPECT_THROW((void)empty.bufferAt(0), std::out_of_range);
  EXPECT_THROW((void)empty.imageAt(0), std::out_of_range);
}

TEST(AccImage2DAsyncResult, KeepsEachLengthAndChecksEachBound) {
  struct SCase {
    size_t properties, buffers, images;
  };
  for (const SCase& c : {SCase{3, 1, 0}, SCase{0, 2, 5}, SCase{1, 1, 1}}) {
    std::vector<tqcore::CProperties> properties(c.properties);
    for (size_t i = 0; i < c.properties; ++i) tqcore::PSet<uint64_t>(properties[i], "i", i);
    std::vector<tqcore::CBuffer> buffers(c.buffers);
    std::vector<tqacc::CImage2D> images;
    for (size_t i = 0; i < c.images; ++i) images.push_back(tqacctest::InRAM(uint32_t(i + 1), 1, tqacc::GRAY8));
    const tqacc::CImage2DAsyncResult result(properties, buffers, images);
    EXPECT_EQ(c.properties, result.propertiesCount());
    EXPECT_EQ(c.buffers, result.bufferCount());
    EXPECT_EQ(c.images, result.imageCount());
    for (size_t i = 0; i < c.properties; ++i) EXPECT_EQ(i, tqcore::PGet<uint64_t>(result.propertiesAt(i), "i", 99));
    for (size_t i = 0; i < c.images; ++i) EXPECT_EQ(i + 1, result.imageAt(i).widthInPixel());
    EXPECT_THROW((void)result.propertiesAt(c.properties), std::out_of_range);
    EXPECT_THROW((void)result.bufferAt(c.buffers), std::out_of_range);
    EXPECT_THROW((void)result.imageAt(c.images), std::out_of_range);
    EXPECT_THROW((void)result.imageAt(~uint64_t(0)), std::out_of_range);
  }
}

TEST(AccImage2DAsyncResult, ImagesAndBuffersShareTheirMemoryPropertySetsDoNot) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  std::vector<tqcore::CProperties> properties(1);
  tqcore::PSet<std::string>(properties[0], "result", "OK");
  const std::vector<tqcore::CBuffer> buffers = {tqcore::CBuffer::AssumeMutableInside(bytes.data(), bytes.size(), 4)};
  const tqacc::CImage2D image = tqacctest::InRAM(2, 2, tqacc::GRAY16);
  const tqacc::CImage2DAsyncResult result(properties, buffers, {image});

  *tqacctest::CTestImage(image).wpixel(1, 1).get() = 0xAB;
  EXPECT_EQ(0xAB, *tqacctest::CTestImage(result.imageAt(0)).wpixel(1, 1).get());
  bytes[2] = 30;
  EXPECT_EQ(4u, result.bufferAt(0).countInBytes());
  EXPECT_EQ("01021e04", result.bufferAt(0).toHex());

  tqcore::PSet<std::string>(properties[0], "result", "CHANGED");
  EXPECT_EQ("OK", tqcore::PGet<std::string>(result.propertiesAt(0), "result", ""));
}

}  // namespace
