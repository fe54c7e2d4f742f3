// The built plug-in as the engine loader finds it: loaded from an engines folder of the test's
// plug-in tree, its operations reachable by name, and gone again once it is unloaded.
#include <filesystem>
#include <string>

#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_scripting_engine.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "en_fft.h"
#include "en_fft_test.h"

namespace {

namespace fs = std::filesystem;
TQ_TRACE_MODULE("en_fft_plugin_test");

TEST(EnFftPlugin, LoadsFromTheEnginesFolderAndUnloads) {
  const std::string built = std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/tq_orvantis_en_fft.so";
  ASSERT_TRUE(fs::exists(built)) << built;
  const std::string root = tqtest::TempDir() + "/plugins";
  fs::create_directories(root + "/engines");
  fs::copy_file(built, root + "/engines/tq_orvantis_en_fft.so");
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const std::string previous = configuration.get<std::string>("system.plugins", ".");
  configuration.set<std::string>("system.plugins", root);
  {
    TQ_TRACE_SCOPE("EnFftPlugin.LoadsFromTheEnginesFolderAndUnloads");
    tqacc::CCSEngineLoader loader;
    loader.scanSystemDefaultPaths({}, {});
    auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    ASSERT_TRUE(fsr.contains(tq_en_fft::TQ_FASTLET_FFT_FFT));
    EXPECT_EQ("en_fft", fsr.moduleForFastlet(tq_en_fft::TQ_FASTLET_FFT_FFTZEROPAD));
    {
      using namespace enffttest;
      CImage2D in = Make<tqacc::SPixelComplexF64>(2, 1, {C64(1, 0), C64(3, 0)});
      CImage2D out = tqacctest::InRAM(2, 1, tqacc::CPXF64);
      uint64_t height = 0;
      auto fft = fsr.__fastlet<tq_en_fft::FnFFT>(tq_en_fft::TQ_FASTLET_FFT_FFT, ___ct);
      ASSERT_EQ("", ErrorOf(fft(in, "DIRECT", tqtest::TempDir().c_str(), out, height)));
      EXPECT_EQ((std::vector<Cpx>{{4, 0}, {-2, 0}}), ReadComplex<tqacc::SPixelComplexF64>(out));
      EXPECT_EQ(1u, height);
    }
    auto unloaded = loader.unloadEngine(root + "/engines/tq_orvantis_en_fft.so");
    ASSERT_FALSE(unloaded.isError()) << unloaded.error().messageOnly();
    for (const char* name : {tq_en_fft::TQ_FASTLET_FFT_FFT, tq_en_fft::TQ_FASTLET_FFT_FFT1D,
                             tq_en_fft::TQ_FASTLET_FFT_FFTSHIFTF64, tq_en_fft::TQ_FASTLET_FFT_FFTSHIFTF32,
                             tq_en_fft::TQ_FASTLET_FFT_FFTSHIFTCPXF64, tq_en_fft::TQ_FASTLET_FFT_FFTZEROPAD})
      EXPECT_FALSE(fsr.contains(name)) << name;
  }
  configuration.set<std::string>("system.plugins", previous);
}

}  // namespace
