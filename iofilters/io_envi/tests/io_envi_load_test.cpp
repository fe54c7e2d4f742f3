// The raster loader through the image loader: band cubes in the file's layout, byte order and
// header offset, sizes, the shared samples against gdal, and the failures.
#include <fstream>
#include <string>
#include <vector>

#include "acc_image3d.h"
#include "io_envi_support.h"

namespace {

using namespace tqioenvitest;

using EnviLoad = EnviPlugin;

std::string SimpleHeader(uint32_t lines, uint32_t samples, uint32_t bands, int type, const char* interleave,
                         const std::string& extra = "") {
  return "ENVI\nlines = " + std::to_string(lines) + "\nsamples = " + std::to_string(samples) +
         "\nbands = " + std::to_string(bands) + "\ndata type = " + std::to_string(type) +
         "\ninterleave = " + interleave + "\n" + extra;
}

TEST_F(EnviLoad, CubesKeepTheFileLayoutAndBytes) {
  const struct {
    const char* interleave;
    const char* layout;
    int type;
    tqacc::PixelType pixel;
    uint32_t sampleBytes;
  } rows[] = {
      {"bsq", "BSQ", 1, tqacc::LYNU08, 1}, {"bil", "BIL", 12, tqacc::LYNU16, 2}, {"bip", "BIP", 4, tqacc::LYNF32, 4},
      {"bsq", "BSQ", 2, tqacc::LYNU16, 2},
  };
  uint32_t seed = 1;
  for (const auto& r : rows) {
    const uint32_t w = 5, h = 4, bands = 3;
    const std::string raster = Path(std::string("cube_") + r.interleave + std::to_string(r.type) + "." + r.interleave);
    const std::string bytes = Pattern(uint64_t(w) * h * bands * r.sampleBytes, seed++);
    tqtest::WriteFile(raster, bytes);
    tqtest::WriteFile(raster.substr(0, raster.rfind('.')) + ".hdr", SimpleHeader(h, w, bands, r.type, r.interleave));
    const tqacc::CImage2D image = ValueOf(LoadImage(raster));
    ASSERT_FALSE(image.isNIL()) << raster;
    EXPECT_EQ(r.pixel, image.info().type) << raster;
    EXPECT_EQ(w, image.widthInPixel());
    EXPECT_EQ(h, image.heightInPixel());
    EXPECT_EQ(bands * r.sampleBytes, image.info().uDepthInBytes);
    EXPECT_EQ(r.layout, Prop<std::string>(image.properties(), "multilayer.layout"));
    EXPECT_TRUE(bytes == Bytes(image)) << raster;
    // The band stack of the image-3D model reads the file's bands in the file's layout.
    const tqacc::CImage3D stack = ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(image));
    ASSERT_EQ(bands, stack.count());
    const uint64_t s = r.sampleBytes;
    for (uint32_t b = 0; b < bands; ++b) {
      std::string expected;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          uint64_t at = 0;
          if (std::string("bsq") == r.interleave) at = ((uint64_t(b) * h + y) * w + x) * s;
          if (std::string("bil") == r.interleave) at = ((uint64_t(y) * bands + b) * w + x) * s;
          if (std::string("bip") == r.interleave) at = ((uint64_t(y) * w + x) * bands + b) * s;
          expected += bytes.substr(at, s);
        }
      EXPECT_TRUE(expected == Bytes(const_cast<tqacc::CImage3D&>(stack).imageAtLayer(b))) << raster << " band " << b;
    }
  }
}

TEST_F(EnviLoad, SingleBandTypesHeaderSetAndExtraBytes) {
  const struct {
    int type;
    tqacc::PixelType pixel;
    uint32_t bytes;
  } rows[] = {{1, tqacc::GRAY8, 1}, {12, tqacc::GRAY16, 2}, {4, tqacc::REAL32, 4}, {5, tqacc::REAL64, 8}};
  for (const auto& r : rows) {
    const std::string raster = Path("single" + std::to_string(r.type) + ".bil");
    const std::string bytes = Pattern(uint64_t(6) * 2 * r.bytes, uint32_t(r.type));
    // A longer file loads; the extra bytes are ignored.
    tqtest::WriteFile(raster, bytes + "trailing bytes");
    tqtest::WriteFile(Path("single" + std::to_string(r.type) + ".hdr"),
                      SimpleHeader(2, 6, 1, r.type, "bil", "description = {\n a note,\n over lines}\n"));
    const tqacc::CImage2D image = ValueOf(LoadImage(raster));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(r.pixel, image.info().type);
    EXPECT_TRUE(bytes == Bytes(image)) << r.type;
    EXPECT_EQ("BIL", Prop<std::string>(image.properties(), "multilayer.layout"));
    const tqcore::CProperties envi = EnviSet(image);
    EXPECT_EQ("2", Prop<std::string>(envi, "lines"));
    EXPECT_EQ("{ a note, over lines}", Prop<std::string>(envi, "description"));
    EXPECT_EQ("", Prop<std::string>(envi, "ENVI", "missing"));
  }
}

TEST_F(EnviLoad, HeaderOffsetAndBigEndianSamples) {
  TQIOENVI_NEED_NUMPY();
  // A float32 three-band BIL with a 128-byte prefix and big-endian samples, beside the same
  // values in the machine's order.
  const std::string raster = Path("offset.bil");
  const auto r = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import numpy as np, sys\n"
       "a = (np.arange(7 * 3 * 9, dtype=np.float64) * 1.37 - 50).astype(np.float32).reshape(7, 3, 9)\n"
       "open(sys.argv[1], 'wb').write(b'P' * 128 + a.astype('>f4').tobytes())\n"
       "open(sys.argv[2], 'wb').write(a.astype('=f4').tobytes())\n",
       raster, Path("offset.native")});
  ASSERT_EQ(0, r.exitCode) << r.err;
  tqtest::WriteFile(Path("offset.hdr"), SimpleHeader(7, 9, 3, 4, "bil", "header offset = 128\nbyte order = 1\n"));
  const tqacc::CImage2D image = ValueOf(LoadImage(raster));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(tqacc::LYNF32, image.info().type);
  EXPECT_TRUE(tqtest::ReadFile(Path("offset.native")) == Bytes(image));
  // 8-byte and 2-byte samples are turned as well; byte order 0 is taken as it stands.
  const std::string be64 = std::string("\x3f\xf0\0\0\0\0\0\0", 8) + std::string("\xc0\x00\0\0\0\0\0\0", 8);
  tqtest::WriteFile(Path("d.bsq"), be64);
  tqtest::WriteFile(Path("d.hdr"), SimpleHeader(1, 2, 1, 5, "bsq", "byte order = 1\n"));
  const tqacc::CImage2D doubles = ValueOf(LoadImage(Path("d.bsq")));
  ASSERT_FALSE(doubles.isNIL());
  double values[2];
  std::memcpy(values, Bytes(doubles).data(), sizeof values);
  EXPECT_EQ(1.0, values[0]);
  EXPECT_EQ(-2.0, values[1]);
  tqtest::WriteFile(Path("s.bsq"), std::string("\x01\x02\x03\x04", 4));
  tqtest::WriteFile(Path("s.hdr"), SimpleHeader(1, 2, 1, 12, "bsq", "byte order = 1\n"));
  EXPECT_EQ(std::string("\x02\x01\x04\x03", 4), Bytes(ValueOf(LoadImage(Path("s.bsq")))));
  tqtest::WriteFile(Path("s.hdr"), SimpleHeader(1, 2, 1, 12, "bsq", "byte order = 0\n"));
  EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), Bytes(ValueOf(LoadImage(Path("s.bsq")))));
}

TEST_F(EnviLoad, FailuresGiveTheEmptyImageAndAConsoleLine) {
  const struct {
    const char* name;
    std::string raster;
    std::string header;
    const char* line;
  } rows[] = {
      {"short", std::string(11, 'x'), SimpleHeader(2, 3, 2, 1, "bsq"), "Could not load disk buffer"},
      {"offset", std::string(12, 'x'), SimpleHeader(2, 3, 2, 1, "bsq", "header offset = 1\n"),
       "Could not load disk buffer"},
      {"empty", std::string(), SimpleHeader(1, 1, 1, 1, "bsq"), "Could not load disk buffer"},
      {"zero", std::string(4, 'x'), SimpleHeader(0, 4, 1, 1, "bsq"), "Invalid lines on header"},
      {"int16", std::string(4, 'x'), SimpleHeader(1, 2, 1, 2, "bsq"), "Unsupported pixel depth"},
      {"upper", std::string(4, 'x'), SimpleHeader(1, 4, 1, 1, "BSQ"), "interleave unrecognized"},
  };
  for (const auto& r : rows) {
    const std::string raster = Path(std::string(r.name) + ".bsq");
    tqtest::WriteFile(raster, r.raster);
    tqtest::WriteFile(Path(std::string(r.name) + ".hdr"), r.header);
    CConsoleCapture console;
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(raster))) << r.name;
    EXPECT_NE(std::string::npos, console.errText.find(std::string("TqENVI_LoadImage(pStrFN, opt) E=") + r.line + "\n"))
        << r.name << ": " << console.errText;
    EXPECT_EQ(r.line, ErrorOf(tqioenviex::TqENVI_LoadImage(raster.c_str()))) << r.name;
  }
  // No header at all.
  tqtest::WriteFile(Path("alone.bsq"), "1234");
  CConsoleCapture console;
  EXPECT_EQ("Could not load", ErrorOf(LoadImage(Path("alone.bsq"))));
  EXPECT_NE(std::string::npos, console.errText.find("TqENVI_LoadImage(pStrFN, opt) E="));
}

TEST_F(EnviLoad, UpperCaseExtensionsAndTheHdrFallback) {
  const std::string bytes = Pattern(12);
  tqtest::WriteFile(Path("UP.BSQ"), bytes);
  tqtest::WriteFile(Path("UP.HDR"), SimpleHeader(3, 4, 1, 1, "bsq"));
  tqtest::WriteFile(Path("low.BIP"), bytes);
  tqtest::WriteFile(Path("low.hdr"), SimpleHeader(2, 2, 3, 1, "bip"));
  const tqacc::CImage2D up = ValueOf(LoadImage(Path("UP.BSQ")));
  EXPECT_EQ(tqacc::GRAY8, up.info().type);
  EXPECT_TRUE(bytes == Bytes(up));
  const tqacc::CImage2D low = ValueOf(LoadImage(Path("low.BIP")));
  EXPECT_EQ(tqacc::LYNU08, low.info().type);
  EXPECT_EQ("BIP", Prop<std::string>(low.properties(), "multilayer.layout"));
  // The file name does not choose the layout: the header does.
  tqtest::WriteFile(Path("named.bil"), bytes);
  tqtest::WriteFile(Path("named.hdr"), SimpleHeader(2, 2, 3, 1, "bsq"));
  EXPECT_EQ("BSQ", Prop<std::string>(ValueOf(LoadImage(Path("named.bil"))).properties(), "multilayer.layout"));
}

// The shared small RGB samples, copied to the extension of their layout.
TEST_F(EnviLoad, SharedRgbSamplesMatchGdal) {
  TQIOENVI_NEED("gdal_translate");
  for (const char* layout : {"bsq", "bil", "bip"}) {
    TQIOENVI_SHARED(source, std::string("envi/envi_rgbsmall_") + layout + ".img");
    const std::string stem = Path(std::string("rgbsmall_") + layout);
    fs::copy_file(source, stem + "." + layout);
    fs::copy_file(source.substr(0, source.size() - 4) + ".hdr", stem + ".hdr");
    const tqacc::CImage2D image = ValueOf(LoadImage(stem + "." + layout));
    ASSERT_FALSE(image.isNIL()) << layout;
    EXPECT_EQ(tqacc::LYNU08, image.info().type);
    EXPECT_EQ(50u, image.widthInPixel());
    EXPECT_EQ(49u, image.heightInPixel());
    EXPECT_EQ(3u, image.info().uDepthInBytes);
    std::string upper = layout;
    for (char& c : upper) c = char(c - 'a' + 'A');
    EXPECT_EQ(upper, Prop<std::string>(image.properties(), "multilayer.layout"));
    EXPECT_TRUE(tqtest::ReadFile(source) == Bytes(image)) << layout;
    EXPECT_EQ(0u, Prop<std::string>(EnviSet(image), "map info").find("{Geographic Lat/Lon, 1, 1, -44.84032"));
    const tqacc::CImage3D stack = ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(image));
    ASSERT_EQ(3u, stack.count());
    const std::string gdal = GdalPixels(stem + "." + layout, "BSQ");
    const uint64_t band = 50 * 49;
    ASSERT_EQ(3 * band, gdal.size());
    for (uint32_t b = 0; b < 3; ++b)
      EXPECT_TRUE(gdal.substr(b * band, band) == Bytes(const_cast<tqacc::CImage3D&>(stack).imageAtLayer(b)))
          << layout << " band " << b;
  }
}

TEST_F(EnviLoad, SharedBigEndianUint16MatchesGdal) {
  TQIOENVI_NEED("gdal_translate");
  TQIOENVI_SHARED(source, "envi/uint16_envi_bigendian.dat");
  fs::copy_file(source, Path("be.bsq"));
  fs::copy_file(source.substr(0, source.size() - 4) + ".hdr", Path("be.hdr"));
  const tqacc::CImage2D image = ValueOf(LoadImage(Path("be.bsq")));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(tqacc::GRAY16, image.info().type);
  EXPECT_EQ(20u, image.widthInPixel());
  EXPECT_EQ(20u, image.heightInPixel());
  EXPECT_TRUE(GdalPixels(Path("be.bsq")) == Bytes(image));
  EXPECT_NE(std::string::npos, ToolOut({"/usr/bin/gdalinfo", "-checksum", Path("be.bsq")}).find("Checksum=4672"));
}

TEST_F(EnviLoad, SharedSpectralHeaderWithAZeroRaster) {
  TQIOENVI_SHARED(header, "envi/enmap_berlin.hdr");
  fs::copy_file(header, Path("enmap.hdr"));
  {
    std::ofstream raster(Path("enmap.bsq"), std::ios::binary);
    raster.seekp(220LL * 400 * 177 * 2 - 1);
    raster.put('\0');
  }
  const tqacc::CImage2D image = ValueOf(LoadImage(Path("enmap.bsq")));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(tqacc::LYNU16, image.info().type);
  EXPECT_EQ(220u, image.widthInPixel());
  EXPECT_EQ(400u, image.heightInPixel());
  EXPECT_EQ(177u * 2, image.info().uDepthInBytes);
  EXPECT_EQ(177u, ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(image)).count());
  const tqcore::CProperties envi = EnviSet(image);
  const std::string wavelength = Prop<std::string>(envi, "wavelength");
  ASSERT_GE(wavelength.size(), 2u);
  EXPECT_EQ(177u, tqtest::RegexSplit(wavelength.substr(1, wavelength.size() - 2), ",").size());
  EXPECT_EQ("-99", Prop<std::string>(envi, "data ignore value"));
}

}  // namespace
