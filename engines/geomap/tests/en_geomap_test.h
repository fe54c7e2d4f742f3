#pragma once
// Shared set-up of the world-map tests: a 3600 x 1800 map built by python3-pil in a temporary
// `system.data` folder, a JPEG loader the tests register (the decoded pixels come from PIL), a
// saver that records where the side copies go, and pixel checks against the decoded map.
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

namespace engeomaptest {

using namespace tq_en_geomap;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using Point = tqmath::Vec<float, 2>;

inline tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
inline tqacc::CCSFastletRegistry& Fastlets() { return Services().service<tqacc::CCSFastletRegistry>(); }

template <typename T>
inline void Ignore(tqcore::CExpected<T>&& result) {
  if (result.isError()) (void)result.error();
}

struct SRGB {
  uint8_t r, g, b;
  bool operator==(const SRGB&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const SRGB& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
constexpr SRGB kMAGENTA{255, 0, 255}, kYELLOW{255, 255, 0};

inline SRGB PixelAt(const CImage2D& image, uint64_t x, uint64_t y) {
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

}  // namespace engeomaptest
