#pragma once
// The statistics engine as the system meets it: the plug-in copied into a plug-in tree of the
// test's own, loaded by the engine loader, and reached only by name through the registries.
// Helpers run "STATS" on a model with chosen tiles and workers, and call the comparison.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace enstatstest {

namespace fs = std::filesystem;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Vec3f = tqmath::Vec<float, 3>;
using CompareFn = std::function<tqcore::CExpected<bool>(const tqacc::CImage2D&, const tqacc::CImage2D&,
                                                       const tqcore::CProperties&)>;

inline const std::string kPlugin = std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/tq_orvantis_en_statistics.so";
inline const char* const kCompare = "STATISTICS::IMG2DCOMPARE";

inline tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
inline tqacc::CCSImage2DAnalyzerRegistry& Analyzers() { return Services().service<tqacc::CCSImage2DAnalyzerRegistry>(); }
inline tqacc::CCSFastletRegistry& Fastlets() { return Services().service<tqacc::CCSFastletRegistry>(); }

// An image of the type whose pixel bytes are the given ones, row after row.
inline tqacc::CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const void* bytes) {
  tqacc::CImage2D image = InRAM(w, h, type);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* row = ValueOf(writer.scanlineAt(0, y));
    std::memcpy(row, static_cast<const unsigned char*>(bytes) + y * rowBytes, rowBytes);
  }
  return image;
}
template <typename P>
tqacc::CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const std::vector<P>& pixels) {
  return ImageOf(w, h, type, static_cast<const void*>(pixels.data()));
}

// The plug-in tree with the statistics engine, loaded for the test's duration.
class CStatisticsEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kPlugin)) << kPlugin;
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/engines");
    fs::copy_file(kPlugin, m_root + "/engines/tq_orvantis_en_statistics.so");
    auto& configuration = Services().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", m_root);
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    m_loader->scanSystemDefaultPaths({}, {});
    ASSERT_NE(nullptr, Analyzers().itemByName("STATS"));
  }
  void TearDown() override {
    if (m_loader) {
      EXPECT_EQ("", ErrorOf(m_loader->unloadAllEngines()));
      m_loader.reset();
    }
    Services().service<tqcore::CCSConfiguration>().set<std::string>("system.plugins", m_previousRoot);
  }
  std::string enginePath() const { return m_root + "/engines/tq_orvantis_en_statistics.so"; }

  // The one result set of a "STATS" run over every tile of the image.
  static tqcore::CProperties Stats(const tqacc::CImage2D& image, const tqcore::CProperties& parameters = {},
                                   uint64_t tileW = 0, uint64_t tileH = 0, uint64_t workers = 0) {
    tqacc::CImage2DModel model;
    tqacc::CI2DOperationManager manager("Default");
    EXPECT_EQ("", ErrorOf(model.setImage(image, tileW, tileH)));
    if (0 != workers) model.setMaxThreads(workers);
    manager.setImageModel(&model);
    std::vector<tqcore::CProperties> results;
    int calls = 0;
    tqcore::CExpected<uint64_t> run = manager.forAllTiles()
                                          .scheduleAnalyzer("STATS", parameters, 0)
                                          .onCompletion([&](const tqacc::CImage2DAsyncResult& r) {
                                            ++calls;
                                            for (uint64_t i = 0; i < r.propertiesCount(); ++i)
                                              results.push_back(r.propertiesAt(i));
                                          })
                                          .run();
    if (run.isError()) {
      ADD_FAILURE() << run.error().messageOnly();
      return {};
    }
    while (0 == calls && model.analysisExecutorPending()) manager.monitor(20);
    // Further steps must not report the run again.
    for (int i = 0; i < 3; ++i) manager.monitor(0);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(1u, results.size());
    return results.empty() ? tqcore::CProperties() : results.front();
  }

  // The handler that "STATS" registered for a pixel type, called on one package.
  static tqcore::CExpected<bool> RunHandler(tqacc::PixelType type, const tqacc::CImage2D& tile,
                                            tqcore::CProperties& slot) {
    tqacc::CImage2DAnalyzer::DataPackage package;
    package.imgInput = tile;
    package.properties = slot;
    tqacc::CImage2DAnalyzer::Handler handler = Analyzers().itemByName("STATS")->handlerForImageType(type);
    EXPECT_TRUE(static_cast<bool>(handler));
    tqcore::CExpected<bool> result = handler(package);
    slot = package.properties;
    return result;
  }

  static CompareFn Compare() {
    TQ_TRACE_MODULE("en_statistics_tests");
    TQ_TRACE_SCOPE("enstatstest::Compare");
    return Fastlets().__fastlet<CompareFn>(kCompare, ___ct);
  }

  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
  std::string m_root;
  std::string m_previousRoot;
};

// A fresh slot result set: only the three run parameters, so the start values apply.
inline tqcore::CProperties Slot(uint8_t hasNilPixel, double nullVal, uint8_t satMode) {
  tqcore::CProperties p;
  (void)tqcore::PSet<uint8_t>(p, "hasNilPixel", hasNilPixel).isError();
  (void)tqcore::PSet<double>(p, "NullVal", nullVal).isError();
  (void)tqcore::PSet<uint8_t>(p, "SatMode", satMode).isError();
  return p;
}

template <typename T>
T Get(const tqcore::CProperties& p, const char* key) {
  return tqcore::PGet<T>(p, key, T());
}

}  // namespace enstatstest
