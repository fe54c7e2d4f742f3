// Saving PNG files through the image saver: every accepted pixel type is read back by PIL with
// its values and colours, and loads again unchanged; refused types and unusable paths leave
// no file and an existing file byte for byte.
#include <zlib.h>

#include "io_png_support.h"

namespace {

using namespace tqiopngtest;

using PngSave = PngPlugin;

uint32_t DepthOf(tqacc::PixelType type) {
  switch (type) {
    case tqacc::GRAY8: return 1;
    case tqacc::GRAY16: return 2;
    case tqacc::RGB24:
    case tqacc::BGR24: return 3;
    default: return 4;
  }
}

// What PIL's raw bytes of the saved file must be: the colour layouts reordered to R, G, B(, A).
std::string AsStored(const tqacc::CImage2D& image) {
  const std::string bytes = Bytes(image);
  const uint32_t depth = DepthOf(image.info().type);
  std::string out = bytes;
  for (size_t i = 0; i + depth <= bytes.size(); i += depth) {
    if (tqacc::BGR24 == image.info().type) {
      out[i] = bytes[i + 2], out[i + 2] = bytes[i];
    } else if (tqacc::ABGR == image.info().type) {
      out[i] = bytes[i + 3], out[i + 1] = bytes[i + 2], out[i + 2] = bytes[i + 1], out[i + 3] = bytes[i];
    }
  }
  return out;
}

// The decompressed image data of a file (the rows, each behind its filter byte).
std::string ImageData(const std::string& file) {
  std::string idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = (uint8_t(file[at]) << 24) | (uint8_t(file[at + 1]) << 16) | (uint8_t(file[at + 2]) << 8) |
                            uint8_t(file[at + 3]);
    if (file.compare(at + 4, 4, "IDAT") == 0) idat += file.substr(at + 8, length);
    at += 12 + length;
  }
  std::string out(1 << 16, '\0');
  uLongf size = out.size();
  if (Z_OK != uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                         idat.size()))
    return std::string();
  out.resize(size);
  return out;
}

TEST_F(PngSave, EveryAcceptedPixelTypeIsReadRight) {
  TQIOPNG_NEED_PIL();
  const struct {
    tqacc::PixelType type;
    const char* pilMode;
  } cases[] = {{tqacc::GRAY8, "L"},   {tqacc::GRAY16, "I"}, {tqacc::RGB24, "RGB"},
               {tqacc::BGR24, "RGB"}, {tqacc::RGBA, "RGBA"},    {tqacc::ABGR, "RGBA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const tqacc::CImage2D image = MakeImage(29, 21, c.type, &Sample);
    const std::string path = Path(std::string("saved_") + tqacc::PixelTypeToString(c.type) + ".png");
    CConsoleCapture console;
    ASSERT_EQ("", ErrorOf(SaveImage(path, image)));
    EXPECT_EQ(tqacc::ABGR == c.type ? "[PNG]: Warning, ABGR input image...\n" : "", console.errText);
    const SPilImage pil = PilRead(path);
    EXPECT_EQ(c.pilMode, pil.mode);
    EXPECT_EQ(29u, pil.width);
    EXPECT_EQ(21u, pil.height);
    EXPECT_TRUE(AsStored(image) == pil.raw);
    // Loaded again: the same values, BGR24 and ABGR as RGB24 and RGBA.
    const tqacc::CImage2D back = ValueOf(LoadImage(path));
    ASSERT_FALSE(back.isNIL());
    EXPECT_TRUE(AsStored(image) == Bytes(back));
  }
}

TEST_F(PngSave, SixteenBitGreyIsStoredMostSignificantByteFirst) {
  const tqacc::CImage2D image = MakeImage(1, 1, tqacc::GRAY16, [](uint32_t, uint32_t, uint32_t s) {
    const uint16_t value = 0x1234;
    return uint8_t(0 == s ? value & 0xff : value >> 8);
  });
  const std::string path = Path("one.png");
  ASSERT_EQ("", ErrorOf(SaveImage(path, image)));
  const std::string data = ImageData(tqtest::ReadFile(path));
  ASSERT_EQ(3u, data.size());  // filter byte, then the sample
  EXPECT_EQ("\x12\x34", data.substr(1));
  const std::string back = Bytes(ValueOf(LoadImage(path)));
  EXPECT_EQ(0x1234, uint8_t(back[0]) | (uint8_t(back[1]) << 8));
}

TEST_F(PngSave, RefusedTypesAndUnusablePathsLeaveFilesAlone) {
  const std::string existing = Path("existing.png");
  ASSERT_EQ("", ErrorOf(SaveImage(existing, MakeImage(5, 5, tqacc::RGB24, &Sample))));
  const std::string before = tqtest::ReadFile(existing);
  for (tqacc::PixelType type : {tqacc::REAL32, tqacc::RGB16, tqacc::CPXI16, tqacc::RGBF32, tqacc::REAL64}) {
    SCOPED_TRACE(tqacc::PixelTypeToString(type));
    const tqacc::CImage2D image = tqacctest::InRAM(4, 4, type);
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ("Unsupported pixel type for PNG.", ErrorOf(SaveImage(existing, image)));
    EXPECT_TRUE(before == tqtest::ReadFile(existing));
    EXPECT_EQ("Unsupported pixel type for PNG.", ErrorOf(SaveImage(Path("new.png"), image)));
    EXPECT_FALSE(fs::exists(Path("new.png")));
  }
  auto exp = tqiopng::Save(Path("nil.png").c_str(), tqacc::CImage2D(), tqcore::CProperties());
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Unsupported pixel type for PNG.", exp.error().messageOnly());
  // The test binary holds a copy of the codec beside the plug-in's: its module may be numbered.
  EXPECT_EQ(0, std::string(exp.error().module()).rfind("io_png_main", 0)) << exp.error().module();
  EXPECT_STREQ("tqiopng::Save", exp.error().function());
  EXPECT_EQ(tqcore::CError::kERROR, tqcore::CError(exp.error()).level());
  const tqacc::CImage2D image = MakeImage(5, 5, tqacc::GRAY8, &Sample);
  EXPECT_EQ("Could not open file.", ErrorOf(SaveImage(Path("no_such_folder/a.png"), image)));
  fs::create_directories(Path("folder.png"));
  EXPECT_EQ("Could not open file.", ErrorOf(SaveImage(Path("folder.png"), image)));
  EXPECT_TRUE(fs::is_directory(Path("folder.png")));
  // No temporary file is left behind.
  EXPECT_EQ((std::vector<std::string>{"existing.png", "folder.png", "plugins"}), FolderList(tqtest::TempDir()));
  // Saving over an existing file replaces it.
  ASSERT_EQ("", ErrorOf(SaveImage(existing, image)));
  EXPECT_TRUE(Bytes(image) == Bytes(ValueOf(LoadImage(existing))));
}

}  // namespace
