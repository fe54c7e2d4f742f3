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
  // The image-2D engine brings the circular shift that the zero padding calls by name.
  const std::string image2d = std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/tq_orvantis_en_image2d.so";
  ASSERT_TRUE(fs::exists(image2d)) << image2d;
  fs::copy_file(image2d, root + "/engines/tq_orvantis_en_image2d.so");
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
    if (enffttest::numpy::Available()) {
      // Zero padding end to end through both engines.
      using namespace enffttest;
      std::vector<tqacc::SPixelF32> px;
      std::vector<Cpx> values;
      for (int i = 0; i < 12; ++i) {
        px.push_back({float((i * 5) % 7) - 2.0f});
        values.emplace_back(px.back().f4Px, 0.0);
      }
      CImage2D in = Make<tqacc::SPixelF32>(4, 3, px);
      const tqmath::Vec<int64_t, 2> none{0, 0}, back{1, 1};
      tqcore::CProperties names;
      auto pad = fsr.__fastlet<tq_en_fft::FnFFTZeroPad>(tq_en_fft::TQ_FASTLET_FFT_FFTZEROPAD, ___ct);
      auto made = pad(in, true, tqtest::TempDir(), tqmath::Vec<unsigned int, 2>{2, 2}, none, back, names);
      ASSERT_FALSE(made.isError()) << made.error().messageOnly();
      std::vector<Cpx> got;
      for (const auto& p : Read<tqacc::SPixelF32>(made.get())) got.emplace_back(p.f4Px, 0.0);
      ExpectClose(numpy::Run(numpy::ZeroPadReference(none.m_v, back.m_v), 4, 3, values), got, 1e-5);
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
