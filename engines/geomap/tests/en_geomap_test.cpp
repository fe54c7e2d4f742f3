// The world-map footprint: registration and keyword, the crop and the marks on a 3600 x 1800 map
// built by python3-pil (checked pixel by pixel against the decoded map), corners in either order
// and footprints on the map's edges (never a paint outside the crop), the range checks in their
// order, a missing or non-RGB24 map, the point variant and its side copy in the working folder.
// The JPEG map is decoded by a loader the test registers (the decoded pixels come from PIL).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_scripting_engine.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "en_geomap.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace {

using namespace tq_en_geomap;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using Point = tqmath::Vec<float, 2>;

tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
tqacc::CCSFastletRegistry& Fastlets() { return Services().service<tqacc::CCSFastletRegistry>(); }

template <typename T>
void Ignore(tqcore::CExpected<T>&& result) {
  if (result.isError()) (void)result.error();
}

struct SRGB {
  uint8_t r, g, b;
  bool operator==(const SRGB&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SRGB& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
constexpr SRGB kMAGENTA{255, 0, 255}, kYELLOW{255, 255, 0};

SRGB PixelAt(const CImage2D& image, uint64_t x, uint64_t y) {
  tqacc::CImage2DReader reader(image);
  const unsigned char* p = reader.unsafeScanlineAt(x, y);
  return {p[0], p[1], p[2]};
}

// The map, the loader and the saver the tests use, made once for the binary.
class GeoMap : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/tq_geomap_XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(nullptr, dir);
    s_root = dir;
    std::filesystem::create_directories(s_root + "/data");
    std::filesystem::create_directories(s_root + "/empty");
    const std::string map = s_root + "/data/" + kWORLD_MAP;
    auto made = tqtest::RunProcess(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom PIL import Image\nimport numpy as np\n"
         "y,x=np.mgrid[0:1800,0:3600]\n"
         "a=np.dstack([(x*7)%256,(y*5)%256,((x+y)*3)%256]).astype(np.uint8)\n"
         "Image.fromarray(a,'RGB').save(sys.argv[1],quality=90)\n"
         "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\n",
         map, s_root + "/decoded.ppm"});
    if (0 != made.exitCode) {
      s_skip = "python3-pil could not build the map: " + made.err;
      return;
    }
    s_decoded = ValueOfLoad(s_root + "/decoded.ppm");
    tqacc::CImage2DLoader::RegisterFileTypes({"jpg"});
    tqacc::CImage2DSaver::RegisterFileTypes({"jpg"});
  }
  static void TearDownTestSuite() {
    s_decoded = CImage2D();
    std::error_code ec;
    if (!s_root.empty()) std::filesystem::remove_all(s_root, ec);
  }

 protected:
  void SetUp() override {
    if (!s_skip.empty()) GTEST_SKIP() << s_skip;
    s_grey = false;
    s_saved.clear();
    // The loader serves the test's map (as PIL decoded it), or a grey map when asked to.
    Ignore(Fastlets().fastletAdd<tqacc::Image2DLoaderFastlet>(
        "CImage2DLoader::jpg",
        tqacc::Image2DLoaderFastlet([](const char* fileName, const tqacc::CImage2DOptions&) {
          if (std::string(fileName) != s_root + "/data/" + kWORLD_MAP) return CImage2D();
          if (s_grey) return tqacctest::InRAM(360, 180, tqacc::GRAY8);
          return s_decoded;
        }),
        "en_geomap_test"));
    Ignore(Fastlets().fastletAdd<tqacc::Image2DSaverFastlet>(
        "CImage2DSaver::jpg",
        tqacc::Image2DSaverFastlet([](const char* fileName, const CImage2D& image, const tqcore::CProperties&)
                                       -> tqcore::CExpected<bool> {
          s_saved.push_back(fileName);
          tqtest::WriteFile(fileName, std::to_string(image.widthInPixel()) + "x" + std::to_string(image.heightInPixel()));
          return true;
        }),
        "en_geomap_test"));
    setData(s_root + "/data");
    // Side copies go to the test's own folder.
    Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", tqtest::TempDir());
    tq_acc_plugin_init();
    TQ_TRACE_SCOPE("GeoMap::SetUp");
    overlay = Fastlets().__fastlet<FnCreateOverlay>(TQ_FASTLET_GEOMAP_CREATEOVERLAY, ___ct);
    npoints = Fastlets().__fastlet<FnCreateOverlayNPoints>(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS, ___ct);
  }
  void TearDown() override {
    if (!s_skip.empty()) return;
    tq_acc_plugin_teardown();
    Ignore(Fastlets().fastletRemove("CImage2DLoader::jpg"));
    Ignore(Fastlets().fastletRemove("CImage2DSaver::jpg"));
    Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", ".");
  }
  static void setData(const std::string& folder) {
    Services().service<tqcore::CCSConfiguration>().set<std::string>("system.data", folder);
  }
  static CImage2D ValueOfLoad(const std::string& path) {
    return tqacctest::ValueOf(tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions()));
  }
  static tqcore::CProperties Enlarge(uint64_t e) {
    tqcore::CProperties pro;
    Ignore(tqcore::PSet<uint64_t>(pro, "pixel_enlarge", e));
    return pro;
  }
  // Every pixel of the crop at (left, top) is the map's, but for the marks that expect() names.
  template <typename Expect>
  void checkCrop(const CImage2D& out, uint64_t left, uint64_t top, Expect expect) {
    int bad = 0;
    for (uint64_t y = 0; y < out.heightInPixel() && bad < 5; ++y)
      for (uint64_t x = 0; x < out.widthInPixel() && bad < 5; ++x) {
        SRGB want = PixelAt(s_decoded, left + x, top + y);
        expect(x, y, want);
        const SRGB got = PixelAt(out, x, y);
        if (!(got == want)) {
          ++bad;
          ADD_FAILURE() << "pixel (" << x << "," << y << "): " << got << " instead of " << want;
        }
      }
  }

  tqacc::CCSEngineLoader m_loader;
  FnCreateOverlay overlay;
  FnCreateOverlayNPoints npoints;
  static inline std::string s_root, s_skip;
  static inline CImage2D s_decoded;
  static inline bool s_grey = false;
  static inline std::vector<std::string> s_saved;
  static inline tqcore::CCoreTraceModule ___cm{"en_geomap_test", nullptr};
};

TEST_F(GeoMap, RegistersBothOperationsAndTheKeyword) {
  EXPECT_TRUE(Fastlets().contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY));
  EXPECT_TRUE(Fastlets().contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS));
  auto& engine = Services().service<tqacc::CCSScriptingEngine>();
  auto handler = engine.keywordHandlerFor(TQ_FASTLET_GEOMAP_CREATEOVERLAY);
  EXPECT_FALSE(handler.isError());
  Ignore(std::move(handler));
  EXPECT_NO_REPORT(tq_acc_plugin_init());  // both names present: nothing added, nothing reported
  tq_acc_plugin_teardown();
  EXPECT_FALSE(Fastlets().contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY));
  EXPECT_FALSE(Fastlets().contains(TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS));
  tq_acc_plugin_init();
}

TEST_F(GeoMap, FootprintOnACropWithTheMargin) {
  const struct {
    const char* what;
    float x0, y0, x1, y1;
    tqcore::CProperties pro;
    uint64_t left, top, w, h, x, y;
  } cases[] = {
      {"margin 200", 10, 46, 11, 45, Enlarge(200), 1699, 239, 410, 410, 200, 200},
      {"default margin 500", 10, 46, 11, 45, {}, 1399, 0, 1010, 949, 500, 439},
      {"corners swapped", 11, 45, 10, 46, Enlarge(200), 1699, 239, 410, 410, 200, 200},
      {"a margin stored as text is ignored", 10, 46, 11, 45,
       [] {
         tqcore::CProperties p;
         Ignore(tqcore::PSet<std::string>(p, "pixel_enlarge", "200"));
         return p;
       }(),
       1399, 0, 1010, 949, 500, 439},
  };
  for (const auto& c : cases) {
    CImage2D out;
    auto r = overlay(out, c.x0, c.y0, c.x1, c.y1, c.pro);
    ASSERT_FALSE(r.isError()) << c.what << ": " << r.error().messageOnly();
    ASSERT_EQ(tqacc::RGB24, out.info().type) << c.what;
    EXPECT_EQ(c.w, out.widthInPixel()) << c.what;
    EXPECT_EQ(c.h, out.heightInPixel()) << c.what;
    checkCrop(out, c.left, c.top, [&](uint64_t x, uint64_t y, SRGB& want) {
      if (x >= c.x && x < c.x + 10 && y >= c.y && y < c.y + 10) want = kMAGENTA;
      if (x == c.x || x == c.x + 10 || y == c.y || y == c.y + 10) want = kYELLOW;
    });
  }
}

TEST_F(GeoMap, FootprintsOnTheEdgesNeverPaintOutside) {
  const struct {
    const char* what;
    float x0, y0, x1, y1;
    uint64_t enlarge;
  } cases[] = {
      {"south-east corner", 170, -80, 180, -90, 200},
      {"north-west corner", -180, 90, -170, 80, 200},
      {"whole map", -180, 90, 180, -90, 500},
      {"margin 0", 10, 46, 11, 45, 0},
      {"zero width and height, margin 0", 10, 46, 10, 46, 0},
      {"zero width", 10, 46, 10, 40, 30},
      {"zero height", 10, 46, 20, 46, 30},
      {"across the antimeridian (corners swapped)", 179, 10, -179, 0, 50},
      {"huge margin", 0, 1, 1, 0, uint64_t(1) << 40},
  };
  for (const auto& c : cases) {
    CImage2D out;
    Result r(true);
    EXPECT_NO_REPORT(r = overlay(out, c.x0, c.y0, c.x1, c.y1, Enlarge(c.enlarge)));
    ASSERT_FALSE(r.isError()) << c.what << ": " << r.error().messageOnly();
    EXPECT_FALSE(out.isNIL()) << c.what;
    EXPECT_LE(out.widthInPixel(), 3600u) << c.what;
    EXPECT_LE(out.heightInPixel(), 1800u) << c.what;
  }
  // Zero width and height with no margin: a one-pixel crop holding one magenta-then-yellow pixel.
  CImage2D one;
  ASSERT_FALSE(overlay(one, 10, 46, 10, 46, Enlarge(0)).isError());
  EXPECT_EQ(1u, one.widthInPixel());
  EXPECT_EQ(1u, one.heightInPixel());
  EXPECT_EQ(kYELLOW, PixelAt(one, 0, 0));
  // The south-east footprint reaches the map's last column and row.
  CImage2D se;
  ASSERT_FALSE(overlay(se, 170, -80, 180, -90, Enlarge(200)).isError());
  EXPECT_EQ(3600u - (3499u - 200u), se.widthInPixel());
  EXPECT_EQ(1800u - (1699u - 200u), se.heightInPixel());
}

TEST_F(GeoMap, RangeChecksInTheirOrder) {
  const char* kLONTL = "Longitude top-left out of range (real32/64 mismatch ?)";
  const char* kLATTL = "Latitude top-left out of range (real32/64 mismatch ?)";
  const char* kLONBR = "Longitude bottom-right out of range (real32/64 mismatch ?)";
  const char* kLATBR = "Latitude bottom-right out of range (real32/64 mismatch ?)";
  const struct {
    float x0, y0, x1, y1;
    const char* message;  // null: passes
  } cases[] = {
      {180.5f, 95, 0, 0, kLONTL}, {-180.5f, 0, 0, 0, kLONTL}, {0, 90.5f, 200, 0, kLATTL},
      {0, -91, 0, 0, kLATTL},     {0, 0, 181, 0, kLONBR},     {0, 0, 0, -90.5f, kLATBR},
      {0, 0, 0, 91, kLATBR},      {-180, 90, 180, -90, nullptr},
  };
  for (const auto& c : cases) {
    CImage2D out = tqacctest::InRAM(2, 2, tqacc::GRAY8);
    auto r = overlay(out, c.x0, c.y0, c.x1, c.y1, Enlarge(10));
    if (nullptr == c.message) {
      EXPECT_FALSE(r.isError()) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
      Ignore(std::move(r));
      continue;
    }
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(c.message, std::string(r.error().messageOnly()));
    EXPECT_EQ(tqacc::GRAY8, out.info().type) << "the caller's image is left as it was";
    EXPECT_EQ(2u, out.widthInPixel());
  }
}

TEST_F(GeoMap, AMissingOrNonRgbMapIsAnError) {
  setData(s_root + "/empty");
  CImage2D out;
  const std::string missing = ErrorOf(overlay(out, 10, 46, 11, 45, {}));
  EXPECT_EQ(0u, missing.rfind("Missing geo-map file (", 0)) << missing;
  EXPECT_LE(missing.size(), 127u);
  // The map is loaded first: an empty point list still reports the map.
  EXPECT_EQ(missing.substr(0, 22), ErrorOf(npoints(out, {}, {})).substr(0, 22));
  // A folder written with backslashes is the same folder.
  std::string back = s_root + "/data";
  for (char& ch : back)
    if ('/' == ch) ch = '\\';
  setData(back);
  EXPECT_EQ("", ErrorOf(overlay(out, 10, 46, 11, 45, Enlarge(5))));
  setData(s_root + "/data");
  s_grey = true;
  EXPECT_EQ("GEO-MAP must be RGB24", ErrorOf(overlay(out, 10, 46, 11, 45, {})));
  EXPECT_EQ("GEO-MAP must be RGB24", ErrorOf(npoints(out, {Point{10, 46}}, {})));
}

TEST_F(GeoMap, PointsAreSquaresWithGuideLines) {
  const std::vector<Point> points = {Point{10, 46}, Point{11, 45}, Point{10.5f, 45.5f}};
  for (bool lines : {true, false}) {
    tqcore::CProperties pro = Enlarge(200);
    Ignore(tqcore::PSet<bool>(pro, "draw_line", lines));
    CImage2D out;
    auto r = npoints(out, points, pro);
    ASSERT_FALSE(r.isError()) << r.error().messageOnly();
    EXPECT_EQ(410u, out.widthInPixel());
    EXPECT_EQ(410u, out.heightInPixel());
    const uint64_t at[] = {200, 210, 205};
    checkCrop(out, 1699, 239, [&](uint64_t x, uint64_t y, SRGB& want) {
      for (uint64_t p : at) {  // later marks paint over earlier ones
        if (x + 10 >= p && x < p + 10 && y + 10 >= p && y < p + 10) want = kMAGENTA;
        if (lines && (x + 10 == p || x == p + 10 || y + 10 == p || y == p + 10)) want = kYELLOW;
      }
    });
  }
  CImage2D out = tqacctest::InRAM(2, 2, tqacc::GRAY8);
  EXPECT_EQ("Points Vector is empty", ErrorOf(npoints(out, {}, {})));
  EXPECT_EQ("Longitude top-left out of range (real32/64 mismatch ?)", ErrorOf(npoints(out, {Point{-181, 0}}, {})));
  EXPECT_EQ(tqacc::GRAY8, out.info().type);
}

TEST_F(GeoMap, PointsNearTheEdgesAreCutOrSkipped) {
  const struct {
    const char* what;
    std::vector<Point> points;
    uint64_t enlarge;
  } cases[] = {
      {"margin 0: every square is cut", {Point{10, 46}, Point{11, 45}}, 0},
      {"the map's corners", {Point{-180, 90}, Point{180, -90}}, 5},
      {"east edge, skipped", {Point{180, 0}, Point{170, 0}}, 200},
      {"one point, margin 3", {Point{0, 0}}, 3},
  };
  for (const auto& c : cases) {
    CImage2D out;
    Result r(true);
    EXPECT_NO_REPORT(r = npoints(out, c.points, Enlarge(c.enlarge)));
    ASSERT_FALSE(r.isError()) << c.what << ": " << r.error().messageOnly();
    EXPECT_FALSE(out.isNIL()) << c.what;
  }
}

TEST_F(GeoMap, SideCopyGoesToTheWorkingFolder) {
  const std::string work = tqtest::TempDir() + "/work";
  std::filesystem::create_directories(work);
  Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
  std::filesystem::remove(std::filesystem::current_path() / kSIDE_COPY);
  CImage2D out;
  ASSERT_FALSE(npoints(out, {Point{10, 46}}, Enlarge(20)).isError());
  ASSERT_EQ(1u, s_saved.size());
  EXPECT_EQ(work + "/" + kSIDE_COPY, s_saved[0]);
  EXPECT_EQ(std::to_string(out.widthInPixel()) + "x" + std::to_string(out.heightInPixel()),
            tqtest::ReadFile(work + "/" + kSIDE_COPY));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / kSIDE_COPY));
}

TEST_F(GeoMap, KeywordSavesTheFootprint) {
  auto& engine = Services().service<tqacc::CCSScriptingEngine>();
  auto handler = engine.keywordHandlerFor(TQ_FASTLET_GEOMAP_CREATEOVERLAY);
  ASSERT_FALSE(handler.isError());
  tqcore::CAbstractScript::KeywordHandler run = handler.get();
  const std::string file = tqtest::TempDir() + "/footprint.jpg";  // the test's saver writes "WxH"
  tqcore::CAbstractScript::Item item;
  item.strKeyword = TQ_FASTLET_GEOMAP_CREATEOVERLAY;
  item.vArguments = {"x0:float32=10", "y0:float32=46", "x1:float32=11", "y1:float32=45", "output_file:string=" + file};
  auto done = run(item);
  ASSERT_FALSE(done.isError()) << done.error().message();
  EXPECT_EQ(1u, item.uAction);
  EXPECT_EQ("1010x949", tqtest::ReadFile(file));
  // Without an output file the saver's error comes back and the item is not done.
  tqcore::CAbstractScript::Item noFile;
  noFile.vArguments = {"x0:float32=10", "y0:float32=46", "x1:float32=11", "y1:float32=45"};
  auto failed = run(noFile);
  EXPECT_TRUE(failed.isError());
  Ignore(std::move(failed));
  EXPECT_EQ(0u, noFile.uAction);
  // The operation's errors come back unchanged.
  tqcore::CAbstractScript::Item bad;
  bad.vArguments = {"x0:float32=190", "output_file:string=" + file};
  EXPECT_EQ("Longitude top-left out of range (real32/64 mismatch ?)", ErrorOf(run(bad)));
  tq_acc_plugin_teardown();
  EXPECT_EQ("Related fastlet not found", ErrorOf(run(item)));
  tq_acc_plugin_init();
}

}  // namespace
