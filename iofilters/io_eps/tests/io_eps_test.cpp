// The EPS page writer: whole pages byte for byte, page geometry by aspect ratio, the overlay
// line and its placement, refused inputs, and the plug-in frame.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_loader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_eps.h"
#include "tq_test.h"

namespace {

namespace fs = std::filesystem;
using tqacctest::ErrorOf;

std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_EPS_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_EPS_PLUGIN);
}

class EpsPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = tqtest::TempDir() + "/plugins";
    fs::create_directories(root + "/iofilters");
    fs::copy_file(PluginFile(), root + "/iofilters/tq_orvantis_io_eps.so");
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", root);
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    m_loader->scanSystemDefaultPaths({}, {});
  }
  void TearDown() override {
    if (m_loader) (void)ErrorOf(m_loader->unloadAllEngines());
    m_loader.reset();
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>(
        "system.plugins", m_previousRoot);
  }
  std::string Path(const std::string& name) const { return tqtest::TempDir() + "/" + name; }

  std::string m_previousRoot;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
};

tqacc::CImage2D Rgb(uint32_t w, uint32_t h, const std::string& bytes, tqacc::PixelType type = tqacc::RGB24) {
  tqacc::CImage2D image = tqacctest::InRAM(w, h, type);
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(writer.unsafeScanlineAt(0, y), bytes.data() + y * w * 3, w * 3);
  return image;
}

std::string Header(const std::string& title, const char* bbox, const char* orientation, const char* t2,
                   const char* scale, uint32_t w, uint32_t h) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  return "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: TqOrvantis\r\n%%Title: " + title +
         "\r\n%%LanguageLevel: 2\r\n%%Pages: 1\r\n%%BoundingBox: " + bbox + "\r\n%%Orientation: " + orientation +
         "\r\n%%EndComments\r\n/DeviceRGB setcolorspace\r\n14.1732283464566944 14.1732283464566944 translate\r\n" + t2 +
         " translate\r\n" + scale + " scale\r\n<< /ImageType 1\r\n/Width " + W + " /Height " + H +
         "\r\n/ImageMatrix [" + W + " 0 0 " + H +
         " 0 0]\r\n/BitsPerComponent 8\r\n/Decode [0 1 0 1 0 1]\r\n/DataSource currentfile /ASCIIHexDecode filter\r\n>> "
         "image\r\n";
}

const std::string kRedBlue = std::string("\xff\x00\x00\x00\x00\xff", 6);

using Eps = EpsPlugin;

TEST_F(Eps, PagesByteForByte) {
  struct SCase {
    const char* name;
    uint32_t w, h;
    std::string bytes;
    std::string expected;
  };
  const std::vector<SCase> cases = {
      {"2x1 landscape", 2, 1, kRedBlue,
       Header("NONE", "14 14 442 225", "landscape", "0.0000000000000000 213.6000000000000227",
              "427.2000000000000455 -213.6000000000000227", 2, 1) +
           "ff00000000ff\r\n>\r\n"},
      {"1x2 portrait", 1, 2, kRedBlue,
       Header("NONE", "14 14 221 442", "portrait", "0.0000000000000000 427.2000000000000455",
              "213.6000000000000227 -427.2000000000000455", 1, 2) +
           "ff0000\r\n0000ff\r\n>\r\n"},
      {"square portrait", 2, 2, kRedBlue + kRedBlue,
       Header("NONE", "14 14 442 442", "portrait", "0.0000000000000000 427.2000000000000455",
              "427.2000000000000455 -427.2000000000000455", 2, 2) +
           "ff00000000ff\r\nff00000000ff\r\n>\r\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("page.eps");
    ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(c.w, c.h, c.bytes), tqcore::CProperties())));
    EXPECT_EQ(c.expected, tqtest::ReadFile(path));
  }
}

TEST_F(Eps, ChannelOrderTitleAndPageNames) {
  const std::string px = "\x10\x20\x30";
  const std::string path = Path("order.eps");
  ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 1, px, tqacc::BGR24), tqcore::CProperties())));
  EXPECT_TRUE(tqtest::RegexSearch(tqtest::ReadFile(path), "\r\n302010\r\n>\r\n$"));
  ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 1, px), tqcore::CProperties())));
  const std::string a4 = tqtest::ReadFile(path);
  EXPECT_TRUE(tqtest::RegexSearch(a4, "\r\n102030\r\n>\r\n$"));
  for (const char* name : {"A0", "A1", "A2", "A3", "A4"}) {
    tqcore::CProperties pro;
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "page_format", name)));
    ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 1, px), pro)));
    EXPECT_EQ(a4, tqtest::ReadFile(path)) << name;
  }
  // A title keeps "%" and placeholders as text and loses its line breaks.
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "title", "50% ${W}\r\nx%d")));
  ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 1, px), pro)));
  EXPECT_TRUE(tqtest::RegexSearch(tqtest::ReadFile(path), R"(\r\n%%Title: 50% \$\{W\}  x%d\r\n%%LanguageLevel)"));
}

struct SOverlayCase {
  const char* name;
  const char* pos;   // nullptr: not set
  const char* text;
  const char* size;  // nullptr: not set
  const char* rgb;   // nullptr: not set
  std::string expected;
};

TEST_F(Eps, OverlayLinesAndPlacement) {
  // The 1 x 2 page: bounding box 14 14 221 442.
  const auto overlay = [](const char* rgb, const char* x, const char* y, const char* size, const char* text) {
    return std::string("grestore\r\nnewpath\r\n") + rgb + " setrgbcolor\r\n" + x + " " + y +
           " moveto /Symbol findfont " + size + " scalefont setfont\r\n(" + text + ") show\r\n";
  };
  const std::vector<SOverlayCase> cases = {
      {"TopRight", "TopRight", "AB", "10", nullptr, overlay("1 0 0", "209", "432", "10", "AB")},
      {"TopLeft", "TopLeft", "AB", "10", nullptr, overlay("1 0 0", "14", "432", "10", "AB")},
      {"BottomRight", "BottomRight", "AB", "10", nullptr, overlay("1 0 0", "209", "14", "10", "AB")},
      {"BottomLeft", "BottomLeft", "AB", "10", nullptr, overlay("1 0 0", "14", "14", "10", "AB")},
      {"defaults", nullptr, "AB", nullptr, nullptr, overlay("1 0 0", "14", "14", "20", "AB")},
      {"size not a number", "TopRight", "AB", "big", nullptr, overlay("1 0 0", "197", "422", "20", "AB")},
      {"size with a fraction", "TopRight", "AB", "12.5", nullptr, overlay("1 0 0", "207", "430", "12.5", "AB")},
      {"colour", "BottomLeft", "AB", "10", "0 0.5 1", overlay("0 0.5 1", "14", "14", "10", "AB")},
      {"colour not three numbers", "BottomLeft", "AB", "10", "red", overlay("1 0 0", "14", "14", "10", "AB")},
      {"colour of two numbers", "BottomLeft", "AB", "10", "1 0", overlay("1 0 0", "14", "14", "10", "AB")},
      {"escaped text", "BottomLeft", "(a)\\", "10", nullptr, overlay("1 0 0", "14", "14", "10", "\\(a\\)\\\\")},
  };
  const std::string base = tqtest::ReadFile([&] {
    const std::string p = Path("base.eps");
    EXPECT_EQ("", ErrorOf(tqioeps::Save(p.c_str(), Rgb(1, 2, kRedBlue), tqcore::CProperties())));
    return p;
  }());
  for (const SOverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    tqcore::CProperties pro;
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text", c.text)));
    if (c.pos) {
      ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_pos", c.pos)));
    }
    if (c.size) {
      ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_sz", c.size)));
    }
    if (c.rgb) {
      ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_rgb", c.rgb)));
    }
    const std::string path = Path("overlay.eps");
    ASSERT_EQ("", ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 2, kRedBlue), pro)));
    EXPECT_EQ(base + c.expected, tqtest::ReadFile(path));
  }
}

TEST_F(Eps, OverlaySettingsFromTheConfiguration) {
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  configuration.set<std::string>("eps.overlaid_text_rgb", "0 1 0");
  configuration.set<std::string>("eps.overlaid_text_sz", "10");
  configuration.set<std::string>("eps.overlaid_text_pos", "TopRight");
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text", "AB")));
  const std::string path = Path("configured.eps");
  const std::string saved = ErrorOf(tqioeps::Save(path.c_str(), Rgb(1, 2, kRedBlue), pro));
  configuration.set<std::string>("eps.overlaid_text_rgb", "1 0 0");
  configuration.set<std::string>("eps.overlaid_text_sz", "20");
  configuration.set<std::string>("eps.overlaid_text_pos", "BottomLeft");
  ASSERT_EQ("", saved);
  EXPECT_TRUE(tqtest::RegexSearch(tqtest::ReadFile(path),
                                  "0 1 0 setrgbcolor\r\n209 432 moveto /Symbol findfont 10 scalefont setfont\r\n\\(AB\\) show\r\n$"));
}

TEST_F(Eps, RefusalsLeaveNoFile) {
  struct SCase {
    const char* name;
    tqacc::PixelType type;
    std::vector<std::pair<std::string, std::string>> properties;
    std::string error;
  };
  const std::vector<SCase> cases = {
      {"Letter", tqacc::RGB24, {{"page_format", "Letter"}}, "Unsupported page format"},
      {"grey image", tqacc::GRAY8, {}, "Only RGB images allowed"},
      {"RGBA image", tqacc::RGBA, {}, "Only RGB images allowed"},
      {"unknown placement", tqacc::RGB24, {{"overlaid_text", "x"}, {"overlaid_text_pos", "Middle"}},
       "Position for Overlaid Text not implemented"},
      {"title beyond the header buffer", tqacc::RGB24, {{"title", std::string(100000, 't')}}, "Out of memory"},
      {"overlay beyond its buffer", tqacc::RGB24, {{"overlaid_text", std::string(70000, 'o')}}, "Out of memory"},
      {"escaped overlay beyond its buffer", tqacc::RGB24, {{"overlaid_text", std::string(33000, '(')}}, "Out of memory"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    tqcore::CProperties pro;
    for (const auto& [k, v] : c.properties) ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, k, v)));
    const std::string path = Path("refused.eps");
    EXPECT_EQ(c.error, ErrorOf(tqioeps::Save(path.c_str(), tqacctest::InRAM(3, 2, c.type), pro)));
    EXPECT_FALSE(fs::exists(path));
    // Nothing but the plug-in tree in the folder: no temporary file stays behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tqtest::TempDir()), fs::directory_iterator()));
  }
  // A failure leaves an existing page as it was.
  const std::string kept = Path("kept.eps");
  tqtest::WriteFile(kept, "old page");
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "title", std::string(100000, 't'))));
  EXPECT_EQ("Out of memory", ErrorOf(tqioeps::Save(kept.c_str(), tqacctest::InRAM(3, 2, tqacc::RGB24), pro)));
  EXPECT_EQ("old page", tqtest::ReadFile(kept));
  EXPECT_EQ("Could not open file",
            ErrorOf(tqioeps::Save(Path("nowhere/x.eps").c_str(), tqacctest::InRAM(3, 2, tqacc::RGB24), tqcore::CProperties())));
}

TEST_F(Eps, PlacementTable) {
  struct SCase {
    const char* pos;
    const char* text;
    const char* size;
    int x, y;
  };
  const std::vector<SCase> cases = {{"BottomLeft", "AB", "10", 14, 14},    {"BottomRight", "AB", "10", 209, 14},
                                    {"TopLeft", "AB", "10", 14, 432},      {"TopRight", "AB", "10", 209, 432},
                                    {"TopRight", "", "10", 221, 432},      {"TopRight", "ABC", "7", 209, 435},
                                    {"BottomRight", "AB", "x1", 197, 14}};
  for (const SCase& c : cases) {
    tqcore::CProperties pro;
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_pos", c.pos)));
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text", c.text)));
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_sz", c.size)));
    ASSERT_EQ("", ErrorOf(tqcore::PSet<tqmath::Vec<int, 2>>(pro, "overlaid_text_img_BB_0", tqmath::Vec<int, 2>{14, 14})));
    ASSERT_EQ("", ErrorOf(tqcore::PSet<tqmath::Vec<int, 2>>(pro, "overlaid_text_img_BB_1", tqmath::Vec<int, 2>{221, 442})));
    tqmath::Vec<int, 2> at{0, 0};
    ASSERT_EQ("", ErrorOf(tqioeps::OverlaidTextPos(pro, at))) << c.pos;
    EXPECT_EQ(c.x, at.m_v[0]) << c.pos << " " << c.text << " " << c.size;
    EXPECT_EQ(c.y, at.m_v[1]) << c.pos << " " << c.text << " " << c.size;
  }
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "overlaid_text_pos", "topright")));
  tqmath::Vec<int, 2> at{0, 0};
  EXPECT_EQ("Position for Overlaid Text not implemented", ErrorOf(tqioeps::OverlaidTextPos(pro, at)));
}

TEST_F(Eps, SavedThroughTheImageSaverByExtension) {
  auto& operations = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  EXPECT_TRUE(operations.contains("CImage2DSaver::eps"));
  EXPECT_EQ("io_eps", operations.moduleForFastlet("CImage2DSaver::eps"));
  EXPECT_FALSE(operations.contains("CImage2DLoader::eps"));
  EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported("eps"));
  EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported("EPS"));
  for (const char* name : {"by-saver.eps", "BY-SAVER.EPS"}) {
    EXPECT_EQ("", ErrorOf(tqacc::CImage2DSaver::Save(Path(name).c_str(), tqacctest::InRAM(2, 1, tqacc::RGB24),
                                                      tqcore::CProperties())))
        << name;
    EXPECT_TRUE(tqtest::RegexSearch(tqtest::ReadFile(Path(name)), "^%!PS-Adobe-3.0 EPSF-3.0\r\n")) << name;
  }
  (void)ErrorOf(m_loader->unloadAllEngines());
  EXPECT_FALSE(operations.contains("CImage2DSaver::eps"));
  EXPECT_FALSE(tqacc::CImage2DSaver::IsFormatSupported("eps"));
  // The registries go with the loader, so it goes only after the checks.
  m_loader.reset();
}

}  // namespace
