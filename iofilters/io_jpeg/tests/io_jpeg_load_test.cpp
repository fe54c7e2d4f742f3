// Loading JPEG files through the image loader: files that PIL wrote in several forms decode
// to RGB24 within a few levels of PIL's own decoding; broken and foreign files give the empty
// image with the console line, missing and empty files give it silently.
#include <jpeglib.h>

#include <cstdio>

#include "io_jpeg_support.h"

namespace {

using namespace tqiojpegtest;

using JpegLoad = JpegPlugin;

// PIL writes a smooth image of the given mode and size with the given save arguments.
void PilWrite(const std::string& path, const std::string& mode, uint32_t w, uint32_t h, const std::string& args) {
  const std::string size = std::to_string(w) + ", " + std::to_string(h);
  (void)Python("w, h = " + size + "\nim = Image.new('RGB', (w, h))\n" +
               "im.putdata([(20 + 200 * x // max(w - 1, 1), 20 + 200 * y // max(h - 1, 1),"
               " 220 - 100 * x // max(w - 1, 1) - 100 * y // max(h - 1, 1)) for y in range(h) for x in range(w)])\n" +
               "im.convert('" + mode + "').save('" + path + "', 'JPEG'" + args + ")\n");
}

// libjpeg's own decoding of a file with the loader's settings (RGB output, fast integer
// transform): the loader must give exactly these bytes.
std::string LibjpegDecode(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (nullptr == f) return std::string();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  (void)jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_IFAST;
  (void)jpeg_start_decompress(&cinfo);
  std::string out(size_t(cinfo.output_width) * cinfo.output_height * 3, '\0');
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out[size_t(cinfo.output_scanline) * cinfo.output_width * 3]);
    (void)jpeg_read_scanlines(&cinfo, &row, 1);
  }
  (void)jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return out;
}

TEST_F(JpegLoad, FilesOfSeveralFormsDecodeLikePil) {
  TQIOJPEG_NEED_PIL();
  const struct {
    const char* name;
    const char* mode;
    uint32_t w, h;
    const char* args;
  } cases[] = {
      {"baseline.jpg", "RGB", 64, 48, ", quality=85"},
      {"pil_default_quality.jpg", "RGB", 128, 96, ""},
      {"odd_size.jpeg", "RGB", 33, 17, ", quality=85"},
      {"progressive.jpg", "RGB", 40, 40, ", quality=85, progressive=True"},
      {"full_chroma.jpg", "RGB", 48, 32, ", quality=85, subsampling=0"},
      {"upper_case.JPG", "RGB", 64, 64, ", quality=85"},
      {"grey.jpg", "L", 37, 23, ", quality=85"},
      {"tall.jpg", "RGB", 64, 700, ", quality=85"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    PilWrite(path, c.mode, c.w, c.h, c.args);
    const SPilImage pil = PilDecode(path);
    ASSERT_EQ(c.mode, pil.mode);
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(tqacc::RGB24, image.info().type);
    EXPECT_EQ(c.w, image.widthInPixel());
    EXPECT_EQ(c.h, image.heightInPixel());
    const std::string rgb = Bytes(image);
    EXPECT_TRUE(LibjpegDecode(path) == rgb);
    EXPECT_LE(MaxDifference(rgb, pil.rgb), 3);
    if (std::string("L") == c.mode) {
      for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        ASSERT_EQ(rgb[i], rgb[i + 1]) << "pixel " << i / 3;
        ASSERT_EQ(rgb[i], rgb[i + 2]) << "pixel " << i / 3;
      }
    }
  }
}

TEST_F(JpegLoad, RestartMarkersDecode) {
  TQIOJPEG_NEED_PIL();
  // libjpeg writes a restart marker after every MCU.
  const std::string path = Path("restarts.jpg");
  const uint32_t w = 50, h = 40;
  std::string rgb;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < 3; ++c) rgb.push_back(char(Smooth(x, y, c, w, h)));
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.restart_interval = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < h) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * w * 3]);
    (void)jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
  ASSERT_NE(std::string::npos, tqtest::ReadFile(path).find("\xFF\xD3"));
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_TRUE(LibjpegDecode(path) == Bytes(image));
  EXPECT_LE(MaxDifference(Bytes(image), PilDecode(path).rgb), 3);
}

TEST_F(JpegLoad, UpperCaseExtensionReachesTheLowerCaseOperation) {
  EXPECT_TRUE(Operations().contains("CImage2DLoader::jpg"));
  EXPECT_FALSE(Operations().contains("CImage2DLoader::JPG"));
  const std::string path = Path("x.JPG");
  ASSERT_EQ("", ErrorOf(SaveImage(path, MakeImage(8, 8, tqacc::GRAY8, [](uint32_t, uint32_t, uint32_t) { return 77; }))));
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_LE(MaxDifference(Bytes(image), std::string(8 * 8 * 3, char(77))), 1);
}

TEST_F(JpegLoad, BrokenAndForeignFilesGiveTheEmptyImageWithTheConsoleLine) {
  TQIOJPEG_NEED_PIL();
  const std::string good = Path("good.jpg");
  PilWrite(good, "RGB", 64, 64, ", quality=95");
  const std::string bytes = tqtest::ReadFile(good);
  ASSERT_GT(bytes.size(), 600u);
  const std::string cmyk = Path("cmyk.jpg");
  PilWrite(cmyk, "CMYK", 16, 16, "");
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut_in_scan.jpg", bytes.substr(0, bytes.size() / 2)},
      {"cut_in_header.jpg", bytes.substr(0, 40)},
      {"no_end_marker.jpg", bytes.substr(0, bytes.size() - 2)},
      {"text.jpg", "this is a text file, not a picture\n"},
      {"one_byte.jpg", std::string(1, '\xFF')},
      {"cmyk_copy.jpg", tqtest::ReadFile(cmyk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    tqtest::WriteFile(path, c.content);
    CConsoleCapture console;
    EXPECT_TRUE(tqiojpeg::LoadFile(path.c_str()).isNIL());
    EXPECT_EQ("[IO JPEG LOADER] An error occurred !\n", console.errText);
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path)));
  }
}

TEST_F(JpegLoad, MissingAndEmptyFilesGiveTheEmptyImageSilently) {
  const std::string empty = Path("empty.jpg");
  tqtest::WriteFile(empty, "");
  for (const std::string& path : {Path("missing.jpg"), empty}) {
    SCOPED_TRACE(path);
    CConsoleCapture console;
    EXPECT_TRUE(tqiojpeg::LoadFile(path.c_str()).isNIL());
    EXPECT_NE("", ErrorOf(LoadImage(path)));
    EXPECT_EQ("", console.errText);
    EXPECT_EQ("", console.outText);
  }
}

TEST_F(JpegLoad, DecodingFromABufferNeedsNoFile) {
  TQIOJPEG_NEED_PIL();
  const std::string path = Path("mem.jpg");
  PilWrite(path, "RGB", 20, 10, ", quality=85");
  const std::string bytes = tqtest::ReadFile(path);
  const tqcore::CBuffer buffer = tqcore::CBuffer::AssumeInside(bytes.data(), bytes.size(), bytes.size());
  const tqacc::CImage2D image = tqiojpeg::Load(buffer);
  ASSERT_FALSE(image.isNIL());
  EXPECT_TRUE(LibjpegDecode(path) == Bytes(image));
  EXPECT_LE(MaxDifference(Bytes(image), PilDecode(path).rgb), 3);
  // The source hands out chunks of 4096 bytes: a comment segment longer than two chunks right
  // behind the start marker is skipped across chunks, and the picture is unchanged.
  const std::string comment(10000, 'c');
  const std::string length = {char((comment.size() + 2) >> 8), char((comment.size() + 2) & 0xff)};
  const std::string withComment = bytes.substr(0, 2) + "\xFF\xFE" + length + comment + bytes.substr(2);
  const tqcore::CBuffer bigBuffer =
      tqcore::CBuffer::AssumeInside(withComment.data(), withComment.size(), withComment.size());
  EXPECT_TRUE(Bytes(image) == Bytes(tqiojpeg::Load(bigBuffer)));
  // Cut anywhere inside that comment, the stream ends in the skip: the empty image.
  for (size_t cut : {size_t(100), size_t(4096), size_t(4097), size_t(9000)}) {
    const tqcore::CBuffer cutBuffer = tqcore::CBuffer::AssumeInside(withComment.data(), cut, cut);
    CConsoleCapture console;
    EXPECT_TRUE(tqiojpeg::Load(cutBuffer).isNIL()) << cut;
    EXPECT_EQ("[IO JPEG LOADER] An error occurred !\n", console.errText);
  }
}

}  // namespace
