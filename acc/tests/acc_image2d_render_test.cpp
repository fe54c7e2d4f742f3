// Grey rendering into RGB24 (intensity / scale onto 0..255, wrapping) and EPS output through
// the saver of the path's extension.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_image2d_bytes.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_manager.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::Bytes;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::Uniform;
using tqacctest::ValueOf;
using tqacctest::WriteAll;

// The grey byte that one pixel renders to.
template <typename P>
int Grey(tqacc::PixelType type, const P& pixel, float scale) {
  CImage2D in = InRAM(1, 1, type);
  WriteAll(in, Uniform(pixel, 1));
  CImage2D out = InRAM(1, 1, tqacc::RGB24);
  EXPECT_EQ(1u, ValueOf(CImage2DUtility::ToRGB24(out, in, scale)));
  const Bytes b = ReadAll(out);
  EXPECT_TRUE(b[0] == b[1] && b[1] == b[2]);
  return b[0];
}

TEST(Image2DRender, GreyLevelsPerType) {
  EXPECT_EQ(200, Grey(tqacc::GRAY8, tqacc::SPixelGray8{200}, 255.0f));
  EXPECT_EQ(56, Grey(tqacc::GRAY8, tqacc::SPixelGray8{200}, 1.0f));
  EXPECT_EQ(56, Grey(tqacc::GRAY8, tqacc::SPixelGray8{200}, 0.0f));
  EXPECT_EQ(255, Grey(tqacc::RGBA, tqacc::SPixelRGBA{{{255, 255, 255, 0}}}, 1.0f));
  EXPECT_EQ(255, Grey(tqacc::ABGR, tqacc::SPixelABGR{{{0, 255, 255, 255}}}, 1.0f));
  EXPECT_EQ(0, Grey(tqacc::BGR24, tqacc::SPixelBGR24{0, 0, 0}, 1.0f));
  // Negative products wrap: -255 keeps its low byte 1.
  EXPECT_EQ(1, Grey(tqacc::GRAY8, tqacc::SPixelGray8{1}, -1.0f));
  EXPECT_EQ(128, Grey(tqacc::GRAY16, tqacc::SPixelGray16{33000}, 65535.0f));
  EXPECT_EQ(0, Grey(tqacc::REAL32, tqacc::SPixelF32{std::nanf("")}, 1.0f));
  // Integer complex moduli are exact: (3, 4) has modulus 5.
  EXPECT_EQ(5 * 255 % 256, Grey(tqacc::CPXI32, tqacc::SPixelComplexI32{{3, -4}}, 1.0f));
  EXPECT_EQ(127, Grey(tqacc::CPXU32, tqacc::SPixelComplexU32{{3000000000u, 4000000000u}}, 1e10f));
}

TEST(Image2DRender, Refusals) {
  CImage2D in = InRAM(4, 3, tqacc::GRAY8);
  CImage2D shortOut = InRAM(4, 2, tqacc::RGB24), narrow = InRAM(3, 3, tqacc::RGB24), rgba = InRAM(4, 3, tqacc::RGBA);
  for (CImage2D* o : {&shortOut, &narrow, &rgba})
    WriteAll(*o, Bytes(o->widthInPixel() * o->heightInPixel() * o->depthInBytes(), 0x44));
  EXPECT_EQ("Height mismatch", ErrorOf(CImage2DUtility::ToRGB24(shortOut, in, 1.0f)));
  EXPECT_EQ("Width mismatch", ErrorOf(CImage2DUtility::ToRGB24(narrow, in, 1.0f)));
  EXPECT_EQ("Output image must be RGB24", ErrorOf(CImage2DUtility::ToRGB24(rgba, in, 1.0f)));
  for (CImage2D* o : {&shortOut, &narrow, &rgba})
    EXPECT_EQ(Bytes(o->widthInPixel() * o->heightInPixel() * o->depthInBytes(), 0x44), ReadAll(*o));
  CImage2D out = InRAM(4, 3, tqacc::RGB24);
  for (tqacc::PixelType t : {tqacc::CPXF64, tqacc::HSI, tqacc::CH4F32})
    EXPECT_EQ("Unsupported pixel type", ErrorOf(CImage2DUtility::ToRGB24(out, InRAM(4, 3, t), 1.0f)));
}

TEST(Image2DRender, EpsOutputRendersWithTheGain) {
  const std::string dir = tqtest::TempDir();
  tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().set<std::string>("working_dir", dir);
  CImage2D ramp = InRAM(256, 1, tqacc::GRAY8);
  Bytes values(256);
  for (int v = 0; v < 256; ++v) values[v] = uint8_t(v);
  WriteAll(ramp, values);
  for (const bool withGain : {true, false}) {
    tqcore::CProperties properties;
    if (withGain) (void)tqcore::PSet<float>(properties, "gain", 255.0f);
    const std::string path = dir + (withGain ? "/ramp.tgx" : "/plain.tgx");
    EXPECT_EQ(1u, ValueOf(CImage2DUtility::ToEPS(path, ramp, properties)));
    const CImage2D back = ValueOf(tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions()));
    ASSERT_EQ(tqacc::RGB24, back.info().type);
    const Bytes got = ReadAll(back);
    ASSERT_EQ(768u, got.size());
    for (int v = 0; v < 256; ++v) {
      const uint8_t want = withGain ? uint8_t(v) : uint8_t((v * 255) % 256);
      EXPECT_EQ(want, got[3 * v]) << v;
      EXPECT_EQ(want, got[3 * v + 1]) << v;
      EXPECT_EQ(want, got[3 * v + 2]) << v;
    }
  }
  // The temporary rendering lies in the working directory as "eps-_<16 hex>.tgx".
  int temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    temporaries += tqtest::RegexMatch(entry.path().filename().string(), "eps-_[0-9a-f]{16}\\.tgx") ? 1 : 0;
  EXPECT_EQ(2, temporaries);
  tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().set<std::string>("working_dir", ".");
}

}  // namespace
