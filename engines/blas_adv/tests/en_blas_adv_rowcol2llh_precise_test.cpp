// BLAS::ROWCOL2LLH_PRECISE_BROYDEN on synthetic zero-Doppler scenes built by a numpy script:
// flat and tilted DEMs (geodetic and UTM sampling), a guess on the solution, a DEM that no
// trial point reaches, an unreachable range, and the registration frame.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "acc_geographic_image2d.h"
#include "acc_hd_fixture.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"
#include "en_blas_adv_fastlets.h"
#include "en_coordconv_default_fastlets.h"
#include "tq_test.h"

namespace {

using tqmath::Vec3d;
using namespace tq_en_blas_adv;

std::string Engine(const char* name) { return std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/" + name + ".so"; }

tqacc::CCSFastletRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// The services, the three engines and a product whose ellipsoid is WGS84 (for "CSG").
class CSceneEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_pLoader = new tqacc::CCSEngineLoader();
    for (const char* name : {"tq_orvantis_en_coordconv_default", "tq_orvantis_en_coordconv_cosmo",
                             "tq_orvantis_en_blas_adv"}) {
      auto valid = m_pLoader->isValidEngine(Engine(name));
      ASSERT_FALSE(valid.isError()) << valid.error().message();
      auto loaded = m_pLoader->loadEngine(Engine(name));
      ASSERT_FALSE(loaded.isError()) << loaded.error().message();
    }
    auto& inspectors =
        tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSHDInspectorFactoryRegistry>();
    m_inspector.walk = {tqtest_hd::Group("."),
                        tqtest_hd::Attribute("ellipsoidSemimajorAxis", "FLOAT64", true, {},
                                             tqtest_hd::Bytes<double>({6378137.0})),
                        tqtest_hd::Attribute("ellipsoidSemiminorAxis", "FLOAT64", true, {},
                                             tqtest_hd::Bytes<double>({6356752.314245}))};
    ASSERT_FALSE(inspectors.itemAdd(m_inspector).isError());
    auto product = tqacc::CHDLoaderRef::Load("/csg-scene-product.fake", tqacc::CHDLoader::kDEFERRED, nullptr);
    ASSERT_FALSE(product.isError()) << product.error().message();
    gProductId = product.get().id();
  }
  void TearDown() override {
    delete m_pLoader;
    m_pLoader = nullptr;
  }
  static inline uint32_t gProductId = 0;

 private:
  tqacc::CCSEngineLoader* m_pLoader = nullptr;
  tqtest_hd::CFakeInspectorFactory m_inspector;
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new CSceneEnvironment);

// S, V and R of a satellite 700 km up and 350 km east of the ground point (lat, lon, h) on WGS84,
// V along north made perpendicular to the line of sight; R = |P - S| (arguments lat lon h).
const char* const kNumpyScene = R"PY(
import sys
import numpy as np
lat, lon, h = (float(v) for v in sys.argv[1:4])
a = 6378137.0; b = 6356752.314245; e2 = 1 - b*b/(a*a)
p, l = np.radians(lat), np.radians(lon)
n = a / np.sqrt(1 - e2*np.sin(p)**2)
P = np.array([(n+h)*np.cos(p)*np.cos(l), (n+h)*np.cos(p)*np.sin(l), (n*(1-e2)+h)*np.sin(p)])
up = np.array([np.cos(p)*np.cos(l), np.cos(p)*np.sin(l), np.sin(p)])
east = np.array([-np.sin(l), np.cos(l), 0.0])
north = np.cross(up, east)
S = P + 700e3*up + 350e3*east
los = P - S
V = north - np.dot(north, los)/np.dot(los, los)*los
V = 7500.0*V/np.linalg.norm(V)
R = np.linalg.norm(P - S)
print(" ".join("%.17g" % v for v in list(S) + list(V) + [R]))
)PY";

struct SScene {
  Vec3d s, v;
  double r = 0;
};

bool MakeScene(double lat, double lon, double h, SScene& scene) {
  auto fmt = [](double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return std::string(t);
  };
  const auto run = tqtest::RunProcess({"/usr/bin/python3", "-c", kNumpyScene, fmt(lat), fmt(lon), fmt(h)});
  if (run.exitCode != 0) return false;
  std::istringstream in(run.out);
  return static_cast<bool>(in >> scene.s.m_v[0] >> scene.s.m_v[1] >> scene.s.m_v[2] >> scene.v.m_v[0] >>
                           scene.v.m_v[1] >> scene.v.m_v[2] >> scene.r);
}

#define TQ_SCENE(scene, lat, lon, h)                                                            \
  SScene scene;                                                                                 \
  do {                                                                                          \
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";           \
    if (tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy"}).exitCode != 0)           \
      GTEST_SKIP() << "numpy missing";                                                          \
    ASSERT_TRUE(MakeScene(lat, lon, h, scene));                                                 \
  } while (0)

// A REAL32 DEM of w x h pixels, value f(column, row), placed at (x0, y0) with pixel size d.
tqacc::CGeographicImage2D Dem(uint32_t w, uint32_t h, double x0, double y0, double d,
                              const std::function<float(uint64_t, uint64_t)>& f, const char* projection) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = w;
  info.szHeightInPixel = h;
  info.type = tqacc::REAL32;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().message();
    return tqacc::CGeographicImage2D();
  }
  tqacc::CImage2D image = exp.get();
  tqacc::CImage2DWriter writer(image);
  std::vector<float> row(w);
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w; ++x) row[x] = f(x, y);
    std::memcpy(writer.unsafeScanlineAt(0, y), row.data(), row.size() * sizeof(float));
  }
  tqacc::CGeographicImage2D dem(image, x0, y0, d, d);
  if (projection != nullptr) {
    auto set = tqcore::PSet<std::string>(dem.properties(), "projectionId", projection);
    if (set.isError()) (void)set.error();
  }
  return dem;
}

tqcore::CProperties CsgProperties() {
  tqcore::CProperties p;
  auto set = tqcore::PSet<unsigned int>(p, "hd_loader_id", CSceneEnvironment::gProductId);
  if (set.isError()) ADD_FAILURE() << set.error().message();
  return p;
}

std::function<SigRowCol2LlhPreciseBroyden> Operation() {
  return Registry().__fastlet<std::function<SigRowCol2LlhPreciseBroyden>>(
      TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN, tqcore::CCoreTrace::Empty());
}

std::string ErrorText(tqcore::CExpected<bool, tqcore::CError>& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

constexpr double kLAT = 41.9, kLON = 12.5;

TEST(RowCol2LlhPrecise, FlatDemSampledInDegrees) {
  TQ_SCENE(scene, kLAT, kLON, 100.0);
  const auto dem = Dem(200, 200, kLON - 1.0, kLAT + 1.0, 0.01, [](uint64_t, uint64_t) { return 100.0f; }, nullptr);
  Vec3d result{{-1, -1, -1}};
  auto exp = Operation()(scene.s, scene.v, scene.r, dem, CsgProperties(), Vec3d{{kLAT + 0.05, kLON - 0.05, 0}}, result);
  ASSERT_EQ("", ErrorText(exp));
  EXPECT_NEAR(kLAT, result.m_v[0], 1e-7);
  EXPECT_NEAR(kLON, result.m_v[1], 1e-7);
  EXPECT_NEAR(100.0, result.m_v[2], 0.01);
}

TEST(RowCol2LlhPrecise, TiltedDemSampledAtEastingAndNorthing) {
  auto forward = Registry().__fastlet<std::function<tq_en_coordconv_default::SigUtmupsForward>>(
      TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD, tqcore::CCoreTrace::Empty());
  int zone = 0;
  bool northp = false;
  double e0 = 0, n0 = 0;
  ASSERT_FALSE(forward(kLAT, kLON, zone, northp, e0, n0).isError());
  // 100 m pixels, the ground point at the centre of pixel (100, 100): height 100 + 50 - 30.
  auto tilt = [](uint64_t c, uint64_t r) { return static_cast<float>(100.0 + 0.5 * c - 0.3 * r); };
  const auto dem = Dem(200, 200, e0 - 10000.0, n0 + 10000.0, 100.0, tilt, "UTM");
  TQ_SCENE(scene, kLAT, kLON, 120.0);
  Vec3d result{};
  auto exp = Operation()(scene.s, scene.v, scene.r, dem, CsgProperties(), Vec3d{{kLAT - 0.05, kLON + 0.05, 0}}, result);
  ASSERT_EQ("", ErrorText(exp));
  EXPECT_NEAR(kLAT, result.m_v[0], 1e-7);
  EXPECT_NEAR(kLON, result.m_v[1], 1e-7);
  EXPECT_NEAR(120.0, result.m_v[2], 0.01);
}

TEST(RowCol2LlhPrecise, AGuessOnTheSolutionIsReturnedWithTheDemHeight) {
  TQ_SCENE(scene, kLAT, kLON, 100.0);
  const auto dem = Dem(200, 200, kLON - 1.0, kLAT + 1.0, 0.01, [](uint64_t, uint64_t) { return 100.0f; }, "utm");
  Vec3d result{};
  auto exp = Operation()(scene.s, scene.v, scene.r, dem, CsgProperties(), Vec3d{{kLAT, kLON, 5555.0}}, result);
  ASSERT_EQ("", ErrorText(exp));
  EXPECT_NEAR(kLAT, result.m_v[0], 1e-11);
  EXPECT_NEAR(kLON, result.m_v[1], 1e-11);
  EXPECT_EQ(100.0, result.m_v[2]);
}

TEST(RowCol2LlhPrecise, OutsideTheDemTheEllipsoidSolutionWithHeightZero) {
  TQ_SCENE(scene, kLAT, kLON, 0.0);
  const auto far = Dem(10, 10, -100.0, -50.0, 0.01, [](uint64_t, uint64_t) { return 900.0f; }, nullptr);
  Vec3d result{};
  auto exp = Operation()(scene.s, scene.v, scene.r, far, CsgProperties(), Vec3d{{kLAT + 0.05, kLON + 0.05, 0}}, result);
  ASSERT_EQ("", ErrorText(exp));
  EXPECT_NEAR(kLAT, result.m_v[0], 1e-7);
  EXPECT_NEAR(kLON, result.m_v[1], 1e-7);
  EXPECT_EQ(0.0, result.m_v[2]);
}

TEST(RowCol2LlhPrecise, AnUnreachableRangeIsAnErrorWithTheLastIterate) {
  TQ_SCENE(scene, kLAT, kLON, 100.0);
  const auto dem = Dem(200, 200, kLON - 1.0, kLAT + 1.0, 0.01, [](uint64_t, uint64_t) { return 100.0f; }, nullptr);
  Vec3d result{{-1, -1, -1}};
  auto exp = Operation()(scene.s, scene.v, 100000.0, dem, CsgProperties(), Vec3d{{kLAT, kLON, 0}}, result);
  EXPECT_TRUE(exp.isError());
  const std::string text = ErrorText(exp);
  EXPECT_TRUE(text == "MAXITS exceeded in broydn" || text == "singular update in broydn" ||
              text == "Roundoff problem in lnsrch." || text == "The converter refused the trial point")
      << text;
  EXPECT_NE(-1.0, result.m_v[0]);  // the last iterate is written
}

TEST(RowCol2LlhPrecise, ConverterThatCannotBeMadeEndsTheSolve) {
  TQ_SCENE(scene, kLAT, kLON, 100.0);
  const auto dem = Dem(20, 20, kLON - 0.1, kLAT + 0.1, 0.01, [](uint64_t, uint64_t) { return 100.0f; }, nullptr);
  Vec3d result{{-1, -1, -1}};
  auto exp = Operation()(scene.s, scene.v, scene.r, dem, tqcore::CProperties(), Vec3d{{kLAT, kLON, 0}}, result);
  EXPECT_EQ("NIL loader", ErrorText(exp));
  EXPECT_EQ(kLAT, result.m_v[0]);  // the guess was the last point
  EXPECT_EQ(100.0, result.m_v[2]);
}

TEST(RowCol2LlhPrecise, RegistrationOnceAndTeardown) {
  EXPECT_EQ("en_blas_adv", Registry().moduleForFastlet(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN));
  void* handle = ::dlopen(Engine("tq_orvantis_en_blas_adv").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(nullptr, handle);
  auto* init = reinterpret_cast<void (*)()>(::dlsym(handle, "tq_acc_plugin_init"));
  auto* teardown = reinterpret_cast<void (*)()>(::dlsym(handle, "tq_acc_plugin_teardown"));
  ASSERT_TRUE(init && teardown);
  const uint64_t count = Registry().count();
  init();
  EXPECT_EQ(count, Registry().count());
  teardown();
  EXPECT_FALSE(Registry().contains(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN));
  EXPECT_EQ(count - 1, Registry().count());
  teardown();
  init();
  EXPECT_TRUE(Registry().contains(TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN));
  ::dlclose(handle);
}

}  // namespace
