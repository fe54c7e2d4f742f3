// PPM, TGA and TGX files: what the creators and savers write (checked with xxd, python3 and
// pillow) and what the readers map (files made by netpbm, pillow and numpy).
#include <fstream>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_ppm.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_tga.h"
#include "acc_image2d_tgx.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

const tqacc::CGenericColor<unsigned char> kCOLOUR{10, 20, 30, 40};

std::string Path(const std::string& name) { return tqtest::TempDir() + "/" + name; }

std::string Hex(const std::string& path) {
  const auto r = tqtest::RunProcess({"/usr/bin/xxd", "-p", "-c", "1000", path});
  return r.out;
}

// The bytes of pixel (x, y) as decimal numbers separated by blanks.
std::string PixelText(const CImage2D& image, uint64_t x, uint64_t y) {
  tqacc::CImage2DReader reader(image);
  const unsigned char* p = reader.unsafeScanlineAt(x, y);
  if (p == nullptr) return "none";
  std::string t;
  for (uint64_t i = 0; i < reader.depthInBytes(); ++i) t += (i ? " " : "") + std::to_string(p[i]);
  return t;
}

CImage2D LoadOk(const std::string& path) { return ValueOf(tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions())); }
std::string LoadError(const std::string& path) {
  return ErrorOf(tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions()));
}

TEST(AccImage2DPPM, CreatorWritesHeaderAndColour) {
  const std::string p3 = Path("a.ppm");
  const CImage2D rgb = ValueOf(tqacc::CImage2DCreator::Create(p3.c_str(), InfoOf(2, 1, tqacc::RGB24), kCOLOUR));
  EXPECT_EQ("50360a3220310a3235350a0a141e0a141e\n", Hex(p3));
  EXPECT_EQ(tqacc::RGB24, rgb.info().type);
  EXPECT_EQ(11u, uint64_t(rgb.info().szDataOffset));

  const std::string p4 = Path("b.ppm");
  const CImage2D rgba = ValueOf(tqacc::CImage2DCreator::Create(p4.c_str(), InfoOf(2, 1, tqacc::RGBA), kCOLOUR));
  EXPECT_EQ(std::string("TQ32\n2 1\n255\n") + "\x0a\x14\x1e\x28\x0a\x14\x1e\x28", tqtest::ReadFile(p4));
  EXPECT_EQ(tqacc::RGBA, rgba.info().type);
  EXPECT_EQ("10 20 30 40", PixelText(rgba, 1, 0));

  const std::string p8 = Path("c.ppm");
  const CImage2D cpx = ValueOf(tqacc::CImage2DCreator::Create(p8.c_str(), InfoOf(2, 1, tqacc::CPXF32), kCOLOUR));
  EXPECT_EQ(std::string("TQ64\n2 1\n255\n") + std::string(16, '\0'), tqtest::ReadFile(p8));
  EXPECT_EQ(tqacc::CPXF32, cpx.info().type);

  const std::string p1 = Path("d.ppm");
  (void)ValueOf(tqacc::CImage2DCreator::Create(p1.c_str(), InfoOf(1, 1, tqacc::BGR24), kCOLOUR));
  EXPECT_EQ(std::string("P6\n1 1\n255\n") + "\x0a\x14\x1e", tqtest::ReadFile(p1));

  const std::string p2 = Path("e.ppm");
  EXPECT_EQ("Unsupported pixel depth", ErrorOf(tqacc::CImage2DCreatePPM(p2.c_str(), CImage2D::ValidateImageInfo(InfoOf(2, 1, tqacc::GRAY16)), kCOLOUR)));
  EXPECT_EQ("", tqtest::ReadFile(p2));
  EXPECT_EQ("Not implemented yet.", ErrorOf(tqacc::CImage2DSavePPM(p2.c_str(), rgb)));
}

TEST(AccImage2DPPM, NetpbmFileIsMappedInPlace) {
  if (!std::ifstream("/usr/bin/ppmmake").good()) GTEST_SKIP() << "netpbm missing";
  const auto r = tqtest::RunProcess({"/usr/bin/ppmmake", "rgb:0a/14/1e", "640", "480"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::string path = Path("netpbm.ppm");
  tqtest::WriteFile(path, r.out);
  const CImage2D image = LoadOk(path);
  EXPECT_EQ(640u, image.widthInPixel());
  EXPECT_EQ(480u, image.heightInPixel());
  EXPECT_EQ(tqacc::RGB24, image.info().type);
  EXPECT_EQ(15u, uint64_t(image.info().szDataOffset));
  EXPECT_EQ("10 20 30", PixelText(image, 639, 479));
  EXPECT_FALSE(image.isReadOnly());
}

TEST(AccImage2DPPM, HeadersThatGiveNoImage) {
  const std::string pixels(2 * 1 * 4, '\x01');
  const char* const headers[] = {
      "P6\n2  1\n255\n",   "P6\n2\n255\n",       "P3\n2 1\n255\n",    "P6\n2 1\n65535\n", "P6\n-2 1\n255\n",
      "P6\n0 1\n255\n",    "P6\nW 1\n255\n",     "P6\n2 x\n255\n",    "P6\n2 1\n",        "TQ32\n2 1\n255\n",
      "P6\n2 99999\n255\n", "P6\n2147483647 2147483647\n255\n",
  };
  int i = 0;
  for (const char* header : headers) {
    const std::string path = Path("bad" + std::to_string(i++) + ".ppm");
    // "TQ32" with only 6 pixel bytes is one pixel short.
    tqtest::WriteFile(path, std::string(header) + pixels.substr(0, std::string(header).rfind("TQ32", 0) == 0 ? 6 : 8));
    EXPECT_EQ("Could not load", LoadError(path)) << header;
  }
  const std::string crlf = Path("crlf.ppm");
  tqtest::WriteFile(crlf, std::string("P6\r\n2 1\r\n255\r\n") + "abcdef");
  const CImage2D image = LoadOk(crlf);
  EXPECT_EQ(14u, uint64_t(image.info().szDataOffset));
}

TEST(AccImage2DPPM, HandlerNames) {
  auto* p = tqacc::CI2DHandlerPPM::Create(Path("none.ppm").c_str(), tqacc::CImage2DOptions());
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("PPM_MappedFile", p->type());
  EXPECT_TRUE(p->isSupported("a.ppm"));
  EXPECT_TRUE(p->isSupported("b.PPM"));
  EXPECT_FALSE(p->isSupported("ppm"));
  EXPECT_FALSE(p->isSupported("a.Ppm"));
  EXPECT_REPORT_COND(p->isSupported(nullptr), "Filename is NULL", "nullptr == pStrFN");
  EXPECT_FALSE(p->isActive());
  delete p;
  EXPECT_REPORT_COND(tqacc::CI2DHandlerPPM::Create(nullptr, tqacc::CImage2DOptions()), "Filename cannot be NULL",
                     "nullptr == pStrFN");
}

TEST(AccImage2DTGA, CreatorWritesATopLeftFile) {
  const std::string path = Path("a.tga");
  const CImage2D image =
      ValueOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(3, 2, tqacc::RGBA), {1, 2, 3, 4}));
  EXPECT_EQ(42u, tqtest::ReadFile(path).size());
  EXPECT_EQ("1 2 3 4", PixelText(image, 2, 1));
  std::string out;
  TQACC_PYTHON(out, ("import struct\nd=open('" + path + "','rb').read()\n"
                     "print(struct.unpack('<BBBHHBHHHHBB', d[:18]), d[18:].hex())\n").c_str());
  std::string pixels;
  for (int i = 0; i < 6; ++i) pixels += "01020304";
  EXPECT_EQ("(0, 0, 2, 0, 0, 0, 0, 0, 3, 2, 32, 40) " + pixels + "\n", out);
  tqacc::CTGAHeader header;
  std::memcpy(&header, tqtest::ReadFile(path).data(), sizeof(header));
  EXPECT_EQ(18u, tqacc::TGADataOffset(&header));
  EXPECT_EQ(2u, tqacc::TGAImageType(&header));
  EXPECT_EQ(0u, tqacc::TGAAlphaDepth(&header));
  EXPECT_EQ(1u, tqacc::TGAADirection(&header));

  const std::string path8 = Path("b.tga");
  const CImage2D cpx = ValueOf(tqacc::CImage2DCreator::Create(path8.c_str(), InfoOf(3, 2, tqacc::REAL64), kCOLOUR));
  EXPECT_EQ(tqacc::CPXF32, cpx.info().type);
  EXPECT_EQ(std::string(48, '\0'), tqtest::ReadFile(path8).substr(18));
  EXPECT_EQ("Unsupported pixel depth",
            ErrorOf(tqacc::CImage2DCreator::Create(Path("c.tga").c_str(), InfoOf(3, 2, tqacc::RGB24), kCOLOUR)));
  EXPECT_EQ("Image too large for TGA",
            ErrorOf(tqacc::CImage2DCreateTGA(Path("d.tga").c_str(), CImage2D::ValidateImageInfo(InfoOf(65536, 1, tqacc::RGBA)), kCOLOUR)));
}

TEST(AccImage2DTGA, PillowSeesTheColoursUnmirrored) {
  const std::string path = Path("pil.tga");
  (void)ValueOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(3, 2, tqacc::RGBA), {1, 2, 3, 4}));
  std::string out;
  TQACC_PYTHON(out, ("from PIL import Image\nim=Image.open('" + path + "')\n"
                     "print(im.size, im.mode, set(im.getdata()))\n").c_str());
  EXPECT_EQ("(3, 2) RGBA {(3, 2, 1, 4)}\n", out);
}

TEST(AccImage2DTGA, SaverRoundTripAndRefusals) {
  CImage2D image = InRAM(3, 2, tqacc::RGBA);
  tqacc::CImage2DPixelWriter<tqacc::SPixelRGBA> writer(image);
  for (uint64_t y = 0; y < 2; ++y)
    for (uint64_t x = 0; x < 3; ++x) ValueOf(writer.scanlineAt(x, y))->px.u4Word = uint32_t(0x01020304u * (x + 3 * y + 1));
  const std::string path = Path("saved.tga");
  EXPECT_FALSE(ErrorOf(tqacc::CImage2DSaver::Save(path.c_str(), image, tqcore::CProperties())).size());
  const CImage2D back = LoadOk(path);
  EXPECT_EQ(tqacc::RGBA, back.info().type);
  for (uint64_t y = 0; y < 2; ++y)
    for (uint64_t x = 0; x < 3; ++x) EXPECT_EQ(PixelText(image, x, y), PixelText(back, x, y));
  EXPECT_EQ("Unsupported pixel depth", ErrorOf(tqacc::CImage2DSaveTGA(Path("g.tga").c_str(), InRAM(2, 2, tqacc::GRAY8))));
}

TEST(AccImage2DTGA, PillowFilesByOrientationAndCompression) {
  const std::string dir = tqtest::TempDir();
  std::string out;
  TQACC_PYTHON(out, ("from PIL import Image\n"
                     "im=Image.new('RGB',(4,3))\n"
                     "im.putdata([(10*i,20+i,200-i) for i in range(12)])\n"
                     "im.save('" + dir + "/top.tga', orientation=1)\n"
                     "im.save('" + dir + "/default.tga')\n"
                     "im.save('" + dir + "/rle.tga', compression='tga_rle', orientation=1)\n"
                     "im.convert('L').save('" + dir + "/grey.tga', orientation=1)\n"
                     "print(im.getpixel((3,2)), im.convert('L').getpixel((1,1)))\n").c_str());
  const CImage2D top = LoadOk(dir + "/top.tga");
  EXPECT_EQ(tqacc::BGR24, top.info().type);
  // Pixel (3, 2) is number 11: (110, 31, 189) in blue, green, red order.
  EXPECT_EQ("189 31 110", PixelText(top, 3, 2));
  EXPECT_EQ("(110, 31, 189)", out.substr(0, out.find(')') + 1));
  const CImage2D grey = LoadOk(dir + "/grey.tga");
  EXPECT_EQ(tqacc::GRAY8, grey.info().type);
  EXPECT_EQ(out.substr(out.find(')') + 2), PixelText(grey, 1, 1) + "\n");
  EXPECT_EQ("Could not load", LoadError(dir + "/default.tga"));
  EXPECT_EQ("Could not load", LoadError(dir + "/rle.tga"));
}

TEST(AccImage2DTGA, HeaderFieldsOfTheReader) {
  // Id of 5 bytes and a colour map of 16 entries of 24 bits in front of 2 x 1 32-bit pixels.
  tqacc::CTGAHeader h;
  h.uIdLength = 5;
  h.uColorMapType = 1;
  h.uImageType = 2;
  h.uColorMapLength = 16;
  h.uColorMapEntrySize = 24;
  h.uWidth = 2;
  h.uHeight = 1;
  h.uPixelDepth = 32;
  h.uImageDescriptor = 0x28;
  EXPECT_EQ(71u, tqacc::TGADataOffset(&h));
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof(h));
  bytes += std::string(53, 'x') + "ABCDEFGH";
  const std::string path = Path("offset.tga");
  tqtest::WriteFile(path, bytes);
  const CImage2D image = LoadOk(path);
  EXPECT_EQ("69 70 71 72", PixelText(image, 1, 0));

  struct Case {
    uint8_t type, bits, descriptor;
    uint16_t w, h;
    const char* result;  // pixel type name, or "" for no image
  };
  const Case cases[] = {{2, 8, 0x20, 2, 1, ""},        {3, 32, 0x20, 2, 1, ""},     {10, 32, 0x20, 2, 1, ""},
                        {1, 8, 0x20, 2, 1, ""},        {2, 32, 0x00, 2, 1, ""},     {2, 32, 0x30, 2, 1, ""},
                        {2, 16, 0x20, 2, 1, "RGB16"},  {3, 16, 0x20, 2, 1, "GRAY16"}, {2, 32, 0x20, 0, 0, "RGBA"}};
  int i = 0;
  for (const Case& c : cases) {
    const std::string file = Path("case" + std::to_string(i++) + ".tga");
    tqtest::WriteFile(file, TgaHeader(c.type, c.bits, c.descriptor, c.w, c.h) + std::string(8, '\1'));
    tqcore::CExpected<CImage2D> exp = tqacc::CImage2DLoader::Load(file.c_str(), tqacc::CImage2DOptions());
    if (std::string(c.result).empty()) {
      EXPECT_EQ("Could not load", ErrorOf(std::move(exp))) << i;
    } else {
      const CImage2D loaded = ValueOf(std::move(exp));
      EXPECT_STREQ(c.result, tqacc::PixelTypeToString(loaded.info().type)) << i;
    }
  }
  tqtest::WriteFile(Path("tiny.tga"), std::string(17, '\0'));
  EXPECT_EQ("Could not load", LoadError(Path("tiny.tga")));
}

TEST(AccImage2DTGA, HandlerNames) {
  auto* p = tqacc::CI2DHandlerTGA::Create(Path("none.tga").c_str(), tqacc::CImage2DOptions());
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("TGA_MappedFile", p->type());
  EXPECT_TRUE(p->isSupported("x.tga"));
  EXPECT_TRUE(p->isSupported("x.TGA"));
  EXPECT_FALSE(p->isSupported("x.Tga"));
  delete p;
}

}  // namespace
