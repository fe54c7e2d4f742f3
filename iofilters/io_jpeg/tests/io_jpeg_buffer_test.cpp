// The operation "Jpeg2Buffer": the caller's heap buffer receives the whole stream, sized to the
// image's raw size or grown to the stream when the stream is longer, and decodes (PIL) to the
// image within JPEG loss.
#include "io_jpeg_support.h"

namespace {

using namespace tqiojpegtest;

using JpegBuffer = JpegPlugin;

tqcore::CExpected<bool> Encode(tqcore::CHeapBuffer& buffer, const tqacc::CImage2D& image,
                               const tqcore::CProperties& options = tqcore::CProperties()) {
  TQ_TRACE_MODULE("io_jpeg_buffer_test");
  TQ_TRACE_SCOPE("Encode");
  auto operation = Operations().__fastlet<tqiojpeg::Jpeg2BufferFastlet>("Jpeg2Buffer", ___ct);
  EXPECT_TRUE(operation != nullptr);
  if (!operation) return tqcore::CError(__LINE__, "", "", "no operation", tqcore::CError::kERROR, 0);
  return operation(buffer, image, options);
}

std::string Content(const tqcore::CHeapBuffer& buffer) {
  tqcore::CUnsafeBufferReader reader(buffer);
  return std::string(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), buffer.countInBytes());
}

TEST_F(JpegBuffer, StreamsDecodeToTheImage) {
  TQIOJPEG_NEED_PIL();
  EXPECT_EQ("io_jpeg", Operations().moduleForFastlet("Jpeg2Buffer"));
  const struct {
    uint32_t w, h;
    tqacc::PixelType type;
  } cases[] = {{640, 480, tqacc::RGB24}, {1, 1, tqacc::RGB24}, {33, 7, tqacc::GRAY8}, {64, 16, tqacc::ABGR}};
  tqcore::CProperties options;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint32_t>(options, "compression_ratio", 95)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + tqacc::PixelTypeToString(c.type));
    const uint32_t w = c.w, h = c.h;
    const tqacc::CImage2D image = MakeImage(w, h, c.type, [&](uint32_t x, uint32_t y, uint32_t s) {
      return tqacc::ABGR == c.type ? (0 == s ? uint8_t(255) : Smooth(x, y, 3 - s, w, h)) : Smooth(x, y, s, w, h);
    });
    tqcore::CHeapBuffer buffer;
    ASSERT_EQ("", ErrorOf(Encode(buffer, image, options)));
    const std::string stream = Content(buffer);
    ASSERT_GT(stream.size(), 4u);
    EXPECT_EQ("\xFF\xD8", stream.substr(0, 2));
    EXPECT_EQ("\xFF\xD9", stream.substr(stream.size() - 2));
    // The capacity is the raw size, or the stream's length when the stream is longer.
    EXPECT_EQ(std::max<uint64_t>(image.sizeInBytes(), stream.size()), buffer.capacityInBytes());
    const std::string path = Path("stream.jpg");
    tqtest::WriteFile(path, stream);
    const SPilImage pil = PilDecode(path);
    EXPECT_EQ(w, pil.width);
    EXPECT_EQ(h, pil.height);
    EXPECT_LE(MaxDifference(pil.rgb, AsRgb(image)), 16);
  }
}

TEST_F(JpegBuffer, TheStreamEqualsTheFileTheSaverWrites) {
  const tqacc::CImage2D image =
      MakeImage(100, 60, tqacc::RGB24, [](uint32_t x, uint32_t y, uint32_t s) { return Smooth(x, y, s, 100, 60); });
  tqcore::CHeapBuffer buffer;
  ASSERT_EQ("", ErrorOf(Encode(buffer, image)));
  const std::string path = Path("same.jpg");
  ASSERT_EQ("", ErrorOf(SaveImage(path, image)));
  EXPECT_EQ(tqtest::ReadFile(path), Content(buffer));
}

TEST_F(JpegBuffer, ABufferOfTheRightSizeIsReusedAndOthersAreResized) {
  const tqacc::CImage2D image =
      MakeImage(64, 64, tqacc::RGB24, [](uint32_t x, uint32_t y, uint32_t s) { return Smooth(x, y, s, 64, 64); });
  const uint64_t raw = image.sizeInBytes();
  // Already the raw size: kept as it is (asking the core to reallocate to the same size is a
  // bug report).
  tqcore::CHeapBuffer exact = tqcore::CHeapBuffer::Create(raw, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  ASSERT_FALSE(exact.isNIL());
  EXPECT_NO_REPORT(EXPECT_EQ("", ErrorOf(Encode(exact, image))));
  EXPECT_EQ(raw, exact.capacityInBytes());
  const std::string expected = Content(exact);
  // Smaller or larger blocks, with old content, come back at the raw size with the same stream.
  for (uint64_t size : {uint64_t(16), raw * 3}) {
    tqcore::CHeapBuffer other = tqcore::CHeapBuffer::Create(size, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CUnsafeBufferWriter writer(other);
    (void)writer.appendBytes(8, "oldbytes");
    EXPECT_NO_REPORT(EXPECT_EQ("", ErrorOf(Encode(other, image))));
    EXPECT_EQ(raw, other.capacityInBytes());
    EXPECT_EQ(expected, Content(other));
  }
  // A second encoding into the same buffer starts again at offset 0.
  EXPECT_NO_REPORT(EXPECT_EQ("", ErrorOf(Encode(exact, image))));
  EXPECT_EQ(expected, Content(exact));
}

TEST_F(JpegBuffer, RefusedImagesLeaveTheBufferAlone) {
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(32, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter writer(buffer);
  (void)writer.appendBytes(5, "keep!");
  for (const tqacc::CImage2D& image : {tqacctest::InRAM(4, 4, tqacc::GRAY16), tqacctest::InRAM(4, 4, tqacc::REAL32),
                                       tqacc::CImage2D()}) {
    EXPECT_EQ("Unsupported pixel type for JPEG.", ErrorOf(Encode(buffer, image)));
    EXPECT_EQ("keep!", Content(buffer));
    EXPECT_EQ(32u, buffer.capacityInBytes());
  }
}

}  // namespace
