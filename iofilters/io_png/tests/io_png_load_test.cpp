// Loading PNG files through the image loader: files written by PIL and by libpng itself load
// with PIL's values; refused colour types, broken and foreign files give the empty image with
// their console line, missing and empty files give it silently.
#include <png.h>

#include <csetjmp>

#include "io_png_support.h"

namespace {

using namespace tqiopngtest;

using PngLoad = PngPlugin;

// Writes a file with libpng: rows of samples as the file stores them (16-bit samples most
// significant byte first), optionally Adam7-interlaced.
bool WritePng(const std::string& path, uint32_t w, uint32_t h, int colorType, int bitDepth, bool interlaced,
              const std::string& rows) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (nullptr == f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> pointers(h);
  const size_t rowBytes = rows.size() / h;
  for (uint32_t y = 0; y < h; ++y) pointers[y] = reinterpret_cast<png_bytep>(const_cast<char*>(rows.data())) + y * rowBytes;
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

std::string Rows(uint32_t w, uint32_t h, uint32_t bytesPerPixel) {
  std::string rows;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t s = 0; s < bytesPerPixel; ++s) rows.push_back(char(Sample(x, y, s)));
  return rows;
}

// 16-bit samples of the file (big-endian) in the machine's order.
std::string Swapped16(const std::string& bigEndian) {
  std::string out = bigEndian;
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

TEST_F(PngLoad, FilesLoadWithTheirValues) {
  TQIOPNG_NEED_PIL();
  const struct {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
    uint32_t w, h, bytesPerPixel;
    tqacc::PixelType type;
  } cases[] = {
      {"gray8.png", PNG_COLOR_TYPE_GRAY, 8, false, 33, 17, 1, tqacc::GRAY8},
      {"gray16.png", PNG_COLOR_TYPE_GRAY, 16, false, 20, 9, 2, tqacc::GRAY16},
      {"rgb.png", PNG_COLOR_TYPE_RGB, 8, false, 31, 12, 3, tqacc::RGB24},
      {"rgba.PNG", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 15, 15, 4, tqacc::RGBA},
      {"rgb_interlaced.png", PNG_COLOR_TYPE_RGB, 8, true, 37, 29, 3, tqacc::RGB24},
      {"gray16_interlaced.png", PNG_COLOR_TYPE_GRAY, 16, true, 13, 11, 2, tqacc::GRAY16},
      {"one_pixel.png", PNG_COLOR_TYPE_GRAY, 8, false, 1, 1, 1, tqacc::GRAY8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    const std::string stored = Rows(c.w, c.h, c.bytesPerPixel);
    ASSERT_TRUE(WritePng(path, c.w, c.h, c.colorType, c.bitDepth, c.interlaced, stored));
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_EQ(c.w, image.widthInPixel());
    EXPECT_EQ(c.h, image.heightInPixel());
    const std::string expected = 16 == c.bitDepth ? Swapped16(stored) : stored;
    EXPECT_TRUE(expected == Bytes(image));
    // PIL reads the same values (its 16-bit grey mode is little-endian too).
    const SPilImage pil = PilRead(path);
    EXPECT_TRUE(pil.raw == Bytes(image)) << pil.mode;
  }
}

TEST_F(PngLoad, PilFixturesOfEveryLoadedType) {
  TQIOPNG_NEED_PIL();
  // PIL writes them: grey, 16-bit grey with 0x1234 in the first pixel, RGB and RGBA.
  const struct {
    const char* mode;
    tqacc::PixelType type;
  } cases[] = {{"L", tqacc::GRAY8}, {"I;16", tqacc::GRAY16}, {"RGB", tqacc::RGB24}, {"RGBA", tqacc::RGBA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = Path(std::string("pil_") + (c.mode[0] == 'I' ? "I16" : c.mode) + ".png");
    (void)Python(std::string("mode = '") + c.mode + "'\n" +
                 "n = {'L': 1, 'I;16': 2, 'RGB': 3, 'RGBA': 4}[mode]\n"
                 "data = bytes((i * 37 + (i >> 5)) & 255 for i in range(23 * 19 * n))\n"
                 "if mode == 'I;16': data = b'\\x34\\x12' + data[2:]\n"
                 "Image.frombytes(mode, (23, 19), data).save('" + path + "')\n");
    const SPilImage pil = PilRead(path);
    ASSERT_EQ(tqacc::GRAY16 == c.type ? "I" : c.mode, pil.mode);
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_TRUE(pil.raw == Bytes(image));
    if (tqacc::GRAY16 == c.type) {
      const std::string bytes = Bytes(image);
      EXPECT_EQ(0x1234, uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
    }
  }
}

TEST_F(PngLoad, SixteenBitColourLoadsAsItsHighBytes) {
  const struct {
    const char* name;
    int colorType;
    uint32_t samples;
    tqacc::PixelType type;
  } cases[] = {{"rgb16.png", PNG_COLOR_TYPE_RGB, 3, tqacc::RGB24}, {"rgba16.png", PNG_COLOR_TYPE_RGB_ALPHA, 4, tqacc::RGBA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = Rows(9, 5, 2 * c.samples);
    std::string high;
    for (size_t i = 0; i < stored.size(); i += 2) high.push_back(stored[i]);
    const std::string path = Path(c.name);
    ASSERT_TRUE(WritePng(path, 9, 5, c.colorType, 16, false, stored));
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_TRUE(high == Bytes(image));
  }
}

TEST_F(PngLoad, RefusedColourTypesGiveTheEmptyImage) {
  TQIOPNG_NEED_PIL();
  const struct {
    const char* name;
    const char* program;
  } cases[] = {
      {"palette.png", "Image.new('RGB', (8, 8), (10, 20, 30)).convert('P').save(PATH)"},
      {"grey_alpha.png", "Image.new('LA', (8, 8), (10, 200)).save(PATH)"},
      {"one_bit.png", "Image.new('1', (8, 8), 1).save(PATH)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    (void)Python("PATH = '" + path + "'\n" + c.program + "\n");
    CConsoleCapture console;
    EXPECT_TRUE(tqiopng::LoadFile(path.c_str()).isNIL());
    EXPECT_EQ("[IO PNG LOADER] E=Unsupported Pixel Type!\n", console.errText);
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path)));
  }
  // 2- and 4-bit grey as well.
  for (int depth : {2, 4}) {
    const std::string path = Path("grey" + std::to_string(depth) + ".png");
    ASSERT_TRUE(WritePng(path, 8, 2, PNG_COLOR_TYPE_GRAY, depth, false, std::string(depth * 2, '\x5a')));
    CConsoleCapture console;
    EXPECT_TRUE(tqiopng::LoadFile(path.c_str()).isNIL());
    EXPECT_EQ("[IO PNG LOADER] E=Unsupported Pixel Type!\n", console.errText);
  }
}

TEST_F(PngLoad, BrokenAndForeignFilesGiveTheEmptyImage) {
  const std::string good = Path("good.png");
  ASSERT_TRUE(WritePng(good, 64, 64, PNG_COLOR_TYPE_RGB, 8, false, Rows(64, 64, 3)));
  const std::string bytes = tqtest::ReadFile(good);
  ASSERT_GT(bytes.size(), 200u);
  std::string badCrc = bytes;
  badCrc[29] = char(badCrc[29] ^ 0x55);  // the IHDR's CRC
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut_in_data.png", bytes.substr(0, bytes.size() / 2)},
      {"cut_in_header.png", bytes.substr(0, 20)},
      {"no_end_chunk.png", bytes.substr(0, bytes.size() - 12)},
      {"bad_crc.png", badCrc},
      {"text.png", "this is a text file, not a picture\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    tqtest::WriteFile(path, c.content);
    CConsoleCapture console;
    EXPECT_TRUE(tqiopng::LoadFile(path.c_str()).isNIL());
    EXPECT_EQ("libpng error: png_read_png failed\n", console.errText);
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path)));
  }
  const std::string empty = Path("empty.png");
  tqtest::WriteFile(empty, "");
  for (const std::string& path : {Path("missing.png"), empty}) {
    SCOPED_TRACE(path);
    CConsoleCapture console;
    EXPECT_TRUE(tqiopng::LoadFile(path.c_str()).isNIL());
    EXPECT_EQ("", console.errText);
    EXPECT_EQ("", console.outText);
  }
}

}  // namespace
