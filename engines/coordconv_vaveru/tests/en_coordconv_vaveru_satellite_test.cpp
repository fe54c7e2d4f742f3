// The acquisition time of a line and the satellite position interpolated from the GPS
// records, against a python3 Lagrange reference over the same accepted samples; and every
// message of the two steps.
#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_service_configuration.h"
#include "en_coordconv_vaveru_fixture.h"
#include "en_coordconv_vaveru_private.h"

namespace tqccvtest {
namespace {

// args: case, t - T0 (seconds). Frames every 0.5 s from T0 = 7000 days; GPS records around T0
// with positions of a smooth orbit stored as float32. Prints the reference position at t, or
// nothing where the case fails.
const char* const kScene = R"PY(
case, dt = args[0], float(args[1])
T0 = 7000 * 86400.0
rows = 24
times(T0 + np.arange(rows) * 0.5)
pairs = np.zeros((rows, 2))
synch = 0.5
if case == 'first_frame_5':
    pairs[:5, 0] = 1
if case == 'short_list':
    pairs = pairs[:-1]
if case == 'no_frame':
    pairs[:, 1] = 3
frames(pairs, synch)
grids(np.zeros((3, 3)), np.zeros((3, 3)))
offsets = {'one': [0.0], 'thirteen': list(range(13)), 'twenty': list(range(20)),
           'repeats': [0, 0, 1, 1, 1, 2, 3, 3, 4], 'back': [0, 1, 0, 2], 'flags': list(range(8)),
           'all_flagged': list(range(4)), 'far': [5.5, 6.5, 7.5]}.get(case, [-1.0, 0.0, 1.5, 3.0, 4.0, 6.0])
n = len(offsets)
corrupted = np.zeros(n); missing = np.zeros(n)
if case == 'flags':
    corrupted[[0, 3]] = 1; missing[[5]] = 2
if case == 'all_flagged':
    corrupted[:] = 1
def orbit(d):
    return [6.9e6 + 120.0 * d - 3.1 * d * d, -1.2e6 + 7400.0 * d + 0.8 * d * d, 2.1e5 - 980.0 * d + 2.5 * d * d]
shapes = {}
if case == 'short_y': shapes['Wgs84_pos_y'] = (n - 1, 1)
if case == 'wide_vz': shapes['Wgs_84_vel_z'] = (n, 2)
if case == 'short_missing': shapes['Frame_Missing'] = (n - 1, 1)
if case == 'short_flags': shapes['Frame_Missing'] = shapes['Frame_Corrupted'] = (n - 1, 1)
ts, ps = gps([T0 + o for o in offsets], [orbit(o) for o in offsets], corrupted, missing,
             pos_dtype='u2' if case == 'int_positions' else 'f4',
             week_dtype='f8' if case == 'real_weeks' else 'u2', shapes=shapes)
bad = [corrupted[i] != 0 or missing[i] != 0 for i in range(n)]
if case in ('basic', 'one', 'thirteen', 'twenty', 'repeats', 'flags', 'first_frame_5'):
    st, sp = accepted(ts, ps, bad, T0 + dt)
    out(len(st), *lagrange(st, sp, T0 + dt))
if case == 'far':
    out(abs(T0 - ts[0]))
)PY";

constexpr double kT0 = 7000 * 86400.0;

tqcore::CExpected<bool, tqcore::CError> StateAt(const SProduct& product, double t, tqmath::Vec3d& s) {
  auto grid = product.ref.dataset2D("GEOLOC_VNIR_Time", {}, tqacc::CHDLoader::kFORCE_DUMP);
  if (grid.isError()) return grid.error();
  return satellite_state_at(product.ref, grid.get(), t, s, tqcore::CCoreTrace::Empty());
}

TEST(CoordConvVaveruSatellite, LagrangeOverTheAcceptedSamples) {
  struct SCase {
    const char* name;
    double dt;
    double samples;
  };
  // Repeated times collapse, flagged records are skipped (the first one too), more than 13
  // records use the 13 around t.
  const SCase cases[] = {{"basic", 0.7, 6},      {"basic", 5.2, 6},     {"one", 3.0, 1},
                         {"one", -40.0, 1},      {"thirteen", 6.3, 13}, {"twenty", 2.5, 13},
                         {"twenty", 16.4, 13},   {"twenty", 9.0, 13},   {"repeats", 2.2, 5},
                         {"flags", 3.3, 5},      {"first_frame_5", 1.1, 6}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << " " << k.dt);
    TQCCV_PRODUCT(product, kScene, {k.name, std::to_string(k.dt)});
    const std::vector<double> ref = product.numbers();
    ASSERT_EQ(4u, ref.size());
    EXPECT_EQ(k.samples, ref[0]);
    tqmath::Vec3d s{};
    auto exp = StateAt(product, kT0 + k.dt, s);
    ASSERT_FALSE(exp.isError()) << exp.error().message();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ref[1 + i], s.m_v[i], 1e-6) << i;
  }
}

TEST(CoordConvVaveruSatellite, MessagesOfTheSteps) {
  struct SCase {
    const char* name;
    std::string message;
  };
  const SCase cases[] = {
      {"back", "ERROR! Denominator equal to zero"},
      {"short_list", "Size Mismatch L1VNIRCorruptedFrameList_vu8 and imgTime"},
      {"no_frame", "NO VALID FRAMES FOUND!!!"},
      {"all_flagged", "NO VALID FRAMES FOUND!!!"},
      {"far", "SANITY CHECK - Defensive coherency check"},
      {"short_y", "Wgs84_pos_x!=Wgs84_pos_y  (H)"},
      {"wide_vz", "Wgs84_vel_y!=Wgs_84_vel_z (W)"},
      {"short_missing", "infoCorrFrame!=infoMissFrame (H)"},
      {"short_flags", "infoCorrFrame!=sL1InfoAncillary (H)"},
      {"int_positions", "Unsupported pixel type for [Info/Ancillary/PVSdata/Wgs84_pos_x]"},
      {"real_weeks", "Unsupported pixel type for [Info/Ancillary/PVSdata/Week_Number]"}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    TQCCV_PRODUCT(product, kScene, {k.name, "1"});
    tqmath::Vec3d s{1, 2, 3};
    EXPECT_EQ(k.message, ErrorText(StateAt(product, kT0 + 1, s)));
    EXPECT_EQ(1.0, s.m_v[0]);  // not written on failure
  }
}

TEST(CoordConvVaveruSatellite, TheSanityToleranceIsInclusive) {
  TQCCV_PRODUCT(product, kScene, {"far", "1"});
  const double distance = product.numbers().at(0);
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  tqmath::Vec3d s{};
  configuration.set<double>("ops.gps_validation_tol", distance);
  EXPECT_EQ("", ErrorText(StateAt(product, kT0 + 6, s)));
  configuration.set<double>("ops.gps_validation_tol", std::nextafter(distance, 0.0));
  EXPECT_EQ("SANITY CHECK - Defensive coherency check", ErrorText(StateAt(product, kT0 + 6, s)));
  configuration.set<double>("ops.gps_validation_tol", 5.0);
}

TEST(CoordConvVaveruSatellite, LineTimes) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = 2;
  info.szHeightInPixel = 3;
  info.type = tqacc::REAL64;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  ASSERT_FALSE(exp.isError());
  tqacc::CImage2D grid = exp.get();
  tqacc::CImage2DWriter writer(grid);
  const double days[3] = {7000.25, 0.0, -1.0};
  for (uint64_t r = 0; r < 3; ++r) *reinterpret_cast<double*>(writer.unsafeScanlineAt(0, r)) = days[r];
  const tqcore::CCoreTrace& none = tqcore::CCoreTrace::Empty();
  auto first = line_time(grid, 0, none);
  ASSERT_FALSE(first.isError());
  EXPECT_EQ(7000.25 * 86400.0, first.get());
  EXPECT_EQ("Acquisition time is less than zero!", ErrorText(line_time(grid, 1, none)));
  EXPECT_EQ("Acquisition time is less than zero!", ErrorText(line_time(grid, 2, none)));
  EXPECT_EQ("Acquisition line outside the time grid", ErrorText(line_time(grid, 3, none)));
  EXPECT_EQ("Acquisition line outside the time grid", ErrorText(line_time(grid, UINT64_MAX, none)));
  // A time grid of integers is refused by its type.
  info.type = tqacc::GRAY16;
  auto gray = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  ASSERT_FALSE(gray.isError());
  EXPECT_EQ("Unsupported pixel type for [GEOLOC_VNIR_Time]", ErrorText(line_time(gray.get(), 0, none)));
}

}  // namespace
}  // namespace tqccvtest
