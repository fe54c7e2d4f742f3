#pragma once
// Small helpers of the image tests: error texts of results, RAM images, python3 oracles.
#include <fstream>
#include <string>
#include <utility>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_handler_map.h"
#include "acc_image2d_handler_mem.h"
#include "acc_image2d_tga.h"
#include "core_console.h"
#include "core_expected.h"
#include "core_trace.h"
#include "tq_test.h"

namespace tqacctest {

// The message of an error result ("" for a value), the error marked inspected.
template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

// The value of a result that must hold one.
template <typename T>
T ValueOf(tqcore::CExpected<T>&& exp) {
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().messageOnly();
    return T();
  }
  return std::move(exp.get());
}

inline tqacc::CImage2D::Info InfoOf(uint32_t w, uint32_t h, tqacc::PixelType type) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = w;
  ii.szHeightInPixel = h;
  ii.type = type;
  return ii;
}

inline tqacc::CImage2D InRAM(uint32_t w, uint32_t h, tqacc::PixelType type) {
  return ValueOf(tqacc::CImage2DCreator::CreateInRAM(InfoOf(w, h, type), tqcore::CCoreTrace::Empty(), __LINE__));
}

// The 18 header bytes of a TGA file without id and colour map.
inline std::string TgaHeader(uint8_t imageType, uint8_t bits, uint8_t descriptor, uint16_t w, uint16_t h) {
  tqacc::CTGAHeader header;
  header.uImageType = imageType;
  header.uPixelDepth = bits;
  header.uImageDescriptor = descriptor;
  header.uWidth = w;
  header.uHeight = h;
  return std::string(reinterpret_cast<const char*>(&header), sizeof(header));
}

// Opens the protected parts that tests drive directly.
class CTestImage : public tqacc::CImage2D {
 public:
  explicit CTestImage(tqacc::CImage2DHandler* p) : tqacc::CImage2D(p) {}
  explicit CTestImage(const tqacc::CImage2D& image) : tqacc::CImage2D(image) {}
  using tqacc::CImage2D::rpixel;
  using tqacc::CImage2D::wpixel;
};

// A RAM handler that counts its deletions.
class CCountingHandler : public tqacc::CImage2DHandlerMem {
 public:
  explicit CCountingHandler(const tqacc::CImage2D::Info& info, int* pDeleted)
      : tqacc::CImage2DHandlerMem(tqacc::CImage2D::ValidateImageInfo(info)), m_pDeleted(pDeleted) {}
  ~CCountingHandler() override { ++*m_pDeleted; }

 private:
  int* m_pDeleted;
};

// A mapped handler that tests set up on any file and description.
class CTestMapHandler : public tqacc::CImage2DHandlerMap {
 public:
  std::string type() const override { return "TEST_MappedFile"; }
  bool isSupported(const char*) const override { return false; }
  tqacc::CImage2DHandler* create(const char*, const tqacc::CImage2DOptions&) override { return nullptr; }
  void setupOn(const char* fileName, const tqacc::CImage2D::Info& info, uint32_t openMode) {
    tqacc::CImage2DOptions options;
    options.uOpenMode = openMode;
    setup(info, fileName, options);
  }
};

// Collects the console's lines while alive.
class CConsoleCapture : public tqcore::CConsole {
 public:
  CConsoleCapture() {
    (void)tqcore::CConsole::GetInstance();
    tqcore::CConsole::RegisterConsole(this);
  }
  ~CConsoleCapture() override { tqcore::CConsole::ResetConsole(); }
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText, errText;
};

// Output of a python3 program (standard output), or a skip when python3 is missing.
#define TQACC_PYTHON(out, program)                                                          \
  do {                                                                                      \
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";       \
    const auto tqR = tqtest::RunProcess({"/usr/bin/python3", "-c", program});               \
    ASSERT_EQ(0, tqR.exitCode) << tqR.err;                                                  \
    out = tqR.out;                                                                          \
  } while (0)

}  // namespace tqacctest
