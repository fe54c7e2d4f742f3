// Geodetic <-> WGS84 Cartesian: the table of known points, input tests in order, the round trip
// on random points, PROJ's cs2cs (EPSG:4979 -> EPSG:4978) as oracle, and the refused centre.
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "en_coordconv_default_fixture.h"

namespace {

using namespace tqccdtest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kCentre = "Invalid Cartesian point: too close to the Earth's centre";

struct SCase {
  Vec3d in;
  const char* error;
  Vec3d out;
  double tol;
};

// Each case through the operation: the error text, or the point within the case's tolerance;
// a failure leaves the out point as it was.
template <typename Sig, size_t N>
void RunTable(const char* name, const SCase (&cases)[N]) {
  auto op = Op<Sig>(name);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.m_v[0] << " " << c.in.m_v[1] << " " << c.in.m_v[2]);
    Vec3d out{{-1, -1, -1}};
    auto exp = op(c.in, out);
    EXPECT_EQ(c.error ? c.error : "", ErrorText(exp));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.error ? -1.0 : c.out.m_v[i], out.m_v[i], c.tol);
  }
}

TEST(CoordConvDefaultCartesian, GeodeticToCartesianTable) {
  const SCase cases[] = {
      {{{0, 0, 0}}, nullptr, {{6378137.0, 0, 0}}, 1e-9},
      {{{90, 0, 0}}, nullptr, {{3.9e-10, 0, 6356752.314245}}, 1e-9},
      {{{0, 90, 0}}, nullptr, {{0, 6378137.0, 0}}, 1e-9},
      {{{0, 0, 12000}}, nullptr, {{6378137.0 + 12000, 0, 0}}, 1e-9},
      {{{0, 0, -1e6}}, nullptr, {{6378137.0 - 1e6, 0, 0}}, 1e-9},
      {{{0, 0, 12000.001}}, "Invalid Altitude of point", {}, 0},
      {{{90.0000001, 0, 0}}, "Invalid Latitude of point", {}, 0},
      {{{0, -180.0000001, 0}}, "Invalid Longitude of point", {}, 0},
      {{{kNaN, 0, 0}}, "Invalid Latitude component of point ", {}, 0},
      {{{0, kInf, 0}}, "Invalid Longitude component of point ", {}, 0},
      {{{100, 0, kNaN}}, "Invalid Altitude component of point ", {}, 0},  // finiteness first
  };
  RunTable<SigLatLonH2Cartesian>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN, cases);
}

TEST(CoordConvDefaultCartesian, CartesianToGeodeticTable) {
  const double b = 6356752.314245;
  const SCase cases[] = {
      {{{6378137, 0, 0}}, nullptr, {{0, 0, 0}}, 1e-9},
      {{{6378137 + 1000, 0, 0}}, nullptr, {{0, 0, 1000}}, 1e-9},
      {{{0, 0, b}}, nullptr, {{90, 0, 0}}, 1e-9},
      {{{0, 0, -b}}, nullptr, {{-90, 0, 0}}, 1e-9},
      {{{0, 0, b + 500}}, nullptr, {{90, 0, 500}}, 1e-9},
      {{{0, 0, 1000}}, nullptr, {{90, 0, 1000 - b}}, 1e-6},  // on the axis the closed form stays right
      {{{0, 0, 0}}, kCentre, {}, 0},
      {{{0, 0, -0.0}}, kCentre, {}, 0},
      {{{1000, 0, 0}}, kCentre, {}, 0},
      {{{20000, 20000, 100}}, kCentre, {}, 0},
      {{{kNaN, 0, 0}}, "Invalid X component of point", {}, 0},
      {{{0, -kInf, 0}}, "Invalid Y component of point", {}, 0},
      {{{0, 0, kNaN}}, "Invalid Z component of point", {}, 0},
  };
  RunTable<SigCartesian2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH, cases);
}

TEST(CoordConvDefaultCartesian, OutsideTheCentralRegionEveryPointHasALatitudeInRange) {
  // Along the equatorial plane the refusal ends some 43 km from the axis; beyond it the closed
  // form gives a latitude within [-90, 90], however deep the point lies.
  auto op = Op<SigCartesian2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH);
  Vec3d out{};
  EXPECT_EQ(kCentre, ErrorText(op(Vec3d{{42000, 0, 0}}, out)));
  ASSERT_TRUE(Ok(op(Vec3d{{43000, 0, 0}}, out)));
  EXPECT_NEAR(0.0, out.m_v[0], 1e-12);
  for (double r : {1e5, 1e6, 3e6, 6e6}) {
    for (double z : {-r, -1.0, 0.0, 1.0, r}) {
      ASSERT_TRUE(Ok(op(Vec3d{{r, 0, z}}, out))) << r << " " << z;
      EXPECT_LE(std::fabs(out.m_v[0]), 90.0);
    }
  }
}

std::vector<Vec3d> RandomGeodetic(unsigned seed, int n) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0), h(-10000.0, 12000.0);
  std::vector<Vec3d> points;
  for (int i = 0; i < n; ++i) points.push_back(Vec3d{{lat(gen), lon(gen), h(gen)}});
  return points;
}

TEST(CoordConvDefaultCartesian, RandomPointsRoundTrip) {
  auto toXyz = Op<SigLatLonH2Cartesian>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN);
  auto toLlh = Op<SigCartesian2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH);
  auto points = RandomGeodetic(20261217, 10000);
  points.push_back(Vec3d{{45, 45, 100}});
  for (const auto& p : points) {
    Vec3d xyz{}, back{};
    ASSERT_TRUE(Ok(toXyz(p, xyz)));
    ASSERT_TRUE(Ok(toLlh(xyz, back)));
    EXPECT_NEAR(p.m_v[0], back.m_v[0], 1e-9);
    if (std::fabs(p.m_v[0]) < 89.999999) {
      EXPECT_NEAR(p.m_v[1], back.m_v[1], 1e-9);
    }
    EXPECT_NEAR(p.m_v[2], back.m_v[2], 1e-6);
  }
}

TEST(CoordConvDefaultCartesian, EqualsCs2csGeocentric) {
  auto toXyz = Op<SigLatLonH2Cartesian>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN);
  auto points = RandomGeodetic(7, 10000);
  std::string input;
  for (const auto& p : points) {
    char line[96];
    std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", p.m_v[0], p.m_v[1], p.m_v[2]);
    input += line;
  }
  std::string out;
  TQCCD_RUN(out, "/usr/bin/cs2cs",
            std::vector<std::string>({"-f", "%.6f", "EPSG:4979", "EPSG:4978", InputFile(input)}));
  std::istringstream lines(out), given(input);
  for (size_t i = 0; i < points.size(); ++i) {
    Vec3d p{}, ref{}, xyz{};
    ASSERT_TRUE(given >> p.m_v[0] >> p.m_v[1] >> p.m_v[2]);
    ASSERT_TRUE(lines >> ref.m_v[0] >> ref.m_v[1] >> ref.m_v[2]);
    ASSERT_TRUE(Ok(toXyz(p, xyz)));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ref.m_v[k], xyz.m_v[k], 1e-3) << i;
  }
}

}  // namespace
