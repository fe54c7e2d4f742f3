// LOOK_VIEW_ANGLES and LOOK_ANGLE_BY_HD on synthetic level-"1", level-"2D" and level-less
// products: the satellite moves linearly along its GPS records and stands, at the time of the
// scene centre's line, where a numpy reference put it; look, incidence and azimuth equal the
// reference's. Then the messages and the order of the outputs.
#include "en_coordconv_vaveru_fixture.h"

namespace tqccvtest {
namespace {

// args: level ("1", "2D" or "none"), where the satellite is seen from the centre ("north",
// "west", "general"), the camera model's column, case. Prints look, incidence, azimuth.
const char* const kAngles = R"PY(
level, where, column, case = args[0], args[1], float(args[2]), args[3]
if level != 'none': f.attrs['Processing_Level'] = level
T0 = 7000 * 86400.0
rows = 12
frame_t = T0 + np.arange(rows) * 0.5
times(frame_t)
frames(np.zeros((rows, 2)), 0.5)
lat0, lon0 = (95.0 if case == 'lat95' else 41.93), 12.41
lat = np.fromfunction(lambda r, c: lat0 + 0.01 * (r - 2) - 0.003 * (c - 2), (4, 5))
lon = np.fromfunction(lambda r, c: lon0 + 0.004 * (r - 2) + 0.012 * (c - 2), (4, 5))
dtype = 'f4' if level == '1' else 'f8'
f.create_dataset('Geo/VNIR_Lat', data=lat.astype(dtype))
f.create_dataset('Geo/VNIR_Lon', data=(lon if case != 'lon_rows' else lon[:3]).astype(dtype))
lat0, lon0 = float(np.asarray(lat[2, 2], dtype)), float(np.asarray(lon[2, 2], dtype))
if level == '2D':
    g = f.require_group('HDFEOS/SWATHS/PRS_L2D_HCO/Geocoding Model')
    norm = {'LONG_OFF': 12.0, 'LONG_SCALE': 0.5, 'LAT_OFF': 42.0, 'LAT_SCALE': 0.5, 'HEIGHT_OFF': 0.0,
            'HEIGHT_SCALE': 1.0, 'SAMP_OFF': column, 'SAMP_SCALE': 1.0, 'LINE_OFF': 1.0, 'LINE_SCALE': 1.0}
    for k, v in norm.items():
        if not (case == 'no_lat_off' and k == 'LAT_OFF'):
            g.attrs.create(k, np.float32(v))
    size = 21 if case == 'many' else 20
    unit = np.zeros(size, 'f4'); unit[0] = 1
    g.attrs.create('LINE_NUM_COEFF', np.zeros(size, 'f4'))
    g.attrs.create('LINE_DEN_COEFF', unit)
    g.attrs.create('SAMP_NUM_COEFF', np.zeros(size, 'f4'))
    g.attrs.create('SAMP_DEN_COEFF', unit)
    line = min(int(np.float32(column)), rows - 1) if column >= 0 else 0
else:
    line = 2
a, b = 6378137.0, 6356752.314245
def cart(latd, lond, bb):
    e2 = 1 - bb * bb / (a * a); p, l = np.radians(latd), np.radians(lond)
    n = a / np.sqrt(1 - e2 * np.sin(p) ** 2)
    return np.array([n * np.cos(p) * np.cos(l), n * np.cos(p) * np.sin(l), n * (1 - e2) * np.sin(p)])
def geodetic(x):
    e2 = 1 - b * b / (a * a); p = np.hypot(x[0], x[1]); la = np.arctan2(x[2], p * (1 - e2))
    for _ in range(50):
        n = a / np.sqrt(1 - e2 * np.sin(la) ** 2); h = p / np.cos(la) - n
        la = np.arctan2(x[2], p * (1 - e2 * n / (n + h)))
    return np.degrees(la), np.degrees(np.arctan2(x[1], x[0]))
p, l = np.radians(min(lat0, 90.0)), np.radians(lon0)
up = np.array([np.cos(p) * np.cos(l), np.cos(p) * np.sin(l), np.sin(p)])
east = np.array([-np.sin(l), np.cos(l), 0.0]); north = np.cross(up, east)
T = cart(min(lat0, 90.0), lon0, b)
S = T + 690e3 * up + {'north': 300e3 * north, 'west': -300e3 * east, 'general': 250e3 * east + 120e3 * north}[where]
V = np.array([-1500.0, 2000.0, 7100.0])
t_line = float(np.float64(frame_t[line] / 86400.0) * 86400.0)
offsets = [-1.0, 0.0, 1.0, 2.0, 3.0, 4.5, 6.0, 8.0]
gps([T0 + o for o in offsets], [S + V * (T0 + o - t_line) for o in offsets], pos_dtype='f8')
sl, so = geodetic(S)
d = T - S
ns = -np.array([np.cos(np.radians(sl)) * np.cos(np.radians(so)), np.cos(np.radians(sl)) * np.sin(np.radians(so)), np.sin(np.radians(sl))])
look = np.degrees(np.arccos(ns @ d / np.linalg.norm(d)))
look = -look if so > lon0 else look
incidence = np.degrees(np.arccos(-up @ d / np.linalg.norm(d)))
v = S - cart(lat0, lon0, 6356752.314205)
az = np.degrees(np.arctan2(v @ east, v @ north))
out(look, incidence, az + 360 if az < 0 else az)
)PY";

struct SAngles {
  double look = -1000, incidence = -1000, azimuth = -1000;
};

std::string Angles(const SProduct& product, SAngles& a) {
  return ErrorText(Op<SigLookViewAngles>(TQ_FASTLET_COORD_CONV_VAVERU_LOOK_VIEW_ANGLES)(product.ref, a.look, a.incidence,
                                                                                          a.azimuth));
}

TEST(CoordConvVaveruAngles, LookIncidenceAndAzimuthEqualTheReference) {
  struct SCase {
    const char *level, *where, *column;
    double azimuth;  // < 0: the reference's
  };
  const SCase cases[] = {{"1", "general", "0", -1},    {"none", "general", "0", -1}, {"2D", "general", "7.6", -1},
                         {"2D", "general", "0.3", -1}, {"1", "north", "0", 0.0},     {"2D", "west", "9", 270.0},
                         {"none", "west", "0", 270.0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.level << " " << k.where << " " << k.column);
    TQCCV_PRODUCT(product, kAngles, {k.level, k.where, k.column, "-"});
    const std::vector<double> ref = product.numbers();
    ASSERT_EQ(3u, ref.size());
    SAngles a;
    ASSERT_EQ("", Angles(product, a));
    EXPECT_NEAR(ref[0], a.look, 1e-3);
    EXPECT_NEAR(ref[1], a.incidence, 1e-3);
    // Azimuths compare on the circle: due north may come out a hair west of 0.
    EXPECT_NEAR(0.0, std::remainder(ref[2] - a.azimuth, 360.0), 1e-3);
    EXPECT_GE(a.azimuth, 0.0);
    EXPECT_LT(a.azimuth, 360.0);
    if (k.azimuth >= 0) {
      EXPECT_NEAR(0.0, std::remainder(k.azimuth - a.azimuth, 360.0), 1e-6);
    }
    // The look angle of the product is the same for every level but "2D".
    auto look = Op<SigLookAngleByHD>(TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD)(product.ref);
    ASSERT_FALSE(look.isError()) << look.error().message();
    if (std::string("2D") != k.level) {
      EXPECT_EQ(a.look, look.get());
    }
  }
}

TEST(CoordConvVaveruAngles, MessagesAndTheOutputsTheyLeave) {
  struct SCase {
    const char *level, *column, *name;
    std::string message;
    bool lookWritten;
  };
  const SCase cases[] = {
      {"2D", "3", "no_lat_off", "No attribute [HDFEOS/SWATHS/PRS_L2D_HCO/Geocoding Model/LAT_OFF]", false},
      {"2D", "3", "many", "Too many RPC coefficients", false},
      {"2D", "-0.5", "-", "Acquisition line outside the time grid", false},
      {"2D", "12", "-", "Acquisition line outside the time grid", false},
      {"2D", "nan", "-", "Acquisition line outside the time grid", false},
      {"1", "0", "lon_rows", "LAT/LON datasets have different heightInPixel", false},
      {"none", "0", "lat95", "Invalid Latitude of pntLLH_target", false}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    TQCCV_PRODUCT(product, kAngles, {k.level, "general", k.column, k.name});
    SAngles a;
    EXPECT_EQ(k.message, Angles(product, a));
    EXPECT_EQ(-1000.0, a.incidence);
    EXPECT_EQ(-1000.0, a.azimuth);
    EXPECT_EQ(k.lookWritten, -1000.0 != a.look);
  }
}

// args: grid width, grid dtype, first time (seconds), time rows. No GPS records at all.
const char* const kTimesOnly = R"PY(
w, dtype, first, rows = int(args[0]), args[1], float(args[2]), int(args[3])
grids(np.full((3, w), 41.0), np.full((3, w), 12.0), dtype)
times(first + np.arange(rows) * 0.5)
)PY";

// Both look operations find the centre's time before they read any GPS record.
TEST(CoordConvVaveruAngles, TheCentreTimeComesFirst) {
  struct SCase {
    std::vector<std::string> args;
    std::string message;
  };
  const SCase cases[] = {{{"5", "f8", "-1", "4"}, "Acquisition time is less than zero!"},  // exactly 0
                         {{"5", "f8", "-3", "10"}, "Acquisition time is less than zero!"},
                         {{"8", "f8", "1000", "4"}, "Acquisition line outside the time grid"},
                         {{"10", "f8", "1000", "5"}, "Acquisition line outside the time grid"},
                         {{"5", "f8", "1000", "4"}, "No dataset (NIL image) [Info/Ancillary/PVSdata/Wgs84_pos_x]"}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + k.args[1] + " " + k.args[2] + " " + k.args[3]);
    TQCCV_PRODUCT(product, kTimesOnly, k.args);
    SAngles a;
    const std::string viewMessage = Angles(product, a);
    const std::string lookMessage =
        ErrorText(Op<SigLookAngleByHD>(TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD)(product.ref));
    EXPECT_EQ(k.message, viewMessage);
    EXPECT_EQ(k.message, lookMessage);
  }
}

}  // namespace
}  // namespace tqccvtest
