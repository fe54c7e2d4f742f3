// Loading through the image loader: every layout the loader reads gives gdal's pixels, in the
// pixel type of its samples; what it cannot read fails with its console line.
#include <string>
#include <vector>

#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

struct SLayout {
  const char* name;
  SDir dir;
  tqacc::PixelType type;
  uint16_t depth;
};

SDir With(SDir d, void (*edit)(SDir&)) {
  edit(d);
  return d;
}

std::vector<SLayout> Layouts() {
  return {
      {"gray8_strips_of_64", With(Dir(300, 1000), [](SDir& d) { d.rowsPerStrip = 64; }), tqacc::GRAY8, 1},
      {"gray16", Dir(129, 77, 1, 16), tqacc::GRAY16, 2},
      {"int16", With(Dir(64, 9, 1, 16), [](SDir& d) { d.sampleFormat = SAMPLEFORMAT_INT; }), tqacc::GRAY16, 2},
      {"float32", With(Dir(50, 40, 1, 32), [](SDir& d) { d.sampleFormat = SAMPLEFORMAT_IEEEFP; }), tqacc::REAL32, 4},
      {"float64", With(Dir(33, 21, 1, 64), [](SDir& d) { d.sampleFormat = SAMPLEFORMAT_IEEEFP; }), tqacc::REAL64, 8},
      {"rgb24", With(Dir(71, 35, 3, 8), [](SDir& d) { d.photometric = PHOTOMETRIC_RGB; }), tqacc::RGB24, 3},
      {"tiled_1000x800", With(Dir(1000, 800), [](SDir& d) { d.tileWidth = d.tileLength = 256; }), tqacc::GRAY8, 1},
      {"tiled_rgb", With(Dir(100, 70, 3, 8), [](SDir& d) { d.photometric = PHOTOMETRIC_RGB; d.tileWidth = 32; d.tileLength = 48; }),
       tqacc::RGB24, 3},
      {"uint16x3_planes_strips", With(Dir(90, 61, 3, 16), [](SDir& d) { d.planar = PLANARCONFIG_SEPARATE; d.rowsPerStrip = 8; }),
       tqacc::LYNU16, 6},
      {"uint16x3_planes_tiles",
       With(Dir(90, 61, 3, 16), [](SDir& d) { d.planar = PLANARCONFIG_SEPARATE; d.tileWidth = 32; d.tileLength = 16; }),
       tqacc::LYNU16, 6},
      {"uint32", Dir(40, 30, 1, 32), tqacc::LYNF32, 4},
      {"two_bytes", Dir(40, 30, 2, 8), tqacc::LYNU08, 2},
      {"cmyk", With(Dir(20, 10, 4, 8), [](SDir& d) { d.photometric = PHOTOMETRIC_SEPARATED; }), tqacc::LYNU08, 4},
  };
}

using TiffLoad = TiffPlugin;

TEST_F(TiffLoad, EveryLayoutGivesGdalsPixels) {
  TQIOTIFF_NEED("gdal_translate");
  for (const SLayout& c : Layouts()) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiff(path, {c.dir}));
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_EQ(c.depth, image.info().uDepthInBytes);
    EXPECT_EQ(c.dir.width, image.widthInPixel());
    EXPECT_EQ(c.dir.height, image.heightInPixel());
    const std::string bytes = Bytes(image);
    EXPECT_TRUE(bytes == c.dir.pixels) << "pixels differ from the written ones";
    // gdal turns CMYK into RGBA itself: only the written pixels are the oracle there.
    if (PHOTOMETRIC_SEPARATED != c.dir.photometric) {
      EXPECT_TRUE(bytes == GdalPixels(path)) << "pixels differ from gdal's";
    }
  }
}

TEST_F(TiffLoad, BothExtensionSpellingsReachTheLoader) {
  const SDir d = Dir(8, 4);
  for (const char* name : {"image.tif", "image.TIF", "image.tiff", "image.TIFF"}) {
    ASSERT_TRUE(WriteTiff(Path(name), {d}));
    const tqacc::CImage2D image = ValueOf(LoadImage(Path(name)));
    EXPECT_EQ(d.pixels, Bytes(image)) << name;
  }
}

TEST_F(TiffLoad, OneBitRowsExpandToExactlyTheWidth) {
  if (!HavePython("PIL, numpy")) GTEST_SKIP() << "python3 with PIL missing";
  const std::string path = Path("mask.tif");
  // Width 10: each row starts on a new byte and the six trailing bits are not pixels.
  const auto made = tqtest::RunProcess({"/usr/bin/python3", "-c",
                                        "import sys, numpy as np\nfrom PIL import Image\n"
                                        "a = (np.arange(70).reshape(7, 10) * 7 % 3) == 0\n"
                                        "Image.fromarray(a).save(sys.argv[1])\n"
                                        "sys.stdout.write(''.join('1' if v else '0' for v in a.flatten()))\n",
                                        path});
  ASSERT_EQ(0, made.exitCode) << made.err;
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_EQ(tqacc::GRAY8, image.info().type);
  ASSERT_EQ(10u, image.widthInPixel());
  std::string expected;
  for (char ch : made.out) expected.push_back('1' == ch ? char(255) : char(0));
  EXPECT_EQ(expected, Bytes(image));
}

TEST_F(TiffLoad, OneBitTilesExpandAndClip) {
  // 40 x 20 pixels of 1 bit in 16 x 16 tiles: bytes of 5 per row.
  SDir d = Dir(40, 20, 1, 1);
  d.tileWidth = d.tileLength = 16;
  d.photometric = PHOTOMETRIC_MINISBLACK;
  // The tile writer of the fixture copies whole bytes: give it a byte-aligned pattern per pixel
  // byte, then compute what the bits mean.
  SDir bytes = d;
  bytes.bps = 8;
  bytes.pixels = std::string(40 * 20, '\0');
  std::string expected(40 * 20, '\0');
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 40; ++x) expected[y * 40 + x] = ((d.pixels[y * 5 + x / 8] >> (7 - x % 8)) & 1) ? char(255) : 0;
  // libtiff writes bit tiles from packed rows: pack each tile's rows ourselves.
  const std::string path = Path("mask_tiles.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 40u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 20u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
  for (uint32_t ty = 0; ty < 20; ty += 16)
    for (uint32_t tx = 0; tx < 40; tx += 16) {
      std::string tile(2 * 16, '\0');
      for (uint32_t i = 0; i < 16 && ty + i < 20; ++i)
        for (uint32_t j = 0; j < 16 && tx + j < 40; ++j)
          if (expected[(ty + i) * 40 + tx + j]) tile[i * 2 + j / 8] |= char(0x80 >> (j % 8));
      ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
    }
  TIFFClose(tif);
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_EQ(tqacc::GRAY8, image.info().type);
  EXPECT_EQ(expected, Bytes(image));
}

TEST_F(TiffLoad, SampleWidthsNoImageHoldsFailWithTheirLine) {
  const struct {
    uint16_t bps;
    const char* line;
  } cases[] = {{4, "[IO TIFF DETECT] CANNOT DETERMINE PIXEL TYPE: BitPS=4 Depth=0 [bytes]!\n"},
               {12, "[IO TIFF DETECT] CANNOT DETERMINE PIXEL TYPE: BitPS=12 Depth=1 [bytes]!\n"},
               {24, "[IO TIFF DETECT] CANNOT DETERMINE PIXEL TYPE: BitPS=24 Depth=3 [bytes]!\n"}};
  for (const auto& c : cases) {
    const std::string path = Path("bits" + std::to_string(c.bps) + ".tif");
    ASSERT_TRUE(WriteTiff(path, {Dir(16, 4, 1, c.bps)}));
    CConsoleCapture console;
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path))) << c.bps;
    EXPECT_NE(std::string::npos, console.outText.find(c.line)) << console.outText;
  }
}

TEST_F(TiffLoad, FilesThatAreNoTiffAreNotLoaded) {
  tqtest::WriteFile(Path("x.tif"), "this is text, not an image\n");
  CConsoleCapture console;
  EXPECT_EQ("Could not load", ErrorOf(LoadImage(Path("x.tif"))));
  EXPECT_NE("", ErrorOf(LoadImage(Path("missing.tif"))));
  EXPECT_EQ("", console.outText);
}

TEST_F(TiffLoad, JpegYCbCrTilesComeAsRgbNearGdals) {
  TQIOTIFF_NEED("gdal_translate");
  SDir d = Dir(96, 80, 3, 8);
  d.photometric = PHOTOMETRIC_RGB;
  // Smooth content: JPEG keeps it close, so the ±2 bound is about decoding, not the codec.
  for (uint32_t y = 0; y < 80; ++y)
    for (uint32_t x = 0; x < 96; ++x)
      for (int s = 0; s < 3; ++s) d.pixels[(y * 96 + x) * 3 + s] = char((x * 2 + y + 40 * s) & 0xFF);
  const std::string source = Path("rgb_source.tif");
  ASSERT_TRUE(WriteTiff(source, {d}));
  const std::string path = Path("ycbcr_jpeg.tif");
  const auto r = tqtest::RunProcess({"/usr/bin/gdal_translate", "-q", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co",
                                     "BLOCKYSIZE=32", "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR", source, path});
  ASSERT_EQ(0, r.exitCode) << r.err;
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_EQ(tqacc::RGB24, image.info().type);
  const std::string ours = Bytes(image);
  const std::string gdal = GdalPixels(path);
  ASSERT_EQ(gdal.size(), ours.size());
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(uint8_t(ours[i])) - int(uint8_t(gdal[i]))));
  EXPECT_LE(worst, 2);
}

TEST_F(TiffLoad, UncompressedYCbCrGoesThroughLibtiffsRgbaReader) {
  SDir d = Dir(16, 8, 3, 8);
  d.photometric = PHOTOMETRIC_YCBCR;
  // Neutral chroma: every pixel is grey at its luma (full-range reference black and white).
  for (size_t i = 0; i < d.pixels.size(); i += 3) d.pixels[i + 1] = d.pixels[i + 2] = char(128);
  const std::string path = Path("ycbcr.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
  float refBW[6] = {0, 255, 128, 255, 128, 255};
  TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, refBW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8u);
  for (uint32_t y = 0; y < 8; ++y) ASSERT_EQ(1, TIFFWriteScanline(tif, &d.pixels[y * 48], y, 0));
  TIFFClose(tif);
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_EQ(tqacc::RGB24, image.info().type);
  const std::string bytes = Bytes(image);
  int worst = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    worst = std::max(worst, std::abs(int(uint8_t(bytes[i])) - int(uint8_t(d.pixels[i / 3 * 3]))));
  EXPECT_LE(worst, 1);
}

TEST_F(TiffLoad, SharedSamplesGiveGdalsPixels) {
  TQIOTIFF_NEED("gdal_translate");
  const struct {
    const char* file;
    tqacc::PixelType type;
    uint32_t width, height;
    std::vector<std::string> gdalArgs;
  } cases[] = {{"tiff/RGB.byte.tif", tqacc::RGB24, 791, 718, {}},
               {"tiff/float32.tif", tqacc::REAL32, 3, 2, {}},
               {"tiff/float.tif", tqacc::REAL64, 3, 2, {}},
               {"tiff/rotated.tif", tqacc::GRAY8, 10, 15, {"-a_ullr", "0", "15", "10", "0"}},
               {"tiff/all-nodata.tif", tqacc::LYNU16, 71, 2475, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = SharedData(c.file);
    if (!fs::exists(path)) continue;
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_EQ(c.width, image.widthInPixel());
    EXPECT_EQ(c.height, image.heightInPixel());
    EXPECT_TRUE(Bytes(image) == GdalPixels(path, c.gdalArgs));
    if (tqacc::REAL32 == c.type) {
      // The sample's documented six values, in the order gdal reads them.
      const std::string bytes = Bytes(image);
      std::vector<float> values(6);
      std::memcpy(values.data(), bytes.data(), 24);
      const std::vector<float> expected = {1.41f, 1.23f, 0.78f, 0.32f, -0.23f, -1.88f};
      for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(expected[i], values[i]) << i;
    }
  }
}

}  // namespace
