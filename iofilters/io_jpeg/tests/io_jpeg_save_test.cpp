// Saving JPEG files through the image saver: every accepted pixel type keeps its colours (PIL
// decodes the file), the quality comes from "compression_ratio", refused types and unusable
// paths leave no file and an existing file untouched.
#include <unistd.h>

#include "io_jpeg_support.h"

namespace {

using namespace tqiojpegtest;

using JpegSave = JpegPlugin;

tqacc::CImage2D SmoothImage(uint32_t w, uint32_t h, tqacc::PixelType type) {
  const uint32_t depth = tqacc::GRAY8 == type ? 1 : (tqacc::RGB24 == type || tqacc::BGR24 == type) ? 3 : 4;
  return MakeImage(w, h, type, [=](uint32_t x, uint32_t y, uint32_t s) -> uint8_t {
    // Sample s of the pixel holds the channel its layout puts there; alpha is 255.
    uint32_t channel = s;
    if (tqacc::BGR24 == type) channel = 2 - s;
    if (tqacc::ABGR == type) {
      if (0 == s) return 255;
      channel = 3 - s;
    }
    if (tqacc::RGBA == type && 3 == s) return 255;
    if (1 == depth) channel = 0;
    return Smooth(x, y, channel, w, h);
  });
}

std::string Quality(const std::string& path) {
  const auto r = tqtest::RunProcess({"/usr/bin/identify", "-format", "%Q", path});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

TEST_F(JpegSave, EveryAcceptedPixelTypeKeepsItsColours) {
  TQIOJPEG_NEED_PIL();
  const struct {
    tqacc::PixelType type;
    const char* pilMode;
  } cases[] = {{tqacc::GRAY8, "L"}, {tqacc::RGB24, "RGB"}, {tqacc::BGR24, "RGB"}, {tqacc::RGBA, "RGB"}, {tqacc::ABGR, "RGB"}};
  tqcore::CProperties options;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint32_t>(options, "compression_ratio", 95)));
  for (const auto& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const tqacc::CImage2D image = SmoothImage(48, 40, c.type);
    const std::string path = Path(std::string("saved_") + tqacc::PixelTypeToString(c.type) + ".jpg");
    ASSERT_EQ("", ErrorOf(SaveImage(path, image, options)));
    const SPilImage pil = PilDecode(path);
    EXPECT_EQ(c.pilMode, pil.mode);
    EXPECT_EQ(48u, pil.width);
    EXPECT_EQ(40u, pil.height);
    const std::string expected = AsRgb(image);
    EXPECT_LE(MaxDifference(pil.rgb, expected), 16);
    // Reloaded, alpha is gone and the image is RGB24.
    const tqacc::CImage2D back = ValueOf(LoadImage(path));
    ASSERT_FALSE(back.isNIL());
    EXPECT_EQ(tqacc::RGB24, back.info().type);
    EXPECT_LE(MaxDifference(Bytes(back), expected), 16);
  }
}

TEST_F(JpegSave, QualityComesFromCompressionRatio) {
  TQIOJPEG_NEED_IDENTIFY();
  const tqacc::CImage2D image = SmoothImage(32, 32, tqacc::RGB24);
  const struct {
    const char* name;
    std::function<void(tqcore::CProperties&)> set;
    const char* quality;
  } cases[] = {
      {"none", [](tqcore::CProperties&) {}, "85"},
      {"uint32", [](tqcore::CProperties& p) { (void)tqcore::PSet<uint32_t>(p, "compression_ratio", 75); }, "75"},
      {"one_element_vector",
       [](tqcore::CProperties& p) { (void)tqcore::PSet<std::vector<uint32_t>>(p, "compression_ratio", {60}); }, "60"},
      {"string", [](tqcore::CProperties& p) { (void)tqcore::PSet<std::string>(p, "compression_ratio", "75"); }, "85"},
      {"double", [](tqcore::CProperties& p) { (void)tqcore::PSet<double>(p, "compression_ratio", 75.0); }, "85"},
      {"two_element_vector",
       [](tqcore::CProperties& p) { (void)tqcore::PSet<std::vector<uint32_t>>(p, "compression_ratio", {60, 70}); }, "85"},
      {"hundred", [](tqcore::CProperties& p) { (void)tqcore::PSet<uint32_t>(p, "compression_ratio", 100); }, "100"},
      {"above_hundred", [](tqcore::CProperties& p) { (void)tqcore::PSet<uint32_t>(p, "compression_ratio", 250); }, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqcore::CProperties options;
    c.set(options);
    const std::string path = Path(std::string(c.name) + ".jpg");
    CConsoleCapture console;
    ASSERT_EQ("", ErrorOf(SaveImage(path, image, options)));
    EXPECT_EQ(c.quality, Quality(path));
    EXPECT_EQ("", console.errText);
  }
}

TEST_F(JpegSave, RefusedPixelTypesLeaveNoFileAndKeepAnExistingOne) {
  const tqacc::PixelType refused[] = {tqacc::GRAY16, tqacc::REAL32, tqacc::RGB16, tqacc::CPXF32, tqacc::RGBF32, tqacc::REAL64};
  const std::string existing = Path("existing.jpg");
  tqtest::WriteFile(existing, "old content");
  for (tqacc::PixelType type : refused) {
    SCOPED_TRACE(tqacc::PixelTypeToString(type));
    const tqacc::CImage2D image = tqacctest::InRAM(8, 8, type);
    ASSERT_FALSE(image.isNIL());
    const std::string path = Path("refused.jpg");
    EXPECT_EQ("Unsupported pixel type for JPEG.", ErrorOf(tqiojpeg::Save(path.c_str(), image, tqcore::CProperties())));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ("Unsupported pixel type for JPEG.", ErrorOf(SaveImage(existing, image)));
    EXPECT_EQ("old content", tqtest::ReadFile(existing));
  }
  EXPECT_EQ("Unsupported pixel type for JPEG.",
            ErrorOf(tqiojpeg::Save(Path("nil.jpg").c_str(), tqacc::CImage2D(), tqcore::CProperties())));
  EXPECT_FALSE(fs::exists(Path("nil.jpg")));
  EXPECT_EQ((std::vector<std::string>{"existing.jpg", "plugins"}), FolderList(tqtest::TempDir()));
}

TEST_F(JpegSave, ErrorsCarryTheCodecModuleAndFunction) {
  auto exp = tqiojpeg::Save(Path("x.jpg").c_str(), tqacc::CImage2D(), tqcore::CProperties());
  ASSERT_TRUE(exp.isError());
  // The test binary holds a copy of the codec beside the plug-in's: its module may be numbered.
  EXPECT_EQ(0, std::string(exp.error().module()).rfind("io_jpeg_main", 0)) << exp.error().module();
  EXPECT_STREQ("tqiojpeg::Save", exp.error().function());
  EXPECT_EQ(tqcore::CError::kERROR, tqcore::CError(exp.error()).level());
  tqcore::CHeapBuffer buffer;
  auto expBuffer = tqiojpeg::SaveToBuffer(buffer, tqacc::CImage2D(), tqcore::CProperties());
  ASSERT_TRUE(expBuffer.isError());
  EXPECT_STREQ("tqiojpeg::SaveToBuffer", expBuffer.error().function());
}

TEST_F(JpegSave, PathsThatCannotBeWrittenAndFilesThatAreReplaced) {
  const tqacc::CImage2D image = SmoothImage(16, 16, tqacc::RGB24);
  EXPECT_EQ("Could not open file.", ErrorOf(SaveImage(Path("no_such_folder/x.jpg"), image)));
  EXPECT_FALSE(fs::exists(Path("no_such_folder")));
  // A folder that cannot be written (root ignores permissions: skip that part then).
  const std::string locked = Path("locked");
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (0 != geteuid()) {
    EXPECT_EQ("Could not open file.", ErrorOf(SaveImage(locked + "/x.jpg", image)));
  }
  fs::permissions(locked, fs::perms::owner_all);
  const std::string path = Path("replaced.jpg");
  tqtest::WriteFile(path, std::string(100000, 'z'));
  ASSERT_EQ("", ErrorOf(SaveImage(path, image)));
  const std::string written = tqtest::ReadFile(path);
  ASSERT_GT(written.size(), 4u);
  EXPECT_LT(written.size(), 100000u);
  EXPECT_EQ("\xFF\xD8", written.substr(0, 2));
  EXPECT_EQ("\xFF\xD9", written.substr(written.size() - 2));
  EXPECT_EQ((std::vector<std::string>{"locked", "plugins", "replaced.jpg"}), FolderList(tqtest::TempDir()));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
            fs::status(path).permissions());
}

TEST_F(JpegSave, AReadOnlyImageSavesLikeAWritableOne) {
  tqacc::CImage2D image = SmoothImage(24, 20, tqacc::BGR24);
  const std::string a = Path("writable.jpg"), b = Path("read_only.jpg");
  ASSERT_EQ("", ErrorOf(SaveImage(a, image)));
  image.setReadOnly(true);
  ASSERT_TRUE(image.isReadOnly());
  ASSERT_EQ("", ErrorOf(SaveImage(b, image)));
  EXPECT_EQ(tqtest::ReadFile(a), tqtest::ReadFile(b));
}

}  // namespace
