// The built plug-in as the engine loader finds it: loaded from an engines folder of the test's
// plug-in tree, its operations reachable by name, and gone again once it is unloaded.
#include <filesystem>
#include <string>

#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "blas_test_matrix.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "en_blas.h"
#include "tq_test.h"

namespace {

namespace fs = std::filesystem;
TQ_TRACE_MODULE("en_blas_plugin_test");

TEST(EnBlasPlugin, LoadsFromTheEnginesFolderAndUnloads) {
  const std::string built = std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/tq_orvantis_en_blas.so";
  ASSERT_TRUE(fs::exists(built)) << built;
  const std::string root = tqtest::TempDir() + "/plugins";
  fs::create_directories(root + "/engines");
  fs::copy_file(built, root + "/engines/tq_orvantis_en_blas.so");
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const std::string previous = configuration.get<std::string>("system.plugins", ".");
  configuration.set<std::string>("system.plugins", root);
  {
    TQ_TRACE_SCOPE("EnBlasPlugin.LoadsFromTheEnginesFolderAndUnloads");
    tqacc::CCSEngineLoader loader;
    loader.scanSystemDefaultPaths({}, {});
    auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    ASSERT_TRUE(fsr.contains(tq_en_blas::TQ_FASTLET_BLAS_LU));
    EXPECT_EQ("en_blas", fsr.moduleForFastlet(tq_en_blas::TQ_FASTLET_BLAS_INTERP_1D));
    {
      using M64 = tqblas::CMatrix<double, tqacc::SPixelF64>;
      M64 a = Make<M64>({{4, 7}, {2, 6}}), y = M64::Empty(2, 2, 0.0);
      auto inverse = fsr.__fastlet<tq_en_blas::FnInv>(tq_en_blas::TQ_FASTLET_BLAS_INV, ___ct);
      auto exp = inverse("f64", a, y);
      ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
      const auto inv = Read(y);
      EXPECT_NEAR(0.6, inv[0][0], 1e-15);
      EXPECT_NEAR(-0.7, inv[0][1], 1e-15);
      EXPECT_NEAR(-0.2, inv[1][0], 1e-15);
      EXPECT_NEAR(0.4, inv[1][1], 1e-15);
    }
    auto unloaded = loader.unloadEngine(root + "/engines/tq_orvantis_en_blas.so");
    ASSERT_FALSE(unloaded.isError()) << unloaded.error().messageOnly();
    EXPECT_FALSE(fsr.contains(tq_en_blas::TQ_FASTLET_BLAS_LU));
    EXPECT_FALSE(fsr.contains(tq_en_blas::TQ_FASTLET_BLAS_TRANSPOSE));
  }
  configuration.set<std::string>("system.plugins", previous);
}

}  // namespace
