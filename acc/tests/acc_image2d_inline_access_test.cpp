// The scanline accessors' inline row addresses: for every kind of storage and view, and for
// positions inside, at and beyond every edge (wrapping ones included), the unchecked lookup
// gives exactly the address of the checked lookup, and null where that one gives an error.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_handler_mem.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "core_buffer.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

template <typename T>
T OrNull(tqcore::CExpected<T> exp) {
  if (exp.isError()) {
    (void)exp.error();
    return nullptr;
  }
  return exp.get();
}

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Columns and rows probed: inside, on the last pixel, one past it, past a parent's storage and
// values that wrap when a sub-image origin is added.
const std::vector<uint64_t> kPositions = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, kMax - 6, kMax - 1, kMax};

struct SCase {
  const char* name;
  bool someRows;  // whether any row lies whole inside the storage
  std::function<CImage2D()> make;
};

CImage2D Mapped(const std::string& name, uint64_t fileBytes) {
  const std::string path = tqtest::TempDir() + "/" + name;
  tqtest::WriteFile(path, std::string(fileBytes, '\x05'));
  CImage2D::Info ii = CImage2D::ValidateImageInfo(InfoOf(4, 3, tqacc::GRAY16));
  ii.szDataOffset = 10;
  auto* pHandler = new CTestMapHandler();
  pHandler->setupOn(path.c_str(), ii, 1);
  return CTestImage(pHandler);
}

CImage2D Forced(uint32_t w, uint32_t h) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  image.forceInfo(InfoOf(w, h, tqacc::GRAY8));
  return image;
}

// A RAM kind with a lookup of its own: row 1 cannot be addressed.
class CRowHoleHandler : public tqacc::CImage2DHandlerMem {
 public:
  CRowHoleHandler() : tqacc::CImage2DHandlerMem(CImage2D::ValidateImageInfo(InfoOf(4, 3, tqacc::GRAY8))) {}
  tqcore::CExpected<unsigned char*> addressOf(uint64_t x, uint64_t y) override {
    if (1 == y) return tqcore::CError(__LINE__, "test", "test", "No row here", tqcore::CError::kERROR, 0);
    return tqacc::CImage2DHandlerMem::addressOf(x, y);
  }
};

std::vector<unsigned char>& CallerMemory() {
  static std::vector<unsigned char> memory(5 * 3 * 4);
  return memory;
}

const std::vector<SCase>& Cases() {
  static const std::vector<SCase> cases = {
      {"ram", true, [] { return InRAM(5, 3, tqacc::RGB24); }},
      {"ram one pixel", true, [] { return InRAM(1, 1, tqacc::REAL64); }},
      {"sub-image inside", true, [] { return ValueOf(InRAM(10, 10, tqacc::GRAY8).subImage(6, 2, 3, 3)); }},
      {"sub-image on the corner", true, [] { return ValueOf(InRAM(10, 10, tqacc::GRAY16).subImage(7, 7, 3, 3)); }},
      {"sub-image widened past its parent", false,
       [] {
         CImage2D sub = ValueOf(InRAM(10, 10, tqacc::GRAY8).subImage(6, 6, 3, 3));
         sub.forceInfo(InfoOf(5, 3, tqacc::GRAY8));
         return sub;
       }},
      {"caller buffer", true,
       [] {
         tqcore::CBuffer buffer = tqcore::CBuffer::AssumeMutableInside(CallerMemory().data(), CallerMemory().size(), 0);
         return ValueOf(tqacc::CImage2DCreator::CreateFromBuffer(InfoOf(5, 3, tqacc::RGBA), buffer));
       }},
      {"RAM kind with its own lookup", true, [] { return CTestImage(new CRowHoleHandler()); }},
      {"mapped file", true, [] { return Mapped("whole.raw", 10 + 24); }},
      {"mapped file one byte short", false, [] { return Mapped("short.raw", 10 + 23); }},
      {"described wider than stored", false, [] { return Forced(6, 4); }},
      {"described narrower than stored", true, [] { return Forced(2, 4); }},
      {"described taller than stored", true, [] { return Forced(4, 6); }},
  };
  return cases;
}

TEST(AccImage2DInlineAccess, ReaderRowsAreTheCheckedLookups) {
  for (const SCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CImage2D image = c.make();
    tqacc::CImage2DReader reader(image);
    uint64_t found = 0;
    for (uint64_t y : kPositions)
      for (uint64_t x : kPositions) {
        const unsigned char* expected = OrNull(reader.scanlineAt(x, y));
        ASSERT_EQ(expected, reader.unsafeScanlineAt(x, y)) << "x=" << x << " y=" << y;
        ASSERT_EQ(expected, reader.unsafeScanlineAt(tqmath::Vec<uint64_t, 2>{x, y}));
        found += nullptr != expected;
      }
    EXPECT_EQ(c.someRows, 0u != found);
  }
}

TEST(AccImage2DInlineAccess, WriterPixelsAreTheCheckedLookups) {
  for (const SCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CImage2D image = c.make();
    tqacc::CImage2DWriter writer(image);
    for (uint64_t y : kPositions)
      for (uint64_t x : kPositions) {
        unsigned char* expected = OrNull(writer.scanlineAt(x, y));
        ASSERT_EQ(expected, writer.unsafeScanlineAt(x, y)) << "x=" << x << " y=" << y;
        ASSERT_EQ(expected, writer.unsafeScanlineAt(tqmath::Vec<uint64_t, 2>{x, y}));
      }
  }
}

// A cached width of 0 is read again from the image before the row is checked.
TEST(AccImage2DInlineAccess, ZeroCachedWidthTakesTheImagesWidth) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  image.forceInfo(InfoOf(0, 4, tqacc::GRAY8));
  tqacc::CImage2DReader reader(image);
  EXPECT_EQ(nullptr, reader.unsafeScanlineAt(0, 0));
  image.forceInfo(InfoOf(4, 4, tqacc::GRAY8));
  EXPECT_EQ(OrNull(tqacc::CImage2DReader(image).scanlineAt(3, 3)), reader.unsafeScanlineAt(3, 3));
}

TEST(AccImage2DInlineAccess, UnboundAndNilAccessorsGiveNull) {
  const tqacc::CImage2DReader unbound;
  EXPECT_EQ(nullptr, unbound.unsafeScanlineAt(0, 0));
  const CImage2D nil;
  const tqacc::CImage2DReader overNil(nil);
  EXPECT_EQ(nullptr, overNil.unsafeScanlineAt(0, 0));
  tqacc::CImage2DWriter unboundWriter;
  EXPECT_EQ(nullptr, unboundWriter.unsafeScanlineAt(0, 0));
}

}  // namespace
