// toBuffer: the packed copy of an image or a sub-image's window, checked with cmp against the
// rows written out one by one.
#include <cstring>
#include <fstream>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_handler_mem.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

void WriteBytes(const std::string& path, const unsigned char* data, uint64_t n) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
}

// A 1000 x 600 REAL32 image whose every float differs from its neighbours.
CImage2D Numbered() {
  CImage2D image = InRAM(1000, 600, tqacc::REAL32);
  tqacc::CImage2DWriter writer(image);
  for (uint64_t y = 0; y < 600; ++y) {
    float* row = reinterpret_cast<float*>(writer.unsafeScanlineAt(0, y));
    for (uint64_t x = 0; x < 1000; ++x) row[x] = float(y * 1000 + x) * 0.5f;
  }
  return image;
}

TEST(AccImage2DToBuffer, SubImageEqualsItsRows) {
  CImage2D image = Numbered();
  CImage2D sub = ValueOf(image.subImage(137, 45, 700, 500));
  const uint64_t line = 700 * 4;
  tqcore::CHeapBuffer buffer(line * 500 + 3, 0);
  EXPECT_TRUE(ValueOf(sub.toBuffer(buffer)));
  EXPECT_EQ(line * 500, buffer.countInBytes());

  const std::string rowsPath = tqtest::TempDir() + "/rows.bin";
  {
    std::ofstream rows(rowsPath, std::ios::binary);
    tqacc::CImage2DReader reader(sub);
    for (uint64_t y = 0; y < 500; ++y)
      rows.write(reinterpret_cast<const char*>(reader.unsafeScanlineAt(0, y)), std::streamsize(line));
  }
  const std::string bufferPath = tqtest::TempDir() + "/buffer.bin";
  tqcore::CUnsafeBufferWriter view(buffer);
  WriteBytes(bufferPath, view.unsafeBytePtrAt(0), line * 500);
  const auto cmp = tqtest::RunProcess({"/usr/bin/cmp", rowsPath, bufferPath});
  EXPECT_EQ(0, cmp.exitCode) << cmp.out << cmp.err;
  // The first value of the window, as an independent spot check.
  float first = 0;
  std::memcpy(&first, view.unsafeBytePtrAt(0), 4);
  EXPECT_EQ(float(45 * 1000 + 137) * 0.5f, first);
}

TEST(AccImage2DToBuffer, Errors) {
  CImage2D image = Numbered();
  tqcore::CHeapBuffer shortBuffer(1000 * 600 * 4 - 1, 0);
  EXPECT_EQ("Output buffer size too small", ErrorOf(image.toBuffer(shortBuffer)));
  EXPECT_EQ(0u, shortBuffer.countInBytes());
  tqcore::CHeapBuffer any(16, 0);
  EXPECT_EQ("NIL image", ErrorOf(CImage2D().toBuffer(any)));
}

// A RAM handler whose row 3 cannot be addressed.
class CHoleHandler : public tqacc::CImage2DHandlerMem {
 public:
  explicit CHoleHandler(const CImage2D::Info& info) : tqacc::CImage2DHandlerMem(CImage2D::ValidateImageInfo(info)) {}
  tqcore::CExpected<unsigned char*> addressOf(uint64_t x, uint64_t y) override {
    if (3 == y) return tqcore::CError(__LINE__, "test", "test", "No row here", tqcore::CError::kERROR, 0);
    return tqacc::CImage2DHandlerMem::addressOf(x, y);
  }
};

TEST(AccImage2DToBuffer, ASkippedLineFailsTheCopy) {
  tqacctest::CTestImage image(new CHoleHandler(tqacctest::InfoOf(16, 8, tqacc::GRAY8)));
  ASSERT_FALSE(image.isNIL());
  tqcore::CHeapBuffer buffer(16 * 8, 0);
  EXPECT_EQ("Incomplete copy", ErrorOf(image.toBuffer(buffer)));
  EXPECT_EQ(0u, buffer.countInBytes());
}

}  // namespace
