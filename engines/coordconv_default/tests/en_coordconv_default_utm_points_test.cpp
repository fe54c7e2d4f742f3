// The UTM point operations: the known points, input tests and their order, the library's
// errors passed through, EPSG codes, the false-northing codes and zone handling of the reverse.
#include <cmath>
#include <limits>

#include "en_coordconv_default_fixture.h"

namespace {

using namespace tqccdtest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CoordConvDefaultUtm, KnownPointsForward) {
  auto forward = Op<SigUtmupsForward>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD);
  int zone = -5;
  bool northp = false;
  double x = 0, y = 0;
  ASSERT_TRUE(Ok(forward(16.775833, -3.009444, zone, northp, x, y)));
  EXPECT_EQ(30, zone);
  EXPECT_TRUE(northp);
  EXPECT_NEAR(498993.563, x, 0.0005);
  EXPECT_NEAR(1854756.859, y, 0.0005);
  ASSERT_TRUE(Ok(forward(-85.0, 45.0, zone, northp, x, y)));
  EXPECT_EQ(0, zone);
  EXPECT_FALSE(northp);
  EXPECT_NEAR(2392767.688, x, 0.0005);
  EXPECT_NEAR(2392767.688, y, 0.0005);

  Vec4d utm{{-1, -1, -1, -1}};
  ASSERT_TRUE(Ok(Op<SigLatLonH2Utm>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM)(Vec3d{{16.775833, -3.009444, kNaN}}, utm)
                  ));  // the height is not read, not even tested
  EXPECT_NEAR(498993.563, utm.m_v[0], 0.0005);
  EXPECT_NEAR(1854756.859, utm.m_v[1], 0.0005);
  EXPECT_EQ(30.0, utm.m_v[2]);
  EXPECT_EQ(1.0, utm.m_v[3]);
}

TEST(CoordConvDefaultUtm, LibraryErrorsBecomeErrorResultsWithAConsoleLine) {
  auto forward = Op<SigUtmupsForward>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD);
  CConsoleCapture console;
  int zone = 7;
  bool northp = true;
  double x = 1, y = 2;
  auto exp = forward(91.0, 0.0, zone, northp, x, y);
  ASSERT_TRUE(exp.isError());
  const std::string text = exp.error().messageOnly();
  EXPECT_NE(std::string::npos, text.find("Latitude 91d not in [-90d, 90d]")) << text;
  EXPECT_EQ("GeographicLib caught exception: " + text + "\n", console.errText);
  EXPECT_EQ(std::string("en_coordconv_default_fastlet_utmups"), exp.error().module());

  // A zone forced outside the point's reach, and a reverse zone outside 0..60.
  double gamma = 0, k = 0;
  auto ex = Op<SigUtmupsForwardEx>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX)(10.0, 10.0, zone, northp, x, y,
                                                                                gamma, k, 0, false);
  EXPECT_FALSE(ErrorText(ex).empty());
  double lat = 0, lon = 0;
  auto rev = Op<SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE)(61, true, 500000, 0, lat, lon);
  EXPECT_FALSE(ErrorText(rev).empty());
}

TEST(CoordConvDefaultUtm, ForwardExForcesZonesAndReportsConvergenceAndScale) {
  auto forwardEx = Op<SigUtmupsForwardEx>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX);
  int zone = 0;
  bool northp = false;
  double x = 0, y = 0, gamma = 0, k = 0;
  ASSERT_TRUE(Ok(forwardEx(45.0, 15.0, zone, northp, x, y, gamma, k, 32, false)));
  EXPECT_EQ(32, zone);
  EXPECT_GT(x, 500000.0);  // east of zone 32's central meridian (9E)
  EXPECT_GT(gamma, 0.0);
  EXPECT_GT(k, 0.9996);

  Vec4d utm{};
  ASSERT_TRUE(Ok(Op<SigLatLonH2UtmEx>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX)(Vec3d{{89.0, 0.0, 0.0}}, utm, gamma,
                                                                                k, int64_t{0}, false)
                  ));
  EXPECT_EQ(0.0, utm.m_v[2]);  // zone 0 asks for UPS
  EXPECT_EQ(1.0, utm.m_v[3]);
}

struct SPointCase {
  Vec3d point;
  const char* error;  // nullptr: converts
};

TEST(CoordConvDefaultUtm, PointInputTestsInOrder) {
  const SPointCase cases[] = {
      {{{90.0, 10.0, 0.0}}, nullptr},
      {{{-90.0, 10.0, 0.0}}, nullptr},
      {{{90.000001, 10.0, 0.0}}, "Invalid Latitude of point"},
      {{{-90.000001, 10.0, 0.0}}, "Invalid Latitude of point"},
      {{{kNaN, 10.0, 0.0}}, "Invalid Latitude component of point "},
      {{{kInf, kNaN, 0.0}}, "Invalid Latitude component of point "},
      {{{95.0, kNaN, 0.0}}, "Invalid Longitude component of point "},
      {{{10.0, -kInf, 0.0}}, "Invalid Longitude component of point "},
      {{{95.0, 200.0, 0.0}}, "Invalid Latitude of point"},
      {{{10.0, 180.000001, 0.0}}, "Invalid Longitude of point"},
      {{{10.0, -180.0, kInf}}, nullptr},
  };
  auto toUtm = Op<SigLatLonH2Utm>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM);
  auto toUtmEx = Op<SigLatLonH2UtmEx>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.m_v[0] << " " << c.point.m_v[1]);
    Vec4d utm{{-7, -7, -7, -7}};
    auto exp = toUtm(c.point, utm);
    EXPECT_EQ(c.error ? c.error : "", ErrorText(exp));
    if (c.error) {
      EXPECT_EQ(-7.0, utm.m_v[0]);  // untouched on failure
    } else if (std::fabs(c.point.m_v[0]) == 90.0) {
      EXPECT_EQ(0.0, utm.m_v[2]);
    }
    double gamma = 0, k = 0;
    // A zone the EX form would refuse is tested after the point.
    auto ex = toUtmEx(c.point, utm, gamma, k, int64_t{-1}, false);
    EXPECT_EQ(c.error ? c.error : "Invalid zone", ErrorText(ex));
  }
}

TEST(CoordConvDefaultUtm, ZoneOfTheExtendedForm) {
  auto toUtmEx = Op<SigLatLonH2UtmEx>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX);
  double gamma = 0, k = 0;
  Vec4d utm{};
  for (int64_t zone : {int64_t{-1}, int64_t{61}, int64_t{70}, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ("Invalid zone", ErrorText(toUtmEx(Vec3d{{10, 10, 0}}, utm, gamma, k, zone, false))) << zone;
  }
  auto forced = toUtmEx(Vec3d{{10, 13, 0}}, utm, gamma, k, int64_t{33}, false);
  ASSERT_FALSE(forced.isError()) << ErrorText(forced);
  EXPECT_EQ(33.0, utm.m_v[2]);
}

TEST(CoordConvDefaultUtm, MissingForwardOperationsComeAfterThePointTests) {
  {
    CWithout without(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD);
    auto toUtm = Op<SigLatLonH2Utm>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM);
    Vec4d utm{};
    EXPECT_EQ("Fastlet UTMUPSFORWARD doesn't exist", ErrorText(toUtm(Vec3d{{10, 10, 0}}, utm)));
    EXPECT_EQ("Invalid Latitude of point", ErrorText(toUtm(Vec3d{{95, 10, 0}}, utm)));
  }
  {
    CWithout without(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX);
    double gamma = 0, k = 0;
    Vec4d utm{};
    EXPECT_EQ("Fastlet UTMUPSFORWARDEX doesn't exist",
              ErrorText(Op<SigLatLonH2UtmEx>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX)(Vec3d{{10, 10, 0}}, utm,
                                                                                        gamma, k, int64_t{70}, false)));
  }
  EXPECT_TRUE(Registry().contains(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD));
}

TEST(CoordConvDefaultUtm, EncodeEpsg) {
  auto epsg = Op<SigEncodeEpsg>(TQ_FASTLET_COORD_CONV_DEFAULT_ENCODE_EPSG);
  EXPECT_EQ(32633, epsg(33, true).get());
  EXPECT_EQ(32733, epsg(33, false).get());
  EXPECT_EQ(32661, epsg(0, true).get());
  EXPECT_EQ(32761, epsg(0, false).get());
  EXPECT_EQ(32601, epsg(1, true).get());
  EXPECT_EQ(32760, epsg(60, false).get());
  for (int zone : {61, -1, std::numeric_limits<int>::min()}) {
    EXPECT_EQ("Invalid zone. It must be in [0 60] range", ErrorText(epsg(zone, true))) << zone;
  }
}

struct SReverseCase {
  Vec4d utm;
  const char* error;
  double lat, lon;  // expected when converted (1e-9)
};

TEST(CoordConvDefaultUtm, ReverseFalseNorthingAndZone) {
  // (500000, 0) is the equator on the central meridian of zone 33 (15E) in the north, and
  // (500000, 1e7) the same in the south.
  const SReverseCase cases[] = {
      {{{500000, 0, 33, 0}}, nullptr, 0.0, 15.0},
      {{{500000, 1e7, 33, 1e7}}, nullptr, 0.0, 15.0},
      {{{500000, 1e7, 33, 2e6}}, nullptr, 0.0, 15.0},
      {{{500000, 1e7, 33, 1}}, nullptr, 0.0, 15.0},
      {{{500000, 0, 33.9, 0}}, nullptr, 0.0, 15.0},  // truncated to 33
      {{{500000, 0, 33, 5e5}}, "Invalid Map Projection False North for hemisphere identification", 0, 0},
      {{{500000, 0, 33, kNaN}}, "Invalid Map Projection False North for hemisphere identification", 0, 0},
      {{{500000, 0, 62, 0}}, "Invalid Map Projection Zone ", 0, 0},
      {{{500000, 0, -0.5, 0}}, "Invalid Map Projection Zone ", 0, 0},
      {{{500000, 0, kNaN, 0}}, "Invalid Map Projection Zone ", 0, 0},
      {{{kNaN, 0, 62, 5e5}}, "Invalid X utm component of point ", 0, 0},
      {{{0, kInf, 62, 5e5}}, "Invalid Y utm component of point ", 0, 0},
      {{{2000000, 2000000, 0, 0}}, nullptr, 90.0, 0.0},  // UPS north pole
  };
  auto toGeo = Op<SigUtm2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utm.m_v[2] << " " << c.utm.m_v[3]);
    Vec3d llh{{-7, -7, -7}};
    auto exp = toGeo(c.utm, llh);
    EXPECT_EQ(c.error ? c.error : "", ErrorText(exp));
    if (c.error) {
      EXPECT_EQ(-7.0, llh.m_v[0]);
      continue;
    }
    EXPECT_NEAR(c.lat, llh.m_v[0], 1e-9);
    if (c.lat != 90.0) {
      EXPECT_NEAR(c.lon, llh.m_v[1], 1e-9);
    }
    EXPECT_EQ(0.0, llh.m_v[2]);
  }
  // Zone 61 passes the test and fails inside the library, whose message comes back.
  CConsoleCapture console;
  Vec3d llh{};
  auto exp = toGeo(Vec4d{{500000, 0, 61, 0}}, llh);
  ASSERT_TRUE(exp.isError());
  EXPECT_EQ("GeographicLib caught exception: " + std::string(exp.error().messageOnly()) + "\n", console.errText);
}

TEST(CoordConvDefaultUtm, ReverseInvertsTheForwardPointOnceTheFlagBecomesAFalseNorthing) {
  auto toUtm = Op<SigLatLonH2Utm>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM);
  auto toGeo = Op<SigUtm2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH);
  for (const Vec3d& p : {Vec3d{{45.5, 7.25, 300}}, Vec3d{{-33.9, 151.2, 0}}, Vec3d{{-87.0, 100.0, 0}}}) {
    Vec4d utm{};
    ASSERT_TRUE(Ok(toUtm(p, utm)));
    utm.m_v[3] = utm.m_v[3] == 1.0 ? 0.0 : (utm.m_v[2] == 0.0 ? 2e6 : 1e7);
    Vec3d back{};
    ASSERT_TRUE(Ok(toGeo(utm, back)));
    EXPECT_NEAR(p.m_v[0], back.m_v[0], 1e-9);
    EXPECT_NEAR(p.m_v[1], back.m_v[1], 1e-9);
    EXPECT_EQ(0.0, back.m_v[2]);
  }
}

TEST(CoordConvDefaultUtm, TheReverseBoundAtRegistrationKeepsWorkingWhenTheNameGoes) {
  CWithout without(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE);
  Vec3d llh{};
  EXPECT_TRUE(Ok(Op<SigUtm2LatLonH>(TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH)(Vec4d{{500000, 0, 33, 0}}, llh)));
  EXPECT_NEAR(15.0, llh.m_v[1], 1e-9);
}

}  // namespace
