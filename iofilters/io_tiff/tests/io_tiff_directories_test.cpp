// Files of several directories: equal ones become layers of one band-interleaved image, smaller
// ones are pyramid levels and are skipped, and each layer is recorded in the image cache.
#include <string>
#include <vector>

#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

// The plug-in tree with the image cache's folder inside the test's folder.
class TiffDirectories : public TiffPlugin {
 protected:
  void SetUp() override {
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousTmp = configuration.get<std::string>("system.tmp", ".");
    m_cache = tqtest::TempDir() + "/cache";
    fs::create_directories(m_cache);
    configuration.set<std::string>("system.tmp", m_cache);
    TiffPlugin::SetUp();
  }
  void TearDown() override {
    TiffPlugin::TearDown();
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>("system.tmp",
                                                                                                     m_previousTmp);
  }
  // Layer ids of the cache entries written under the folder.
  std::vector<std::string> CacheEntries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(m_cache)) {
      const std::string name = e.path().filename().string();
      if (0 == name.rfind("I2DCACHE_", 0)) out.push_back(name.substr(name.find('.') + 1));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string m_previousTmp;
  std::string m_cache;
};

uint64_t Count(const std::string& text, const std::string& what) {
  uint64_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(TiffDirectories, EqualDirectoriesAreLayersInPixelOrder) {
  const struct {
    const char* name;
    uint16_t bps, format;
    tqacc::PixelType layered;
  } cases[] = {{"gray8", 8, SAMPLEFORMAT_UINT, tqacc::LYNU08},
               {"gray16", 16, SAMPLEFORMAT_UINT, tqacc::LYNU16},
               {"real32", 32, SAMPLEFORMAT_IEEEFP, tqacc::LYNF32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SDir a = Dir(1000, 800, 1, c.bps, 1), b = Dir(1000, 800, 1, c.bps, 2);
    a.sampleFormat = b.sampleFormat = c.format;
    const std::string path = Path(std::string(c.name) + "_layers.tif");
    ASSERT_TRUE(WriteTiff(path, {a, b}));
    CConsoleCapture console;
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_EQ(c.layered, image.info().type);
    EXPECT_EQ(2 * c.bps / 8, image.info().uDepthInBytes);
    EXPECT_EQ("BIP", Prop<std::string>(image, "multilayer.layout", "BIP"));
    const std::string line = std::string("[TIFFEX]: LAYER DETECTED (1000x800), adding (pixeltype=") +
                             tqacc::PixelTypeToString(tqacc::PixelType(c.bps == 8 ? tqacc::GRAY8 : c.bps == 16 ? tqacc::GRAY16 : tqacc::REAL32)) +
                             ")\n";
    EXPECT_EQ(1u, Count(console.outText, "LAYER DETECTED"));
    EXPECT_NE(std::string::npos, console.outText.find(line)) << console.outText;
    // Pixel-interleaved: the sample of layer 0, then of layer 1, pixel after pixel.
    const std::string bytes = Bytes(image);
    const uint64_t s = c.bps / 8;
    bool same = bytes.size() == a.pixels.size() * 2;
    for (uint64_t p = 0; same && p < uint64_t(1000) * 800; p += 997)
      same = bytes.compare(p * 2 * s, s, a.pixels, p * s, s) == 0 && bytes.compare(p * 2 * s + s, s, b.pixels, p * s, s) == 0;
    EXPECT_TRUE(same);
  }
  EXPECT_EQ((std::vector<std::string>{"00000000.cacheinfo", "00000000.cacheinfo", "00000000.cacheinfo", "00000001.cacheinfo", "00000001.cacheinfo",
                                      "00000001.cacheinfo"}),
            CacheEntries());
}

TEST_F(TiffDirectories, SmallerDirectoriesArePyramidLevels) {
  const struct {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
  } cases[] = {{"repeated_level", {{1000, 800}, {500, 400}, {500, 400}}},
               {"halving_levels", {{1000, 800}, {500, 400}, {250, 200}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SDir> dirs;
    for (const auto& [w, h] : c.sizes) dirs.push_back(Dir(w, h, 1, 8, uint32_t(dirs.size() + 1)));
    const std::string path = Path(std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiff(path, dirs));
    CConsoleCapture console;
    const tqacc::CImage2D image = ValueOf(LoadImage(path));
    ASSERT_EQ(tqacc::GRAY8, image.info().type);
    EXPECT_EQ(dirs[0].pixels, Bytes(image));
    EXPECT_EQ(2u, Count(console.outText, "[TIFFEX]: PYRAMID DETECTED ("));
    EXPECT_EQ(0u, Count(console.outText, "LAYER DETECTED"));
    EXPECT_EQ(0u, Prop<uint64_t>(image, "layer_id", 99));
  }
}

TEST_F(TiffDirectories, LayersThePackingRefusesLeaveTheFirst) {
  SDir a = Dir(64, 32, 3, 8, 1), b = Dir(64, 32, 3, 8, 2);
  a.photometric = b.photometric = PHOTOMETRIC_RGB;
  const std::string path = Path("rgb_twice.tif");
  ASSERT_TRUE(WriteTiff(path, {a, b}));
  CConsoleCapture console;
  const tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_EQ(tqacc::RGB24, image.info().type);
  EXPECT_EQ(a.pixels, Bytes(image));
  EXPECT_NE(std::string::npos, console.outText.find("[TIFFEX]: E=")) << console.outText;
}

TEST_F(TiffDirectories, ASingleDirectoryIsLayerZeroOfItsFile) {
  const std::string path = Path("single.tif");
  ASSERT_TRUE(WriteTiff(path, {Dir(20, 10)}));
  CConsoleCapture console;
  // The loader itself: the image loader marks what it returns as no layer afterwards.
  const tqacc::CImage2D image = tqiotiffex::TqTIFF_Load(path.c_str());
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(path, Prop<std::string>(image, "layer_of"));
  EXPECT_TRUE(Prop<bool>(image, "is_layer"));
  EXPECT_EQ(0u, Prop<uint64_t>(image, "layer_id", 99));
  EXPECT_EQ("IMG-000", Prop<std::string>(image, "layer_name"));
  EXPECT_EQ(std::string::npos, console.outText.find("[TIFFEX]"));
  EXPECT_EQ((std::vector<std::string>{"00000000.cacheinfo"}), CacheEntries());
}

}  // namespace
