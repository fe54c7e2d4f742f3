// RPC::WARP1 through the registry against a numpy evaluation of the same model (random
// coefficients over all twenty monomials), the height switch, the first-call reads and the
// values a copy keeps.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "acc_engine_environment.h"
#include "acc_service_registry_fastlet.h"
#include "blas_dynamic_matrix.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_rpc_fastlets.h"
#include "tq_test.h"

namespace {

using tq_en_rpc::SigWarp1;
using Coefficients = tqblas::CMatrix<float, tqacc::SPixelF64>;

[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new tqacctest::CEngineEnvironment({tqacctest::BuiltPlugin("engines", "tq_orvantis_en_rpc")}));

std::function<SigWarp1> Warp1() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<SigWarp1>>(
      TQ_FASTLET_RPC_WARP1, tqcore::CCoreTrace::Empty());
}

struct SModel {
  Coefficients c = Coefficients::Empty(80, 1, 0.0f);
  tqcore::CProperties ground, image;
  SModel(const std::vector<double>& coefficients, const std::vector<double>& norm) {
    for (size_t i = 0; i < coefficients.size(); ++i) c[i][0].f8Px = coefficients[i];
    const char* keys[10] = {"X_Off", "X_Sca", "Y_Off", "Y_Sca", "Z_Off", "Z_Sca", "c_Off", "c_Sca", "r_Off", "r_Sca"};
    for (int i = 0; i < 10; ++i) (void)tqcore::PSet<double>(i < 6 ? ground : image, keys[i], norm[i]).isError();
  }
};

const char* const kNumpyModel = R"PY(
import numpy as np
rng = np.random.default_rng(7)
c = rng.uniform(-1, 1, 80)
c[20] = c[60] = 4.0
norm = [12.5, 0.5, 41.8, 0.4, 120.0, float(__import__('sys').argv[1]), 600.0, 550.0, 500.0, 480.0]
print(" ".join("%.17g" % v for v in list(c) + norm))
for k in range(25):
    lat, lon, h = 41.8 + rng.uniform(-0.4, 0.4), 12.5 + rng.uniform(-0.5, 0.5), rng.uniform(0, 600)
    L = (lon - norm[0]) / norm[1]; P = (lat - norm[2]) / norm[3]
    H = 0.0 if abs(norm[5]) < 0.1 else (h - norm[4]) / norm[5]
    m = np.array([1, L, P, H, L*P, L*H, P*H, L*L, P*P, H*H, P*L*H, L**3, L*P*P, L*H*H, L*L*P, P**3, P*H*H, L*L*H, P*P*H, H**3])
    row = norm[8] + norm[9] * (c[0:20] @ m) / (c[20:40] @ m)
    col = norm[6] + norm[7] * (c[40:60] @ m) / (c[60:80] @ m)
    print("%.17g %.17g %.17g %.17g %.17g" % (lat, lon, h, row, col))
)PY";

TEST(RpcWarp1, EqualsANumpyEvaluationOfTheModel) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  // A height scale of 300 uses the height; 0.05 switches it off.
  for (const char* zScale : {"300", "0.05"}) {
    SCOPED_TRACE(zScale);
    const auto run = tqtest::RunProcess({"/usr/bin/python3", "-c", kNumpyModel, zScale});
    if (run.exitCode != 0) GTEST_SKIP() << "numpy missing: " << run.err;
    std::istringstream in(run.out);
    std::vector<double> c(80), norm(10);
    for (double& v : c) in >> v;
    for (double& v : norm) in >> v;
    SModel model(c, norm);
    auto warp = Warp1();
    int points = 0;
    double lat, lon, h, row, col;
    while (in >> lat >> lon >> h >> row >> col) {
      double r = 0, k = 0;
      auto exp = warp(lat, lon, h, model.c, model.ground, model.image, r, k);
      ASSERT_FALSE(exp.isError()) << exp.error().message();
      EXPECT_NEAR(row, r, 1e-9 * std::fabs(row) + 1e-9);
      EXPECT_NEAR(col, k, 1e-9 * std::fabs(col) + 1e-9);
      ++points;
    }
    EXPECT_EQ(25, points);
  }
}

TEST(RpcWarp1, ACopyKeepsWhatItsFirstCallRead) {
  std::vector<double> c(80, 0.0);
  c[0] = 1.0;   // line numerator 1
  c[20] = 1.0;  // line denominator 1
  c[41] = 1.0;  // sample numerator L
  c[60] = 1.0;  // sample denominator 1
  SModel first(c, {10, 2, 40, 4, 0, 1, 500, 100, 300, 200});
  SModel second(std::vector<double>(80, 0.0), {0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
  auto warp = Warp1();
  double r = 0, k = 0;
  ASSERT_FALSE(warp(41, 14, 0, first.c, first.ground, first.image, r, k).isError());
  EXPECT_DOUBLE_EQ(500.0, r);        // 300 + 200 * 1
  EXPECT_DOUBLE_EQ(700.0, k);        // 500 + 100 * (14 - 10) / 2
  // The same copy goes on with the first model whatever it is given now ...
  ASSERT_FALSE(warp(41, 16, 0, second.c, second.ground, second.image, r, k).isError());
  EXPECT_DOUBLE_EQ(800.0, k);
  // ... while a fresh copy reads the model it is given (a zero denominator: not finite).
  auto fresh = Warp1();
  ASSERT_FALSE(fresh(41, 16, 0, second.c, second.ground, second.image, r, k).isError());
  EXPECT_FALSE(std::isfinite(k));
}

TEST(RpcWarp1, MissingNormalisationAndCoefficientsAreErrors) {
  std::vector<double> c(80, 1.0);
  SModel model(c, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
  tqcore::CProperties partial;
  (void)tqcore::PSet<double>(partial, "X_Off", 1.0).isError();
  double r = 0, k = 0;
  auto exp = Warp1()(1, 1, 0, model.c, partial, model.image, r, k);
  ASSERT_TRUE(exp.isError());
  // One line per value that could not be read, in reading order.
  const std::string text = exp.error().messageOnly();
  EXPECT_NE(std::string::npos, text.find("X_Sca")) << text;
  EXPECT_NE(std::string::npos, text.find("Z_Sca")) << text;
  EXPECT_EQ(4, std::count(text.begin(), text.end(), '\n')) << text;
  Coefficients empty;
  auto expEmpty = Warp1()(1, 1, 0, empty, model.ground, model.image, r, k);
  ASSERT_TRUE(expEmpty.isError());
  EXPECT_STREQ("Null scanline", expEmpty.error().messageOnly());
}

}  // namespace
