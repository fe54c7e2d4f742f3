// UTMUPSFORWARD and UTMUPSREVERSE on a grid over every UTM zone and both UPS caps against two
// independent tools: GeographicLib's GeoConvert (same printed precision) and PROJ's cs2cs
// with each zone's EPSG code (1 mm).
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "en_coordconv_default_fixture.h"

namespace {

using namespace tqccdtest;

// The value of the decimal text the tools are given, so that both sides convert one input.
double AsPrinted(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10f", v);
  return std::strtod(text, nullptr);
}

struct SGridPoint {
  double lat, lon;
  int zone = -1;
  bool northp = false;
  double x = 0, y = 0;
};

// 150 points in each of the 60 zones' latitude band [-80, 84) and 500 on each polar cap:
// 10,000 points, spread by a fixed additive recurrence (no random state).
std::vector<SGridPoint> MakeGrid() {
  std::vector<SGridPoint> grid;
  double u = 0.5, v = 0.5;
  auto next = [&] {
    u = std::fmod(u + 0.7548776662466927, 1.0);
    v = std::fmod(v + 0.5698402909980532, 1.0);
  };
  for (int zone = 1; zone <= 60; ++zone) {
    for (int i = 0; i < 150; ++i, next()) {
      grid.push_back({AsPrinted(-79.99 + 163.98 * u), AsPrinted(-180.0 + 6.0 * (zone - 1) + 0.001 + 5.998 * v)});
    }
  }
  for (int i = 0; i < 500; ++i, next()) grid.push_back({AsPrinted(84.01 + 5.94 * u), AsPrinted(-180.0 + 360.0 * v)});
  for (int i = 0; i < 500; ++i, next()) grid.push_back({AsPrinted(-89.95 + 9.94 * u), AsPrinted(-180.0 + 360.0 * v)});
  return grid;
}

// The grid converted by the operation (once for the binary).
const std::vector<SGridPoint>& Forwarded() {
  static const std::vector<SGridPoint> grid = [] {
    auto g = MakeGrid();
    auto forward = Op<SigUtmupsForward>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD);
    for (auto& p : g) {
      auto exp = forward(p.lat, p.lon, p.zone, p.northp, p.x, p.y);
      EXPECT_FALSE(exp.isError()) << ErrorText(exp);
    }
    return g;
  }();
  return grid;
}

std::string UtmText(const SGridPoint& p) {
  char text[128];
  if (p.zone == 0)
    std::snprintf(text, sizeof text, "%c %.6f %.6f\n", p.northp ? 'n' : 's', p.x, p.y);
  else
    std::snprintf(text, sizeof text, "%02d%c %.6f %.6f\n", p.zone, p.northp ? 'n' : 's', p.x, p.y);
  return text;
}

TEST(CoordConvDefaultUtmupsOracle, ForwardEqualsGeoConvertOnEveryZoneAndBothCaps) {
  const auto& grid = Forwarded();
  ASSERT_EQ(10000u, grid.size());
  std::string input;
  for (const auto& p : grid) {
    char line[64];
    std::snprintf(line, sizeof line, "%.10f %.10f\n", p.lat, p.lon);
    input += line;
  }
  std::string out;
  TQCCD_RUN(out, "/usr/bin/GeoConvert", std::vector<std::string>({"-u", "-p", "6", "--input-file", InputFile(input)}));
  std::istringstream lines(out);
  std::map<int, int> zonesSeen;
  for (const auto& p : grid) {
    std::string zoneText;
    double x = 0, y = 0;
    ASSERT_TRUE(lines >> zoneText >> x >> y);
    char expectedZone[16];
    if (p.zone == 0)
      std::snprintf(expectedZone, sizeof expectedZone, "%c", p.northp ? 'n' : 's');
    else
      std::snprintf(expectedZone, sizeof expectedZone, "%02d%c", p.zone, p.northp ? 'n' : 's');
    ASSERT_EQ(expectedZone, zoneText) << p.lat << " " << p.lon;
    EXPECT_NEAR(x, p.x, 1.0e-6) << p.lat << " " << p.lon;
    EXPECT_NEAR(y, p.y, 1.0e-6) << p.lat << " " << p.lon;
    ++zonesSeen[p.zone * 2 + (p.northp ? 1 : 0)];
  }
  // Every UTM zone in both hemispheres and both UPS caps were met.
  EXPECT_EQ(122u, zonesSeen.size());
}

TEST(CoordConvDefaultUtmupsOracle, ReverseEqualsGeoConvert) {
  const auto& grid = Forwarded();
  std::string input;
  for (const auto& p : grid) input += UtmText(p);
  std::string out;
  TQCCD_RUN(out, "/usr/bin/GeoConvert", std::vector<std::string>({"-p", "6", "--input-file", InputFile(input)}));
  std::istringstream lines(out);
  auto reverse = Op<SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE);
  for (const auto& p : grid) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(lines >> lat >> lon);
    // Our reverse of the same printed grid coordinates.
    std::istringstream fields(UtmText(p));
    std::string zoneText;
    double px = 0, py = 0;
    fields >> zoneText >> px >> py;
    double ourLat = 0, ourLon = 0;
    auto exp = reverse(p.zone, p.northp, px, py, ourLat, ourLon);
    ASSERT_FALSE(exp.isError()) << ErrorText(exp);
    EXPECT_NEAR(lat, ourLat, 1.0e-11) << zoneText << " " << px << " " << py;
    EXPECT_NEAR(lon, ourLon, 1.0e-11) << zoneText << " " << px << " " << py;
    // And back onto the original point within the 1 µm rounding of the printed grid values.
    EXPECT_NEAR(p.lat, ourLat, 1.0e-9);
    EXPECT_NEAR(p.lon, ourLon, 1.0e-9 / std::cos(p.lat * M_PI / 180.0));
  }
}

// EPSG code of the point's zone; southern UTM points are sent to the northern code (the same
// projection without the false northing) so that each zone needs one run.
int EpsgOf(const SGridPoint& p) {
  if (p.zone == 0) return p.northp ? 32661 : 32761;
  return 32600 + p.zone;
}

TEST(CoordConvDefaultUtmupsOracle, ForwardAndReverseEqualCs2csWithTheZonesEpsgCode) {
  if (!HaveProgram("/usr/bin/cs2cs")) GTEST_SKIP() << "cs2cs missing";
  std::map<int, std::vector<const SGridPoint*>> byCode;
  for (const auto& p : Forwarded()) byCode[EpsgOf(p)].push_back(&p);
  ASSERT_EQ(62u, byCode.size());
  auto reverse = Op<SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE);
  for (const auto& [code, points] : byCode) {
    const std::string target = "EPSG:" + std::to_string(code);
    std::string input;
    for (const auto* p : points) {
      char line[64];
      std::snprintf(line, sizeof line, "%.10f %.10f\n", p->lat, p->lon);
      input += line;
    }
    std::string out;
    TQCCD_RUN(out, "/usr/bin/cs2cs",
              std::vector<std::string>({"-f", "%.6f", "EPSG:4326", target, InputFile(input)}));
    std::istringstream lines(out);
    std::string back;
    for (const auto* p : points) {
      double x = 0, y = 0, z = 0;
      ASSERT_TRUE(lines >> x >> y >> z) << target;
      // The UPS codes list their axes northing first.
      if (p->zone == 0) std::swap(x, y);
      const double falseNorthing = (p->zone != 0 && !p->northp) ? 1.0e7 : 0.0;
      EXPECT_NEAR(x, p->x, 1.0e-3) << target << " " << p->lat << " " << p->lon;
      EXPECT_NEAR(y, p->y - falseNorthing, 1.0e-3) << target << " " << p->lat << " " << p->lon;
      char line[64];
      if (p->zone == 0)
        std::snprintf(line, sizeof line, "%.6f %.6f\n", p->y, p->x);
      else
        std::snprintf(line, sizeof line, "%.6f %.6f\n", p->x, p->y - falseNorthing);
      back += line;
    }
    // The reverse direction: 1 mm on the ground is about 9e-9 degrees of latitude.
    TQCCD_RUN(out, "/usr/bin/cs2cs", std::vector<std::string>({"-f", "%.12f", target, "EPSG:4326", InputFile(back)}));
    std::istringstream geo(out);
    for (const auto* p : points) {
      double lat = 0, lon = 0, z = 0;
      ASSERT_TRUE(geo >> lat >> lon >> z) << target;
      char text[64];
      std::snprintf(text, sizeof text, "%.6f %.6f", p->x, p->y);
      double px = 0, py = 0;
      std::istringstream(text) >> px >> py;
      double ourLat = 0, ourLon = 0;
      auto exp = reverse(p->zone, p->northp, px, py, ourLat, ourLon);
      ASSERT_FALSE(exp.isError()) << ErrorText(exp);
      EXPECT_NEAR(lat, ourLat, 9.0e-9) << target;
      const double cosLat = std::max(std::cos(ourLat * M_PI / 180.0), 1.0e-3);
      if (std::fabs(lat) < 89.99) {
        EXPECT_NEAR(lon, ourLon, 9.0e-9 / cosLat) << target;
      }
    }
  }
}

}  // namespace
