// TGX rasters and their info files: what the creator and the saver write, what the reader maps
// (rasters made by numpy, foreign headers, info files without a pixel type) and what it refuses.
#include <fstream>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "acc_image2d_tgx.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

std::string Path(const std::string& name) { return tqtest::TempDir() + "/" + name; }

tqcore::CExpected<CImage2D> Load(const std::string& path) {
  return tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
}

std::string Sha256(const std::string& path) {
  const auto r = tqtest::RunProcess({"/usr/bin/sha256sum", path});
  return r.out.substr(0, 64);
}

// A raster and its info file written by the test.
void WriteRaster(const std::string& path, const std::string& info, const std::string& raster) {
  tqtest::WriteFile(path + ".info", info);
  tqtest::WriteFile(path, raster);
}

TEST(AccImage2DTGX, CreatorWritesInfoAndZeroRaster) {
  const std::string path = Path("a.tgx");
  const CImage2D image = ValueOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(3, 2, tqacc::GRAY16), {9, 9, 9, 9}));
  EXPECT_EQ("size=2x3\nrank=2\nsigned=0\ntype=integer16\npixel-type=GRAY16\ndepth-in-bytes=2\n"
            "sample-size-in-bits=16\nmultilayer.layout=BIP\n",
            tqtest::ReadFile(path + ".info"));
  EXPECT_EQ(std::string(12, '\0'), tqtest::ReadFile(path));
  EXPECT_EQ(tqacc::GRAY16, image.info().type);
  EXPECT_EQ("BIP", tqcore::PGet<std::string>(image.properties(), "multilayer.layout", ""));
  EXPECT_FALSE(image.isReadOnly());
}

TEST(AccImage2DTGX, NumpyRasterIsMappedInPlace) {
  const std::string path = Path("np.tgx");
  std::string out;
  TQACC_PYTHON(out, ("import numpy\nnumpy.arange(640*480, dtype='<f4').reshape(480, 640).tofile('" + path + "')\n"
                     "open('" + path + ".info','w').write('size=480x640\\npixel-type=REAL32\\n')\nprint('ok')\n").c_str());
  const CImage2D image = ValueOf(Load(path));
  EXPECT_EQ(640u, image.widthInPixel());
  EXPECT_EQ(480u, image.heightInPixel());
  EXPECT_EQ(tqacc::REAL32, image.info().type);
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(image);
  EXPECT_EQ(307199.0f, ValueOf(reader.scanlineAt(639, 479))->f4Px);
  EXPECT_EQ(640.0f, ValueOf(reader.scanlineAt(0, 1))->f4Px);
}

TEST(AccImage2DTGX, DataOffsetSkipsAForeignHeader) {
  const std::string path = Path("off.tgx");
  WriteRaster(path, "size=1x2\npixel-type=GRAY8\ndata-offset=512\n", std::string(512, 'h') + "AB");
  const CImage2D image = ValueOf(Load(path));
  tqacc::CImage2DPixelReader<tqacc::SPixelGray8> reader(image);
  EXPECT_EQ('B', ValueOf(reader.scanlineAt(1, 0))->btPx);
  EXPECT_EQ(512u, uint64_t(image.info().szDataOffset));
}

TEST(AccImage2DTGX, PixelTypeFromTheRasterSize) {
  struct Case {
    const char* info;
    const char* type;  // "" for no image
  };
  const Case cases[] = {
      {"size=2x2\ntype=float32\n", "REAL32"},          {"size=2x2\ntype=integer32\n", "ABGR"},
      {"size=2x2\nrank=3\ntype=integer16\n", "CPXI16"}, {"size=2x2\nrank=3\ntype=float32\n", ""},
      {"size=1x2\nrank=3\ntype=float32\n", "CPXF32"},   {"size=1x2\nrank=3\ntype=integer32\n", "CPXI32"},
      {"size=1x2\nrank=2\ntype=float32\n", ""},         {"size=2x4\n", "GRAY16"},
      {"size=4x4\n", "GRAY8"},                          {"size=1x2\npixel-type=RGBF32\n", ""},
      {"size=1x1\npixel-type=CPXF64\n", "CPXF64"},      {"size=1x2\npixel-type=LYNU16\ndepth-in-bytes=8\n", "LYNU16"},
      {"size=1x2\npixel-type=LYNU16\n", ""},            {"size=480\n", ""},
      {"size=2x2\n\nno equals\nsigned=7\ntype=float32\n", "REAL32"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string path = Path("t" + std::to_string(i++) + ".tgx");
    WriteRaster(path, c.info, std::string(16, '\3'));
    tqcore::CExpected<CImage2D> exp = Load(path);
    if (std::string(c.type).empty()) {
      EXPECT_EQ("Could not load", ErrorOf(std::move(exp))) << c.info;
    } else {
      const CImage2D image = ValueOf(std::move(exp));
      EXPECT_STREQ(c.type, tqacc::PixelTypeToString(image.info().type)) << c.info;
    }
  }
}

TEST(AccImage2DTGX, UntrustedInfoFilesGiveNoImage) {
  const char* const infos[] = {
      "size=2x2\ntype=uint8\npixel-type=GRAY8\n",     "size=-1x-1\npixel-type=GRAY8\n",
      "size=2x2\npixel-type=GRAY8\ndata-offset=x\n",  "size=2x2\npixel-type=GRAY8\ndata-offset=18446744073709551615\n",
      "size=2147483647x2147483647\npixel-type=CPXF64\n", "size=1x1\npixel-type=LYNU08\ndepth-in-bytes=65536\n",
      "size=1x1\npixel-type=LYNU08\ndepth-in-bytes=1\nsample-size-in-bits=70000\n",
      "size=2x2\npixel-type=GRAY8\n",  // one byte short
  };
  int i = 0;
  for (const char* info : infos) {
    const std::string path = Path("u" + std::to_string(i++) + ".tgx");
    WriteRaster(path, info, std::string(3, '\0'));
    EXPECT_EQ("Could not load", ErrorOf(Load(path))) << info;
  }
  tqtest::WriteFile(Path("noinfo.tgx"), std::string(4, '\0'));
  EXPECT_EQ("Could not load", ErrorOf(Load(Path("noinfo.tgx"))));
}

TEST(AccImage2DTGX, SaverWritesRasterAndLayout) {
  CImage2D image = InRAM(3, 2, tqacc::REAL32);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(image);
  for (uint64_t y = 0; y < 2; ++y)
    for (uint64_t x = 0; x < 3; ++x) ValueOf(writer.scanlineAt(x, y))->f4Px = float(10 * y + x);
  (void)tqcore::PSet<std::string>(image.properties(), "multilayer.layout", "BSQ");
  const CImage2D window = ValueOf(image.subImage(1, 0, 2, 2));
  const std::string path = Path("saved.tgx");
  EXPECT_EQ("", ErrorOf(tqacc::CImage2DSaver::Save(path.c_str(), window, tqcore::CProperties())));
  EXPECT_EQ("size=2x2\nrank=2\nsigned=1\ntype=float32\npixel-type=REAL32\ndepth-in-bytes=4\n"
            "sample-size-in-bits=32\nmultilayer.layout=BIP\n",
            tqtest::ReadFile(path + ".info"));
  const std::string path2 = Path("bsq.tgx");
  EXPECT_EQ("", ErrorOf(tqacc::CImage2DSaveTGX(path2.c_str(), image)));
  const CImage2D back = ValueOf(Load(path2));
  EXPECT_EQ("BSQ", tqcore::PGet<std::string>(back.properties(), "multilayer.layout", ""));
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(back);
  EXPECT_EQ(12.0f, ValueOf(reader.scanlineAt(2, 1))->f4Px);
  const CImage2D windowBack = ValueOf(Load(path));
  EXPECT_EQ(11.0f, ValueOf(tqacc::CImage2DPixelReader<tqacc::SPixelF32>(windowBack).scanlineAt(0, 1))->f4Px);
  EXPECT_EQ("NIL input image", ErrorOf(tqacc::CImage2DSaveTGX(Path("nil.tgx").c_str(), CImage2D())));
}

TEST(AccImage2DTGX, ExistingRasterIsNeverOverwritten) {
  const std::string path = Path("keep.tgx");
  WriteRaster(path, "size=1x1\npixel-type=GRAY8\n", "K");
  const std::string rasterSum = Sha256(path);
  const std::string infoSum = Sha256(path + ".info");
  EXPECT_EQ("File exists", ErrorOf(tqacc::CImage2DSaveTGX(path.c_str(), InRAM(2, 2, tqacc::GRAY8))));
  EXPECT_EQ("File exists", ErrorOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(2, 2, tqacc::GRAY8), {})));
  EXPECT_EQ(rasterSum, Sha256(path));
  EXPECT_EQ(infoSum, Sha256(path + ".info"));
  EXPECT_EQ(64u, rasterSum.size());
}

TEST(AccImage2DTGX, HandlerNames) {
  tqcore::CProperties properties;
  auto* p = tqacc::CI2DHandlerTGX::Create(Path("none.tgx").c_str(), tqacc::CImage2DOptions(), properties);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("TGX_MappedFile", p->type());
  EXPECT_TRUE(p->isSupported("band.tgx"));
  EXPECT_TRUE(p->isSupported("band.TGX"));
  EXPECT_FALSE(p->isSupported("band.tgx.info"));
  EXPECT_REPORT_COND(p->create("band.tgx", tqacc::CImage2DOptions()), "EXPLICIT PANIC !", "true");
  delete p;
}

TEST(AccImage2DTGX, UnknownKeysGoToTheCallersSet) {
  const std::string path = Path("keys.tgx");
  WriteRaster(path, "size=1x1\npixel-type=GRAY8\ngain=2\nmultilayer.layout=BIL\n", "Z");
  tqcore::CProperties properties;
  auto* p = tqacc::CI2DHandlerTGX::Create(path.c_str(), tqacc::CImage2DOptions(), properties);
  EXPECT_TRUE(p->isActive());
  EXPECT_EQ("2", tqcore::PGet<std::string>(properties, "gain", ""));
  EXPECT_EQ("BIL", tqcore::PGet<std::string>(properties, "multilayer.layout", ""));
  delete p;
  const CImage2D image = ValueOf(Load(path));
  EXPECT_FALSE(image.properties().contains("gain"));
  EXPECT_EQ("BIL", tqcore::PGet<std::string>(image.properties(), "multilayer.layout", ""));
}

}  // namespace
