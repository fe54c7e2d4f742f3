// Pixel addresses: RAM and mapped handlers, the scanline reader and writer, the typed accessors
// and images over caller buffers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_console.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

TEST(AccImage2DAccess, RamAddressesAndRangeErrors) {
  const CImage2D image = InRAM(3, 2, tqacc::RGBA);
  tqacc::CImage2DReader reader(image);
  const unsigned char* p00 = ValueOf(reader.scanlineAt(0, 0));
  const unsigned char* p21 = ValueOf(reader.scanlineAt(2, 1));
  EXPECT_EQ(20, p21 - p00);
  EXPECT_EQ(p21, reader.unsafeScanlineAt(tqmath::Vec<uint64_t, 2>{2, 1}));
  EXPECT_EQ("X out of range", ErrorOf(reader.scanlineAt(3, 0)));
  EXPECT_EQ("Y out of range", ErrorOf(reader.scanlineAt(0, 2)));
  EXPECT_EQ(nullptr, reader.unsafeScanlineAt(3, 0));
  EXPECT_EQ(nullptr, reader.unsafeScanlineAt(0, 2));
  CTestImage raw(image);
  EXPECT_EQ("X out of range", ErrorOf(raw.rpixel(3, 2)));
  EXPECT_EQ(3u, reader.widthInPixel());
  EXPECT_EQ(4u, reader.depthInBytes());
  EXPECT_EQ(tqacc::RGBA, reader.pixelType());
}

// New RAM images and RAM temporaries start their pixels on a 64-byte line, whatever the depth
// and width; rows stay packed (pitch = depth * width).
TEST(AccImage2DAccess, RamPixelsStartOn64ByteLines) {
  struct Case {
    uint32_t w, h;
    tqacc::PixelType type;
    uint64_t depth;
  };
  const Case cases[] = {{1, 2, tqacc::GRAY8, 1},    {3, 5, tqacc::GRAY8, 1},    {7, 3, tqacc::RGB24, 3},
                        {5, 2, tqacc::GRAY16, 2},   {9, 4, tqacc::REAL32, 4},   {33, 2, tqacc::CPXF32, 8},
                        {17, 3, tqacc::CPXF64, 16}, {513, 2, tqacc::CPXF64, 16}};
  // Several at once so that no one of them gets a block that is aligned only by chance of reuse.
  std::vector<CImage2D> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " depth " + std::to_string(c.depth));
    kept.push_back(InRAM(c.w, c.h, c.type));
    tqacc::CImage2DReader reader(kept.back());
    const unsigned char* p00 = ValueOf(reader.scanlineAt(0, 0));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p00) % 64);
    const unsigned char* p01 = ValueOf(reader.scanlineAt(0, 1));
    EXPECT_EQ(c.depth * c.w, uint64_t(p01 - p00));
  }
  std::string path;
  const CImage2D temp =
      ValueOf(tqacc::CImage2DUtility::NewTempImage("", "tmpA", "CPXF32", {31, 3}, true, path));
  tqacc::CImage2DReader reader(temp);
  const unsigned char* p00 = ValueOf(reader.scanlineAt(0, 0));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p00) % 64);
  EXPECT_EQ(31u * 8u, uint64_t(ValueOf(reader.scanlineAt(0, 1)) - p00));
  EXPECT_EQ(0, p00[0]);
}

TEST(AccImage2DAccess, UnboundAndNilReaders) {
  tqacc::CImage2DReader unbound;
  EXPECT_TRUE(unbound.isNIL());
  EXPECT_FALSE(unbound.isSubImage());
  EXPECT_EQ(0u, unbound.widthInPixel() + unbound.heightInPixel() + unbound.depthInBytes() + unbound.strideInBytes() +
                    unbound.strideInPixels());
  EXPECT_EQ(tqacc::UNDEF, unbound.pixelType());
  EXPECT_EQ("NULL image pointer", ErrorOf(unbound.scanlineAt(0, 0)));
  EXPECT_EQ(nullptr, unbound.unsafeScanlineAt(0, 0));

  const CImage2D nil;
  tqacc::CImage2DReader overNil(nil);
  EXPECT_TRUE(overNil.isNIL());
  EXPECT_EQ("Image is NIL", ErrorOf(overNil.scanlineAt(0, 0)));

  const CImage2D image = InRAM(2, 2, tqacc::GRAY8);
  tqacc::CImage2DReader bound(image);
  tqacc::CImage2DReader moved(std::move(bound));
  EXPECT_TRUE(bound.isNIL());
  EXPECT_EQ(0u, bound.widthInPixel());
  EXPECT_FALSE(moved.isNIL());
}

TEST(AccImage2DAccess, CachedZeroSizeIsReadAgain) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  image.forceInfo(InfoOf(4, 0, tqacc::GRAY8));
  tqacc::CImage2DReader reader(image);
  image.forceInfo(CImage2D::Info{});
  EXPECT_EQ(4u, reader.heightInPixel());
}

TEST(AccImage2DAccess, SubImageRowsAreCheckedAtTheirOffset) {
  const CImage2D parent = InRAM(10, 10, tqacc::GRAY8);
  const CImage2D sub = ValueOf(parent.subImage(6, 2, 3, 3));
  tqacc::CImage2DReader whole(parent);
  tqacc::CImage2DReader window(sub);
  EXPECT_TRUE(window.isSubImage());
  EXPECT_EQ(whole.unsafeScanlineAt(6, 2), ValueOf(window.scanlineAt(0, 0)));
  // Beyond the window but inside the parent's storage: only the handler's extent bounds it.
  EXPECT_EQ(whole.unsafeScanlineAt(9, 3), window.unsafeScanlineAt(3, 1));
  EXPECT_EQ("X out of range", ErrorOf(window.scanlineAt(4, 0)));
}

TEST(AccImage2DAccess, WriterWritesWhatTheReaderReads) {
  CImage2D image = InRAM(3, 2, tqacc::GRAY16);
  tqacc::CImage2DWriter writer(image);
  unsigned char* p = ValueOf(writer.scanlineAt(1, 1));
  p[0] = 0x34;
  p[1] = 0x12;
  tqacc::CImage2DPixelReader<tqacc::SPixelGray16> typed(image);
  EXPECT_EQ(0x1234, ValueOf(typed.scanlineAt(1, 1))->u2Px);
  EXPECT_EQ(nullptr, writer.unsafeScanlineAt(3, 0));
  EXPECT_EQ(tqacc::GRAY16, writer.pixelType());
  tqacc::CImage2DWriter unbound;
  EXPECT_EQ("NULL image pointer", ErrorOf(unbound.scanlineAt(0, 0)));
}

TEST(AccImage2DAccess, WritersRefuseReadOnlyImages) {
  CImage2D image = InRAM(3, 2, tqacc::RGBA);
  image.setReadOnly(true);
  EXPECT_REPORT_COND(tqacc::CImage2DPixelWriter<tqacc::SPixelRGBA>{image}, "Cannot write to read-only image",
                     "image.isReadOnly()");
  EXPECT_REPORT_COND(tqacc::CImage2DWriter{image}, "Cannot write to read-only image", "img.isReadOnly()");
  CImage2D nil;
  EXPECT_REPORT(tqacc::CImage2DWriter{nil}, "Cannot write to read-only image");
  // A handler that returns leaves the writer unbound: no address is handed out.
  tqtest::CReturningHandler returning;
  tqacc::CImage2DPixelWriter<tqacc::SPixelRGBA> writer(image);
  EXPECT_EQ("Unbound pixel writer", ErrorOf(writer.scanlineAt(0, 0)));
  EXPECT_EQ(tqacc::UNDEF, writer.pixelType());
}

TEST(AccImage2DAccess, TypedRowsGatherAtMost16384) {
  const CImage2D image = InRAM(3, 20000, tqacc::RGBA);
  tqacc::CImage2DPixelReader<tqacc::SPixelRGBA> reader(image);
  static tqcore::CArray<const tqacc::SPixelRGBA*, tqacc::kSCANLINE_ARRAY_SIZE> rows;
  EXPECT_EQ(16384u, ValueOf(reader.scanlineArrayAt(0, 0, 20000, rows)));
  EXPECT_EQ(ValueOf(reader.scanlineAt(0, 16383)), rows.at(16383));
  EXPECT_EQ(0u, ValueOf(reader.scanlineArrayAt(0, 5, 5, rows)));
  EXPECT_EQ(3u, ValueOf(reader.scanlineArrayAt(2, 10, 7, rows)));
  EXPECT_EQ(ValueOf(reader.scanlineAt(2, 7)), rows.at(0));
  EXPECT_EQ(ValueOf(reader.scanlineAt(2, 9)), rows.at(2));
  EXPECT_EQ("Y out of range", ErrorOf(reader.scanlineArrayAt(0, 19999, 20001, rows)));

  CImage2D writable = InRAM(2, 3, tqacc::REAL32);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(writable);
  static tqcore::CArray<tqacc::SPixelF32*, tqacc::kSCANLINE_ARRAY_SIZE> wrows;
  EXPECT_EQ(3u, ValueOf(writer.scanlineArrayAt(1, 0, 3, wrows)));
  for (uint64_t y = 0; y < 3; ++y) wrows.at(y)->f4Px = float(y) + 0.5f;
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> check(writable);
  EXPECT_FLOAT_EQ(2.5f, ValueOf(check.scanlineAt(1, 2))->f4Px);
  EXPECT_EQ(2u, writer.widthInPixel());
}

TEST(AccImage2DAccess, PixelTypeOfEveryRecord) {
  EXPECT_EQ(tqacc::RGB16, tqacc::PixelTypeFor<tqacc::SPixelRGB16>());
  EXPECT_EQ(tqacc::GRAY8, tqacc::PixelTypeFor<tqacc::SPixelGray8>());
  EXPECT_EQ(tqacc::BGR24, tqacc::PixelTypeFor<tqacc::SPixelBGR24>());
  EXPECT_EQ(tqacc::CPXF64, tqacc::PixelTypeFor<tqacc::SPixelComplexF64>());
  EXPECT_EQ(tqacc::REAL64, tqacc::PixelTypeFor<tqacc::SPixelF64>());
  EXPECT_EQ(tqacc::CH4F32, (tqacc::PixelTypeFor<tqacc::SPixelNLayers<float, 4>>()));
  EXPECT_EQ(tqacc::HSI, tqacc::PixelTypeFor<tqacc::SPixelHSI>());
  // Each record's size is its type's depth.
  CImage2D::Info ii = InfoOf(1, 1, tqacc::PixelTypeFor<tqacc::SPixelRGBF32>());
  EXPECT_EQ(sizeof(tqacc::SPixelRGBF32), size_t(CImage2D::ValidateImageInfo(ii).uDepthInBytes));
}

TEST(AccImage2DAccess, ImagesOverCallerBuffers) {
  std::vector<unsigned char> memory(24, 0);
  tqcore::CBuffer exact = tqcore::CBuffer::AssumeMutableInside(memory.data(), 24, 0);
  CImage2D image = ValueOf(tqacc::CImage2DCreator::CreateFromBuffer(InfoOf(3, 2, tqacc::RGBA), exact));
  ASSERT_FALSE(image.isNIL());
  tqacc::CImage2DWriter writer(image);
  *ValueOf(writer.scanlineAt(2, 1)) = 99;
  EXPECT_EQ(99, memory[20]);

  tqcore::CBuffer small = tqcore::CBuffer::AssumeMutableInside(memory.data(), 23, 0);
  EXPECT_EQ("Invalid buffer capacity for specified image info",
            ErrorOf(tqacc::CImage2DCreator::CreateFromBuffer(InfoOf(3, 2, tqacc::RGBA), small)));
  tqcore::CBuffer readOnly = tqcore::CBuffer::AssumeInside(memory.data(), 24, 24);
  EXPECT_EQ("Read-Only buffer",
            ErrorOf(tqacc::CImage2DCreator::CreateFromBuffer(InfoOf(0, 0, tqacc::UNDEF), readOnly)));
  tqcore::CBuffer nil;
  EXPECT_EQ("NIL buffer", ErrorOf(tqacc::CImage2DCreator::CreateFromBuffer(InfoOf(3, 2, tqacc::RGBA), nil)));
}

// A RAM handler over a caller's buffer, made directly.
class CBufferHandler : public tqacc::CImage2DHandlerMem {
 public:
  CBufferHandler(const CImage2D::Info& info, tqcore::CBuffer& buffer) : tqacc::CImage2DHandlerMem(info, buffer) {}
};

TEST(AccImage2DAccess, BufferHandlerChecksTheCapacity) {
  std::vector<unsigned char> memory(4);
  tqcore::CBuffer buffer = tqcore::CBuffer::AssumeMutableInside(memory.data(), 4, 0);
  const CImage2D::Info ii = CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::GRAY8));
  CBufferHandler handler(ii, buffer);
  EXPECT_STREQ("*//BUF", handler.filename());
  EXPECT_EQ(memory.data() + 3, ValueOf(handler.addressOf(1, 1)));
  tqcore::CBuffer small = tqcore::CBuffer::AssumeMutableInside(memory.data(), 3, 0);
  tqtest::CReturningHandler returning;
  tqtest::ClearReports();
  CBufferHandler tooSmall(ii, small);
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_EQ("Invalid buffer capacity for specified image info", tqtest::Reports()[0].message);
  EXPECT_EQ("szExpectedMemSize > buffer.capacityInBytes()", tqtest::Reports()[0].condition);
  EXPECT_EQ("X out of range", ErrorOf(tooSmall.addressOf(0, 0)));
}

// Mapped handlers over files that tests write.
class AccImage2DMapped : public ::testing::Test {
 protected:
  std::string file(const std::string& name, uint64_t size) {
    const std::string path = tqtest::TempDir() + "/" + name;
    tqtest::WriteFile(path, std::string(size, '\x07'));
    return path;
  }
};

TEST_F(AccImage2DMapped, PixelRangeMustLieInsideTheFile) {
  CImage2D::Info ii = CImage2D::ValidateImageInfo(InfoOf(4, 3, tqacc::GRAY16));
  ii.szDataOffset = 10;
  const std::string exact = file("exact.raw", 10 + 24);
  const std::string shortFile = file("short.raw", 10 + 23);
  auto* pGood = new CTestMapHandler();
  pGood->setupOn(exact.c_str(), ii, 1);
  EXPECT_TRUE(pGood->isActive());
  CTestImage good(pGood);
  tqacc::CImage2DReader reader(good);
  EXPECT_EQ(0x0707, ValueOf(tqacc::CImage2DPixelReader<tqacc::SPixelGray16>(good).scanlineAt(3, 2))->u2Px);
  EXPECT_EQ(6, ValueOf(reader.scanlineAt(3, 0)) - ValueOf(reader.scanlineAt(0, 0)));
  EXPECT_EQ("X out of range", ErrorOf(reader.scanlineAt(4, 0)));
  EXPECT_EQ("Y out of range", ErrorOf(reader.scanlineAt(0, 3)));
  EXPECT_EQ("Not implemented", ErrorOf(pGood->reserveAddressRange(0, 0, 0, 0)));

  auto* pShort = new CTestMapHandler();
  pShort->setupOn(shortFile.c_str(), ii, 1);
  EXPECT_FALSE(pShort->isActive());
  EXPECT_EQ("Not active", ErrorOf(pShort->addressOf(0, 0)));
  delete pShort;
}

TEST_F(AccImage2DMapped, MissingFileAndOverflowingSizesStayInactive) {
  auto* pMissing = new CTestMapHandler();
  pMissing->setupOn((tqtest::TempDir() + "/none.raw").c_str(), CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::GRAY8)), 0);
  EXPECT_EQ("Not active", ErrorOf(pMissing->addressOf(0, 0)));
  delete pMissing;

  CImage2D::Info huge = CImage2D::ValidateImageInfo(InfoOf(0xFFFFFFFFu, 0xFFFFFFFFu, tqacc::CPXF64));
  huge.szDataOffset = ~uint64_t(0) - 4;
  const std::string some = file("some.raw", 64);
  auto* pHuge = new CTestMapHandler();
  pHuge->setupOn(some.c_str(), huge, 0);
  EXPECT_FALSE(pHuge->isActive());
  delete pHuge;
}

TEST_F(AccImage2DMapped, OpenModeZeroIsReadOnly) {
  const std::string path = file("ro.raw", 4);
  auto* p = new CTestMapHandler();
  p->setupOn(path.c_str(), CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::GRAY8)), 0);
  CTestImage image(p);
  EXPECT_TRUE(image.isReadOnly());
  EXPECT_REPORT(tqacc::CImage2DPixelWriter<tqacc::SPixelGray8>{image}, "Cannot write to read-only image");
  auto* pBad = new CTestMapHandler();
  EXPECT_REPORT_COND(pBad->setupOn(path.c_str(), CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::GRAY8)), 2),
                     "Invalid open mode", "true");
  delete pBad;
}

}  // namespace
