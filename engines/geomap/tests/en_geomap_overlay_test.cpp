// The rectangle footprint: registration and keyword, the crop and the marks (checked pixel by
// pixel against the decoded map), corners in either order and footprints on the map's edges
// (never a paint outside the crop), the range checks in their order, a missing or non-RGB24 map.
#include "en_geomap_test.h"

namespace {

using namespace engeomaptest;
using namespace tq_en_geomap;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using Point = tqmath::Vec<float, 2>;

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

}  // namespace
