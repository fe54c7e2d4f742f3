// Look and incidence angles against a numpy reference of the same geometry, their input tests,
// the satellite on the vertical (NaN is a value), and the latitude/longitude shift's folds.
#include <cmath>
#include <limits>
#include <sstream>

#include "en_coordconv_default_fixture.h"

namespace {

using namespace tqccdtest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// For each case: the satellite (from the ellipsoid formula at the nadir point and 700 km), and
// the angles between the downward normal (at the target for the incidence, at the nadir point
// for the look angle) and the satellite-to-target line, signed by the longitudes.
const char* const kNumpyAngles = R"PY(
import numpy as np
a = 6378137.0; b = 6356752.314245; e2 = 1 - b*b/(a*a)
def xyz(lat, lon, h):
    p, l = np.radians(lat), np.radians(lon)
    n = a / np.sqrt(1 - e2*np.sin(p)**2)
    return np.array([(n+h)*np.cos(p)*np.cos(l), (n+h)*np.cos(p)*np.sin(l), (n*(1-e2)+h)*np.sin(p)])
def down(lat, lon):
    p, l = np.radians(lat), np.radians(lon)
    return -np.array([np.cos(p)*np.cos(l), np.cos(p)*np.sin(l), np.sin(p)])
def angle(n, d):
    return np.degrees(np.arccos(np.dot(n, d)/np.linalg.norm(n)/np.linalg.norm(d)))
cases = [((45,10),(45,12,0)), ((45,10),(45,8,0)), ((0,179.5),(0,-179.5,0)), ((-30,-60),(-31,-60.5,500)),
         ((60,20),(62.5,20.5,3000))]
for (slat, slon), (tlat, tlon, th) in cases:
    s = xyz(slat, slon, 700000.0)
    t = xyz(tlat, tlon, th)
    inc = angle(down(tlat, tlon), t - s)
    look = angle(down(slat, slon), t - s)
    if slon > tlon: look = -look
    print("%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g" % (s[0], s[1], s[2], tlat, tlon, th, inc, look))
)PY";

TEST(CoordConvDefaultAngles, EqualTheNumpyReference) {
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", kNumpyAngles});
  if (r.exitCode != 0 && r.err.find("No module named 'numpy'") != std::string::npos) GTEST_SKIP() << "no numpy";
  ASSERT_EQ(0, r.exitCode) << r.err;
  auto incidence = Op<SigIncidenceAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE);
  auto look = Op<SigLookAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE);
  std::istringstream lines(r.out);
  std::vector<std::pair<double, double>> angles;
  Vec3d sat{}, target{};
  double refInc = 0, refLook = 0;
  while (lines >> sat.m_v[0] >> sat.m_v[1] >> sat.m_v[2] >> target.m_v[0] >> target.m_v[1] >> target.m_v[2] >>
         refInc >> refLook) {
    double inc = -1, lk = -1;
    ASSERT_TRUE(Ok(incidence(sat, target, inc)));
    ASSERT_TRUE(Ok(look(sat, target, lk)));
    EXPECT_NEAR(refInc, inc, 1e-3);
    EXPECT_NEAR(refLook, lk, 1e-3);
    angles.emplace_back(inc, lk);
  }
  ASSERT_EQ(5u, angles.size());
  // The documented cases.
  EXPECT_NEAR(14.074, angles[0].first, 1e-3);
  EXPECT_NEAR(12.660, angles[0].second, 1e-3);
  EXPECT_NEAR(-12.660, angles[1].second, 1e-3);
  EXPECT_NEAR(10.023, angles[2].first, 1e-3);
  EXPECT_NEAR(-9.023, angles[2].second, 1e-3);  // plain longitude comparison: 179.5 > -179.5
}

// The satellite position 700 km above a point by the ellipsoid formula.
Vec3d Above(double lat, double lon) {
  const double a = 6378137.0, e2 = 0.006694379990197619;
  const double p = lat * M_PI / 180.0, l = lon * M_PI / 180.0;
  const double n = a / std::sqrt(1 - e2 * std::sin(p) * std::sin(p));
  return Vec3d{{(n + 7e5) * std::cos(p) * std::cos(l), (n + 7e5) * std::cos(p) * std::sin(l),
                (n * (1 - e2) + 7e5) * std::sin(p)}};
}

TEST(CoordConvDefaultAngles, SatelliteOnTheVerticalGivesZeroOrNaNAndEqualLongitudesArePositive) {
  auto incidence = Op<SigIncidenceAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE);
  auto look = Op<SigLookAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE);
  for (const auto& [lat, lon] : {std::pair{45.0, 10.0}, std::pair{0.0, 0.0}, std::pair{-60.0, 123.0}}) {
    double inc = -1, lk = -1;
    ASSERT_TRUE(Ok(incidence(Above(lat, lon), Vec3d{{lat, lon, 0}}, inc)));
    ASSERT_TRUE(Ok(look(Above(lat, lon), Vec3d{{lat, lon, 0}}, lk)));
    EXPECT_TRUE(std::isnan(inc) || std::fabs(inc) < 1e-5) << inc;
    EXPECT_TRUE(std::isnan(lk) || std::fabs(lk) < 1e-5) << lk;
  }
  double lk = -1;
  ASSERT_TRUE(Ok(look(Above(45, 10), Vec3d{{40, 10, 0}}, lk)));
  EXPECT_GE(lk, 0.0);
  // A satellite at the target itself: d = 0, a NaN angle and still a value.
  double inc = -1;
  const Vec3d target{{10, 20, 30}};
  Vec3d at{};
  ASSERT_TRUE(Ok(Op<SigLatLonH2Cartesian>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN)(target, at)));
  ASSERT_TRUE(Ok(incidence(at, target, inc)));
  EXPECT_TRUE(std::isnan(inc));
}

struct SAngleCase {
  Vec3d sat, target;
  const char* error;
};

TEST(CoordConvDefaultAngles, InputTestsInOrder) {
  const Vec3d s = Above(45, 10);
  const SAngleCase cases[] = {
      {{{kNaN, kNaN, 0}}, {{kNaN, 0, 0}}, "Invalid X component of pntXYZ_sat"},
      {{{0, kInf, 0}}, {{kNaN, 0, 0}}, "Invalid Y component of pntXYZ_sat"},
      {{{0, 0, kInf}}, {{45, 12, 0}}, "Invalid Z component of pntXYZ_sat"},
      {s, {{kNaN, 0, 0}}, "Invalid X component of pntLLH_target"},
      {s, {{95, kNaN, 0}}, "Invalid Y component of pntLLH_target"},
      {s, {{95, 0, -kInf}}, "Invalid Z component of pntLLH_target"},
      {s, {{90.5, 200, 13000}}, "Invalid Latitude of pntLLH_target"},
      {s, {{45, -180.5, 13000}}, "Invalid Longitude of pntLLH_target"},
      {s, {{45, 12, 12001}}, "Invalid Altitude of pntLLH_target"},
      {{{0, 0, 0}}, {{45, 12, 0}}, "Invalid Cartesian point: too close to the Earth's centre"},
  };
  auto incidence = Op<SigIncidenceAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE);
  auto look = Op<SigLookAngle>(TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.error);
    double angle = 77.0;
    EXPECT_EQ(c.error, ErrorText(look(c.sat, c.target, angle)));
    EXPECT_EQ(77.0, angle);
    // The satellite's geodetic position is the look angle's alone: the incidence angle of a
    // satellite at the centre is a value.
    if (i + 1 < sizeof cases / sizeof cases[0]) {
      EXPECT_EQ(c.error, ErrorText(incidence(c.sat, c.target, angle)));
    }
    EXPECT_EQ(77.0, angle);
  }
}

struct SShiftCase {
  Vec2d point, shift, expected;
};

TEST(CoordConvDefaultShift, FoldsEachShiftedComponentOnce) {
  const SShiftCase cases[] = {
      {{{170, 10}}, {{20, 0}}, {{-170, 10}}},
      {{{-170, 10}}, {{-10, 0}}, {{180, 10}}},
      {{{170, 10}}, {{10, 0}}, {{180, 10}}},
      {{{0, 80}}, {{0, 20}}, {{0, -80}}},
      {{{0, -80}}, {{0, -10}}, {{0, 90}}},
      {{{200, 100}}, {{0, 0}}, {{200, 100}}},
      {{{100, 0}}, {{500, 0}}, {{240, 0}}},
      {{{10, 20}}, {{kNaN, 5}}, {{kNaN, 25}}},
      {{{10, 20}}, {{-0.0, 1}}, {{10, 21}}},
  };
  auto shift = Op<SigLatLonShift>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT);
  for (const auto& c : cases) {
    auto exp = shift(c.point, c.shift);
    ASSERT_FALSE(exp.isError());
    const Vec2d r = exp.get();
    for (int k = 0; k < 2; ++k) {
      if (std::isnan(c.expected.m_v[k]))
        EXPECT_TRUE(std::isnan(r.m_v[k]));
      else
        EXPECT_EQ(c.expected.m_v[k], r.m_v[k]) << c.point.m_v[0] << " " << c.shift.m_v[0];
    }
  }
}

}  // namespace
