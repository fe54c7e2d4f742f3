// Kind 7 of "PRS": the grid values of the pixel holding a row and column, the bounds, the
// turned grids of "roto_mirror" and the build errors in their order.
#include "en_coordconv_vaveru_fixture.h"

namespace tqccvtest {
namespace {

// 5 wide x 3 high grids (the VNIR ones as given dtype, SWIR with a latitude grid only).
const char* const kSmallGrids = R"PY(
lat = np.array([[40 + r + c / 10.0 for c in range(5)] for r in range(3)])
lon = np.array([[10 + r * 0.5 + c * 0.01 for c in range(5)] for r in range(3)])
grids(lat, lon, args[0])
f.create_dataset('Geo/SWIR_Lat', data=lat)
)PY";

double Lat(int r, int c) { return static_cast<float>(40 + r + c / 10.0); }
double Lon(int r, int c) { return static_cast<float>(10 + r * 0.5 + c * 0.01); }

tqcore::CExpected<tqacc::CCoordConvRef> Make(const tqcore::CProperties& p) {
  return tqacc::CCoordConvRef::Create(tqacc::CCoordConv::kRowCol2LatLonH, p, "PRS");
}

TEST(CoordConvVaveruRowCol, PixelValuesAndBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct SCase {
    double row, column;
    int r, c;  // expected pixel; r < 0: the all-zero point
  };
  const SCase cases[] = {{1.7, 3.2, 1, 3},  {0.0, 0.0, 0, 0},   {-0.5, 0.0, 0, 0},  {2.999, 4.999, 2, 4},
                         {0.0, -0.99, 0, 0}, {-1.0, 0.0, -1, 0}, {0.0, -1.0, -1, 0}, {nan, 1.0, -1, 0},
                         {1.0, nan, -1, 0},  {3.0, 0.0, -1, 0},  {0.0, 5.0, -1, 0},  {1e300, 0.0, -1, 0},
                         {0.0, -1e300, -1, 0}};
  for (const char* dtype : {"f8", "f4"}) {
    SCOPED_TRACE(dtype);
    TQCCV_PRODUCT(product, kSmallGrids, {dtype});
    auto ref = Make(Props(product.ref.id(), "GEOLOC_VNIR"));
    ASSERT_FALSE(ref.isError()) << ref.error().message();
    for (const SCase& k : cases) {
      const auto out = ref.get().convert(Pt(k.row, k.column, 123.0));
      SCOPED_TRACE(testing::Message() << k.row << "," << k.column);
      EXPECT_EQ(k.r < 0 ? 0.0 : Lat(k.r, k.c), out.m_v[0]);
      EXPECT_EQ(k.r < 0 ? 0.0 : Lon(k.r, k.c), out.m_v[1]);
      for (int i = 2; i < 10; ++i) EXPECT_EQ(0.0, out.m_v[i]) << i;
    }
    ref.get().destroy();
  }
}

TEST(CoordConvVaveruRowCol, AnUnbuiltConverterGivesZeros) {
  TQCCV_PRODUCT(product, kSmallGrids, {"f8"});
  tqcore::CProperties p = Props(product.ref.id(), "GEOLOC_VNIR");
  (void)tqcore::PSet<bool>(p, "NotBuild", true).isError();
  auto ref = Make(p);
  ASSERT_FALSE(ref.isError());
  const auto out = ref.get().convert(Pt(1, 1));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0.0, out.m_v[i]) << i;
  ref.get().destroy();
}

TEST(CoordConvVaveruRowCol, BuildErrorsInTheirOrder) {
  TQCCV_PRODUCT(product, kSmallGrids, {"f8"});
  const uint32_t id = product.ref.id();
  struct SCase {
    tqcore::CProperties p;
    std::string message;
  };
  const SCase cases[] = {{Props(0, "GEOLOC_VNIR"), "Invalid HD Loader"},
                         {Props(0, nullptr), "Invalid HD Loader"},
                         {Props(id, nullptr), "geolocation_type undefined"},
                         {Props(id, ""), "geolocation_type undefined"},
                         {Props(id, "GEOLOC_PAN"), "No dataset (NIL image) [GEOLOC_PAN_Lat]"},
                         {Props(id, "GEOLOC_SWIR"), "No dataset (NIL image) [GEOLOC_SWIR_Lon]"}};
  for (const SCase& k : cases) EXPECT_EQ(k.message, ErrorText(Make(k.p)));
}

// 1000 wide x 1200 high grids turned by -90 degrees: 1200 wide and 1000 high afterwards.
const char* const kTallGrids = R"PY(
y, x = np.mgrid[0:1200, 0:1000]
grids(y * 0.05, x * 0.1, 'f4')
)PY";

TEST(CoordConvVaveruRowCol, RotoMirrorTurnsBothGrids) {
  TQCCV_PRODUCT(product, kTallGrids);
  tqcore::CProperties p = Props(product.ref.id(), "GEOLOC_VNIR");
  (void)tqcore::PSet<bool>(p, "roto_mirror", true).isError();
  auto ref = Make(p);
  ASSERT_FALSE(ref.isError()) << ref.error().message();
  // Turned (row r, column c) is the stored pixel of line 1199 - c, column r.
  struct SCase {
    double row, column;
    bool inside;
  };
  const SCase cases[] = {{0, 0, true},     {999, 1199, true}, {999.9, 0, true}, {500, 37, true},
                         {1000, 0, false}, {0, 1200, false},  {1199, 0, false}};
  for (const SCase& k : cases) {
    const auto out = ref.get().convert(Pt(k.row, k.column));
    const int r = static_cast<int>(k.row), c = static_cast<int>(k.column);
    EXPECT_EQ(k.inside ? static_cast<float>((1199 - c) * 0.05) : 0.0, out.m_v[0]) << k.row << "," << k.column;
    EXPECT_EQ(k.inside ? static_cast<float>(r * 0.1) : 0.0, out.m_v[1]) << k.row << "," << k.column;
  }
  ref.get().destroy();
  // Without the processing engine's operation the build fails.
  ASSERT_FALSE(Registry().fastletRemove("VAVERU_PROC::ROTOMIRROR").isError());
  EXPECT_EQ("Fastlet VAVERU_PROC::ROTOMIRROR doesn't exist", ErrorText(Make(p)));
  CallEntry(Plugin("engines", "tq_orvantis_en_vaveru_proc"), "tq_acc_plugin_init");
  EXPECT_TRUE(Registry().contains("VAVERU_PROC::ROTOMIRROR"));
}

}  // namespace
}  // namespace tqccvtest
