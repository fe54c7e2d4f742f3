// Kind 4 of "PRS": rows and columns of a UTM-gridded Level-2D product (zone 33, corner
// 400000 E / 4650000 N), grouping and scale factors, the build errors in their order and the
// NaN answers of a converter that cannot place a point.
#include "en_coordconv_vaveru_fixture.h"

namespace tqccvtest {
namespace {

// args: Product_ID, Projection_Name, Projection_Id, grouping ("-" leaves the attribute out).
const char* const kLevel2D = R"PY(
if args[0] != '-': f.attrs['Product_ID'] = args[0]
f.attrs['Projection_Name'] = args[1]
f.attrs['Projection_Id'] = args[2]
f.attrs.create('Product_ULcorner_easting', np.float32(400000))
f.attrs.create('Product_ULcorner_northing', np.float32(4650000))
f.require_group('Geo').attrs.create('VNIR_HGRP', np.uint8(int(args[3])))
)PY";

// The geographic position of a zone-33 north point.
tqacc::CCoordConv::Point Geographic(double easting, double northing, double height = 0.0) {
  auto reverse = Op<tq_en_coordconv_default::SigUtmupsReverse>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE);
  double lat = 0, lon = 0;
  auto exp = reverse(33, true, easting, northing, lat, lon);
  EXPECT_FALSE(exp.isError());
  return Pt(lat, lon, height);
}

tqcore::CExpected<tqacc::CCoordConvRef> Make(const tqcore::CProperties& p) {
  return tqacc::CCoordConvRef::Create(tqacc::CCoordConv::kLatLonH2RowCol, p, "PRS");
}

TEST(CoordConvVaveruLatLon, RowsAndColumnsOfTheUtmGrid) {
  TQCCV_PRODUCT(g1, kLevel2D, {"PRS_L2D_HCO", "UTM", "33", "1"});
  TQCCV_PRODUCT(g2, kLevel2D, {"PRS_L2D_STD", "UTM", "33N", "2"});
  struct SCase {
    uint32_t product;
    float sx, sy;
    double easting, northing, height;
    double row, column;
  };
  const SCase cases[] = {
      {g1.ref.id(), 1, 1, 400010, 4649975, 0, 5, 2},     {g1.ref.id(), 1, 1, 400010, 4649975, 5000, 5, 2},
      {g2.ref.id(), 1, 1, 400010, 4649975, 0, 10, 4},    {g1.ref.id(), 2, 0.5, 400010, 4649975, 0, 10, 1},
      {g1.ref.id(), 1, 1, 399990, 4650010, 0, -2, -2},   {g1.ref.id(), 1, 1, 400000, 4650000, 0, 0, 0},
      {g1.ref.id(), 1, 1, 412345, 4641234, 0, 1753.2, 2469}};
  for (const SCase& k : cases) {
    tqcore::CProperties p = Props(k.product, "GEOLOC_VNIR");
    (void)tqcore::PSet<float>(p, "scale_factor_x", k.sx).isError();
    (void)tqcore::PSet<float>(p, "scale_factor_y", k.sy).isError();
    auto ref = Make(p);
    ASSERT_FALSE(ref.isError()) << ref.error().message();
    const auto out = ref.get().convert(Geographic(k.easting, k.northing, k.height));
    SCOPED_TRACE(testing::Message() << k.easting << " " << k.northing << " g" << k.product);
    EXPECT_NEAR(k.row, out.m_v[0], 1e-6);
    EXPECT_NEAR(k.column, out.m_v[1], 1e-6);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(0.0, out.m_v[i]) << i;
    ref.get().destroy();
  }
}

TEST(CoordConvVaveruLatLon, APointOfTheNeighbouringZoneIsProjectedIntoTheProductsZone) {
  TQCCV_PRODUCT(product, kLevel2D, {"PRS_L2D_HCO", "UTM", "33", "1"});
  auto forward = Op<tq_en_coordconv_default::SigUtmupsForwardEx>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX);
  int zone = 0;
  bool north = false;
  double e = 0, n = 0, gamma = 0, k = 0;
  ASSERT_FALSE(forward(41.9, 18.6, zone, north, e, n, gamma, k, 33, false).isError());
  auto ref = Make(Props(product.ref.id(), "GEOLOC_VNIR"));
  ASSERT_FALSE(ref.isError());
  const auto out = ref.get().convert(Pt(41.9, 18.6));
  EXPECT_NEAR((4650000.0 - n) / 5.0, out.m_v[0], 1e-6);
  EXPECT_NEAR((e - 400000.0) / 5.0, out.m_v[1], 1e-6);
  ref.get().destroy();
}

TEST(CoordConvVaveruLatLon, BuildErrorsInTheirOrder) {
  struct SCase {
    std::vector<std::string> args;
    const char* type;
    std::string message;
  };
  const SCase cases[] = {
      {{"PRS_L2D_HCO", "UTM", "33", "1"}, nullptr, "geolocation_type undefined"},
      {{"-", "UTM", "33", "1"}, "GEOLOC_VNIR", "No attribute [Product_ID]"},
      {{"PRS_L1_STD", "UTM", "33", "1"}, "GEOLOC_VNIR", "LatLonH2RowCol conversion implemented only for PRS_L2D_XXX"},
      {{"prs_l2d_hco", "UTM", "33", "1"}, "GEOLOC_VNIR", "LatLonH2RowCol conversion implemented only for PRS_L2D_XXX"},
      {{"PRS_L2D_HCO", "utm", "33", "1"}, "GEOLOC_VNIR", "Projection must be UTM"},
      {{"PRS_L2D_HCO", "UTM", "33", "0"}, "GEOLOC_VNIR", "Invalid grouping factor"},
      {{"PRS_L2D_HCO", "UTM", "33", "1"}, "GEOLOC_SWIR", "No attribute [GEOLOC_SWIR_HGRP]"}};
  for (const SCase& k : cases) {
    TQCCV_PRODUCT(product, kLevel2D, k.args);
    EXPECT_EQ(k.message, ErrorText(Make(Props(product.ref.id(), k.type)))) << k.args[0];
  }
  EXPECT_EQ("Invalid HD Loader", ErrorText(Make(Props(0, nullptr))));
  // A zone text that does not begin with a number is the parse's error.
  TQCCV_PRODUCT(letters, kLevel2D, {"PRS_L2D_HCO", "UTM", "N33", "1"});
  EXPECT_NE("", ErrorText(Make(Props(letters.ref.id(), "GEOLOC_VNIR"))));
}

TEST(CoordConvVaveruLatLon, PointsThatCannotBePlacedGiveNaN) {
  TQCCV_PRODUCT(product, kLevel2D, {"PRS_L2D_HCO", "UTM", "33", "1"});
  tqcore::CProperties unbuilt = Props(product.ref.id(), "GEOLOC_VNIR");
  (void)tqcore::PSet<bool>(unbuilt, "NotBuild", true).isError();
  auto refUnbuilt = Make(unbuilt);
  auto ref = Make(Props(product.ref.id(), "GEOLOC_VNIR"));
  ASSERT_FALSE(refUnbuilt.isError());
  ASSERT_FALSE(ref.isError());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<tqacc::CCoordConvRef*, tqacc::CCoordConv::Point> cases[] = {
      {&refUnbuilt.get(), Pt(41.9, 14.0)}, {&ref.get(), Pt(95.0, 14.0)}, {&ref.get(), Pt(nan, 14.0)},
      {&ref.get(), Pt(41.9, 200.0)}};
  for (const auto& k : cases) {
    const auto out = k.first->convert(k.second);
    EXPECT_TRUE(std::isnan(out.m_v[0])) << k.second.m_v[0];
    EXPECT_TRUE(std::isnan(out.m_v[1])) << k.second.m_v[0];
    for (int i = 2; i < 10; ++i) EXPECT_EQ(0.0, out.m_v[i]) << i;
  }
  refUnbuilt.get().destroy();
  ref.get().destroy();
}

}  // namespace
}  // namespace tqccvtest
