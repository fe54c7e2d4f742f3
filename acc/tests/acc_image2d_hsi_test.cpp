// The HSI colour space: the per-pixel rules against a python model, named words, the
// colour records that give the same words, the operators' refusals and created outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acc_hsi_rgb2.h"
#include "acc_image2d_bytes.h"
#include "acc_image2d_painter.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::Bytes;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

uint32_t Word(const tqacc::SPixelHSI& p) {
  uint32_t w;
  std::memcpy(&w, &p, 4);
  return w;
}
tqacc::SPixelHSI FromWord(uint32_t w) {
  tqacc::SPixelHSI p;
  std::memcpy(&p, &w, 4);
  return p;
}
uint32_t Pack(uint32_t hue, uint32_t sat, uint32_t inten) { return hue | sat << 12 | inten << 19; }
Bytes Rgb(const tqacc::SPixelRGB24& p) { return {p.btR, p.btG, p.btB}; }

TEST(Image2DHsi, NamedWordsAndColours) {
  EXPECT_EQ(Pack(0, 100, 85), Word(tqacc::PixelToHSI(255, 0, 0)));
  EXPECT_EQ(Pack(1800, 100, 170), Word(tqacc::PixelToHSI(0, 255, 255)));
  EXPECT_EQ(0u, Word(tqacc::PixelToHSI(0, 0, 0)));
  EXPECT_EQ(Pack(0, 0, 255), Word(tqacc::PixelToHSI(255, 255, 255)));
  const tqacc::SPixelHSI brown = tqacc::PixelToHSI(200, 100, 50);
  EXPECT_EQ(191u, brown.u4H);
  EXPECT_EQ(57u, brown.u4S);
  EXPECT_EQ(116u, brown.u4I);
  EXPECT_EQ((Bytes{198, 99, 49}), Rgb(tqacc::PixelFromHSI(brown, 0.0)));
  EXPECT_EQ((Bytes{134, 188, 188}), Rgb(tqacc::PixelFromHSI(FromWord(Pack(0, 127, 255)), 0.0)));
  EXPECT_EQ((Bytes{255, 255, 255}), Rgb(tqacc::PixelFromHSI(FromWord(Pack(0, 0, 200)), 55.0)));
  for (uint32_t hue : {3600u, 3999u, 4095u})
    EXPECT_EQ((Bytes{0, 0, 0}), Rgb(tqacc::PixelFromHSI(FromWord(Pack(hue, 50, 200)), 0.0))) << hue;
  // The colour records give the word of their own red, green and blue; alpha takes no part.
  const uint32_t red = Word(tqacc::PixelToHSI(255, 0, 0));
  EXPECT_EQ(red, Word(tqacc::PixelToHSI(tqacc::SPixelRGB24{255, 0, 0})));
  EXPECT_EQ(red, Word(tqacc::PixelToHSI(tqacc::SPixelBGR24{0, 0, 255})));
  EXPECT_EQ(red, Word(tqacc::PixelToHSI(tqacc::SPixelRGBA{{{255, 0, 0, 77}}})));
  EXPECT_EQ(red, Word(tqacc::PixelToHSI(tqacc::SPixelABGR{{{13, 0, 0, 255}}})));
}

// A 256 x 257 RGB24 image: 65536 pseudo-random colours, then every grey.
CImage2D Colours() {
  CImage2D image = InRAM(256, 257, tqacc::RGB24);
  Bytes bytes;
  uint32_t state = 12345u;
  for (int i = 0; i < 65536; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(uint8_t(state >> 24));
    bytes.push_back(uint8_t(state >> 16));
    bytes.push_back(uint8_t(state >> 8));
  }
  for (int v = 0; v < 256; ++v) bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  WriteAll(image, bytes);
  return image;
}

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Image2DHsi, RulesMatchThePythonModel) {
  const CImage2D rgb = Colours();
  CImage2D hsi;
  ASSERT_EQ("", ErrorOf(CImage2DUtility::RGB2HSI(rgb, hsi)));
  ASSERT_EQ(tqacc::HSI, hsi.info().type);
  const std::string dir = tqtest::TempDir();
  Save(dir + "/rgb.bin", ReadAll(rgb));
  Save(dir + "/hsi.bin", ReadAll(hsi));
  std::ofstream offsets(dir + "/offsets.txt");
  for (const char* offset : {"0", "55", "-30"}) {
    CImage2D back;
    ASSERT_EQ("", ErrorOf(CImage2DUtility::HSI2RGB(hsi, back, std::stod(offset))));
    Save(dir + "/back_" + offset + ".bin", ReadAll(back));
    offsets << offset << "\n";
  }
  offsets.close();
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  const auto result =
      tqtest::RunProcess({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/acc/tests/oracle/hsi_oracle.py", dir});
  EXPECT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("failures=0")) << result.out;
}

// The bytes of `rgb` converted by the conversion matrix into `type`.
CImage2D As(const CImage2D& rgb, tqacc::PixelType type) {
  return tqacctest::ValueOf(CImage2DUtility::From(rgb, type));
}

TEST(Image2DHsi, EveryColourRecordGivesTheSameHsiImage) {
  const CImage2D rgb = Colours();
  CImage2D fromRgb;
  ASSERT_EQ("", ErrorOf(CImage2DUtility::RGB2HSI(rgb, fromRgb)));
  for (tqacc::PixelType type : {tqacc::BGR24, tqacc::RGBA, tqacc::ABGR}) {
    CImage2D copy = As(rgb, type), hsi;
    ASSERT_EQ("", ErrorOf(CImage2DUtility::RGB2HSI(copy, hsi)));
    EXPECT_EQ(ReadAll(fromRgb), ReadAll(hsi)) << tqacc::PixelTypeToString(type);
  }
}

TEST(Image2DHsi, OperatorRefusalsAndOutputs) {
  CImage2D real = InRAM(2, 2, tqacc::REAL32), nil, out;
  EXPECT_EQ("HSI input only !", ErrorOf(CImage2DUtility::HSI2RGB(real, out, 0.0)));
  EXPECT_EQ("NIL input", ErrorOf(CImage2DUtility::HSI2RGB(nil, out, 0.0)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(CImage2DUtility::RGB2HSI(real, out)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(CImage2DUtility::RGB2HSI(nil, out)));
  EXPECT_TRUE(out.isNIL());
  EXPECT_EQ("Input type mismatch", ErrorOf(tqacc::CImage2DRGB2HSI<tqacc::SPixelBGR24>()(InRAM(2, 2, tqacc::RGB24), out)));
  // An existing output of another type or smaller size is refused untouched.
  const CImage2D rgb = InRAM(4, 3, tqacc::RGB24);
  CImage2D wrongType = InRAM(4, 3, tqacc::REAL32), narrow = InRAM(3, 3, tqacc::HSI), shortOne = InRAM(4, 2, tqacc::HSI);
  for (CImage2D* o : {&wrongType, &narrow, &shortOne}) {
    WriteAll(*o, Bytes(o->widthInPixel() * o->heightInPixel() * o->depthInBytes(), 0x33));
    EXPECT_NE("", ErrorOf(CImage2DUtility::RGB2HSI(rgb, *o)));
    EXPECT_EQ(Bytes(o->widthInPixel() * o->heightInPixel() * o->depthInBytes(), 0x33), ReadAll(*o));
  }
  CImage2D hsi = InRAM(4, 3, tqacc::HSI), smallRgb = InRAM(4, 2, tqacc::RGB24);
  EXPECT_NE("", ErrorOf(CImage2DUtility::HSI2RGB(hsi, smallRgb, 0.0)));
  // A larger existing output receives the input's area.
  CImage2D larger = InRAM(5, 4, tqacc::HSI);
  EXPECT_EQ("", ErrorOf(CImage2DUtility::RGB2HSI(rgb, larger)));
}

}  // namespace
