// SUN_ANGLES: the day of the year, the single-precision formula's intermediate values, and the
// operation on level-"1" and level-less products against a numpy float32 reference of the
// same formula; then its messages.
#include "en_coordconv_vaveru_fixture.h"
#include "en_coordconv_vaveru_sun.h"

namespace tqccvtest {
namespace {

TEST(CoordConvVaveruSun, DayOfYearFromTheDateFields) {
  struct SCase {
    int y, m, d, n;
  };
  const SCase cases[] = {{2019, 1, 1, 1},   {2019, 12, 31, 365}, {2020, 12, 31, 366}, {2020, 3, 1, 61},
                         {1900, 3, 1, 60},  {2000, 3, 1, 61},    {2019, 2, 30, 61},   {1969, 7, 20, 201},
                         {2100, 12, 31, 365}};
  for (const SCase& k : cases) EXPECT_EQ(k.n, DayOfYear(k.y, k.m, k.d)) << k.y << "-" << k.m << "-" << k.d;
}

TEST(CoordConvVaveruSun, FirstOfJanuaryAndThePole) {
  const SSunPosition jan1 = SunPosition(1, 12.0f, 45.0f, 10.0f);
  EXPECT_NEAR(-3.39, jan1.equationOfTime, 1e-5);
  EXPECT_NEAR(-23.44 * std::cos(10.849315 * 3.141592653589793 / 180.0), jan1.declination, 1e-4);
  EXPECT_NEAR(-23.02, jan1.declination, 0.005);
  for (float lat : {90.0f, -90.0f}) EXPECT_FLOAT_EQ(90.0f, SunPosition(172, 9.5f, lat, 0.0f).azimuth) << lat;
}

// args: level ("1" or "none"), latitude, longitude, start time, case. Prints zenith and
// azimuth of the float32 reference.
const char* const kSun = R"PY(
import math, datetime
level, lat0, lon0, start, case = args[0], float(args[1]), float(args[2]), args[3], args[4]
if level != 'none': f.attrs['Processing_Level'] = level
dtype = 'u2' if case == 'int_grid' else 'f4' if level == '1' else 'f8'
lat = np.full((3, 5), lat0 + 1.0); lon = np.full((3, 5), lon0 - 1.0)
lat[1, 2], lon[1, 2] = lat0, lon0
f.create_dataset('Geo/VNIR_Lat', data=lat.astype(dtype))
f.create_dataset('Geo/VNIR_Lon', data=(lon if case != 'narrow' else lon[:2, :4]).astype(dtype))
if case != 'no_start': f.require_group('Info').attrs['Product_StartTime'] = start
F = np.float32
def rad(x): return F(float(x) * math.pi / 180.0)
def deg(x): return F(float(x) * 180.0 / math.pi)
try:
    date = datetime.datetime.strptime(start[:10], '%Y-%m-%d')
    hms = [F(v) for v in start.split('T')[1].split(':')[:3]]
    assert len(hms) == 3
except Exception:
    sys.exit(0)
N = date.timetuple().tm_yday
phi_d, lam = F(lat0), F(lon0)
delta = F(-23.44) * np.cos(rad(F(0.98630136) * F(N + 10)))
H = (hms[0] + hms[1] / F(60)) + hms[2] / F(3600)
B = F(360 * (N - 1)) / F(365.242)
b = rad(B)
E = F(0.258) * np.cos(b) - F(7.41) * np.sin(b) - F(3.648) * np.cos(F(2) * b) - F(9.228) * np.sin(F(2) * b)
K = int((lam + F(7.5)) / F(15)) if lam >= 0 else int((lam - F(7.5)) / F(15))
T = F(float(F(K) + H + E / F(60)) - float((F(15) * F(K) - lam) / F(15)))
omega = rad(F(15) * (T - F(12)))
d, phi = rad(delta), rad(phi_d)
ct = np.cos(omega) * (np.cos(d) * np.cos(phi)) + np.sin(d) * np.sin(phi)
theta = np.arccos(ct)
den = np.sin(theta) * np.cos(phi)
x = F(0) if abs(den) < F(1.1920929e-7) else (np.sin(d) - np.cos(theta) * np.sin(phi)) / den
out(deg(theta), deg(np.arccos(x)))
)PY";

std::string Sun(const SProduct& product, float& zenith, float& azimuth) {
  return ErrorText(Op<SigSunAngles>(TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES)(product.ref, zenith, azimuth));
}

TEST(CoordConvVaveruSun, AnglesEqualTheFloat32Reference) {
  struct SCase {
    const char *level, *lat, *lon, *start;
  };
  const SCase cases[] = {{"1", "45.2", "7.4", "2019-01-01T10:30:00"},
                         {"1", "45.2", "7.4", "2019-01-01T10:30:00.5"},
                         {"none", "45.2", "7.5", "2019-01-01T10:30:00"},
                         {"none", "-33.9", "-7.4", "2020-06-21T09:15:30.250"},
                         {"1", "-33.9", "-7.5", "2020-12-31T15:45:10"},
                         {"none", "12.3456789", "0", "2021-03-20T12:00:00"},
                         {"none", "60.5", "120.25", "2019-10-05T03:59:59"}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.level << " " << k.lat << " " << k.lon << " " << k.start);
    TQCCV_PRODUCT(product, kSun, {k.level, k.lat, k.lon, k.start, "-"});
    const std::vector<double> ref = product.numbers();
    ASSERT_EQ(2u, ref.size());
    float zenith = -1, azimuth = -1;
    ASSERT_EQ("", Sun(product, zenith, azimuth));
    EXPECT_NEAR(ref[0], zenith, 1e-3);
    EXPECT_NEAR(ref[1], azimuth, 1e-3);
    EXPECT_GE(azimuth, 0.0f);
    EXPECT_LE(azimuth, 180.0f);
  }
}

TEST(CoordConvVaveruSun, MessagesLeaveTheOutputsAlone) {
  struct SCase {
    const char *start, *name;
    std::string message;
  };
  // The date parse lets a text end before the seconds; the time fields then are too few. The
  // number parser's error cannot follow a date parse that succeeded (its fields start with
  // digits).
  const SCase cases[] = {{"2019-01-01 10:30:00", "-", "Failed std::get_time"},
                         {"2019/01/01T10:30:00", "-", "Failed std::get_time"},
                         {"2019-01-01T10:30", "-", "Invalid product time"},
                         {"2019-01-01T10:30:00", "narrow", "LAT/LON datasets have different widthInPixel"},
                         {"2019-01-01T10:30:00", "no_start", "No attribute [Info/Product_StartTime]"},
                         {"2019-01-01T10:30:00", "int_grid", "Unsupported pixel type for [GEOLOC_VNIR_Lat]"}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.start);
    TQCCV_PRODUCT(product, kSun, {"1", "45", "10", k.start, k.name});
    float zenith = -1, azimuth = -1;
    const std::string message = Sun(product, zenith, azimuth);
    EXPECT_EQ(k.message, message);
    EXPECT_EQ(-1.0f, zenith);
    EXPECT_EQ(-1.0f, azimuth);
  }
}

}  // namespace
}  // namespace tqccvtest
