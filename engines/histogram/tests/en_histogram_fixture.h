#pragma once
// The histogram engine in a test: the analyzer registered by the engine's own init (linked
// in), "STATS" and "STDDEV" loaded from their built plug-ins for the chain, and the histogram
// files written into the test's own folder (working_dir).
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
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
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "en_histogram.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace enhisttest {

namespace fs = std::filesystem;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Vec3f = tqmath::Vec<float, 3>;
using Counts = std::map<uint32_t, uint32_t>;  // counter index -> value, zero counters left out

inline tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
inline tqacc::CCSImage2DAnalyzerRegistry& Analyzers() { return Services().service<tqacc::CCSImage2DAnalyzerRegistry>(); }
inline tqcore::CCSGlobals& Globals() { return Services().service<tqcore::CCSGlobals>(); }
inline tqcore::CCSConfiguration& Configuration() { return Services().service<tqcore::CCSConfiguration>(); }

inline std::string EnginePath(const char* name) {
  return std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/" + name + ".so";
}

// An image of the type whose pixel bytes are the given ones, row after row.
inline CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const void* bytes) {
  CImage2D image = InRAM(w, h, type);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(ValueOf(writer.scanlineAt(0, y)), static_cast<const unsigned char*>(bytes) + y * rowBytes, rowBytes);
  return image;
}

template <typename T>
T Get(const tqcore::CProperties& p, const char* key) {
  return tqcore::PGet<T>(p, key, T());
}
template <typename T>
void Set(tqcore::CProperties& p, const char* key, const T& value) {
  ASSERT_FALSE(tqcore::PSet<T>(p, key, value).isError()) << key;
}

// The non-zero 32-bit counters of some bytes.
inline Counts CountsOf(const unsigned char* bytes, uint64_t size) {
  Counts counts;
  for (uint64_t i = 0; i + 4 <= size; i += 4) {
    uint32_t c = 0;
    std::memcpy(&c, bytes + i, 4);
    if (0 != c) counts[uint32_t(i / 4)] = c;
  }
  return counts;
}
inline Counts CountsOf(const std::string& bytes) {
  return CountsOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// What a histogram run delivered to its caller, copied while the completion ran.
struct SRun {
  int calls = 0;
  tqcore::CProperties result;
  std::string data;  // the merged counters of the buffer handed over
};

class CHistogramEngine : public ::testing::Test {
 protected:
  // Loads "STATS" and "STDDEV" as well (the chain); handler tests need neither.
  explicit CHistogramEngine(bool chain = true) : m_bChain(chain) {}

  void SetUp() override {
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    (void)tqmath::CInfo::GetInstance();
    if (m_bChain) {
      for (const char* engine : {"tq_orvantis_en_statistics", "tq_orvantis_en_standard_deviation"}) {
        ASSERT_TRUE(fs::exists(EnginePath(engine))) << EnginePath(engine);
        ASSERT_EQ("", ErrorOf(m_loader->isValidEngine(EnginePath(engine)))) << engine;
        ASSERT_EQ("", ErrorOf(m_loader->loadEngine(EnginePath(engine)))) << engine;
      }
    }
    tq_acc_plugin_init();
    ASSERT_NE(nullptr, Analyzers().itemByName("HISTOGRAM"));
    m_dir = tqtest::TempDir();
    m_previousWorkingDir = Globals().get<std::string>("working_dir", "");
    m_previousTmp = Configuration().get<std::string>("system.tmp", "");
    Globals().set<std::string>("working_dir", m_dir);
  }
  void TearDown() override {
    tq_acc_plugin_teardown();
    Globals().set<std::string>("working_dir", m_previousWorkingDir);
    Configuration().set<std::string>("system.tmp", m_previousTmp);
    if (m_loader) {
      EXPECT_EQ("", ErrorOf(m_loader->unloadAllEngines()));
      m_loader.reset();
    }
  }

  // A "HISTOGRAM" run over every tile of the image (tile side 0: the model's choice).
  static SRun Run(const CImage2D& image, const tqcore::CProperties& parameters, uint64_t bufferSize = 0,
                  uint64_t tile = 0) {
    tqacc::CImage2DModel model;
    tqacc::CI2DOperationManager manager("Default");
    EXPECT_EQ("", ErrorOf(model.setImage(image, tile, tile)));
    manager.setImageModel(&model);
    SRun run;
    tqcore::CExpected<uint64_t> started =
        manager.forAllTiles()
            .scheduleAnalyzer("HISTOGRAM", parameters, bufferSize)
            .onCompletion([&](const tqacc::CImage2DAsyncResult& r) {
              ++run.calls;
              if (r.propertiesCount() > 0) run.result = r.propertiesAt(0);
              if (r.bufferCount() > 0) {
                const tqcore::CBuffer& b = r.bufferAt(0);
                const unsigned char* p = tqcore::CUnsafeBufferReader(b).unsafeBytePtrAt(0);
                if (nullptr != p) run.data.assign(reinterpret_cast<const char*>(p), b.countInBytes());
              }
            })
            .run();
    if (started.isError()) {
      ADD_FAILURE() << started.error().messageOnly();
      return run;
    }
    while (0 == run.calls && model.analysisExecutorPending()) manager.monitor(20);
    // Further steps must not report the run again.
    for (int i = 0; i < 3; ++i) manager.monitor(0);
    EXPECT_EQ(1, run.calls);
    return run;
  }

  // The histogram files in the folder, by name.
  static std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (0 == e.path().filename().string().rfind("histogram-", 0))
        files[e.path().filename().string()] = tqtest::ReadFile(e.path().string());
    return files;
  }

  bool m_bChain;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
  std::string m_dir;
  std::string m_previousWorkingDir;
  std::string m_previousTmp;
};

// The handlers alone: no chain needed.
class CHistogramHandlers : public CHistogramEngine {
 protected:
  CHistogramHandlers() : CHistogramEngine(false) {}

  // The handler registered for the piece's type on one package with a zeroed buffer of the
  // given size (exactly: a write past it is a heap overflow); the counters come back.
  static tqcore::CExpected<bool> RunHandler(const CImage2D& piece, tqcore::CProperties& slot, uint64_t bytes,
                                            std::string* counters = nullptr) {
    tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(bytes, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CUnsafeBufferWriter writer(buffer);
    if (bytes > 0) writer.nopWrite(bytes).zeroize();
    if (nullptr != counters && counters->size() == bytes) std::memcpy(writer.unsafeBytePtrAt(0), counters->data(), bytes);
    tqacc::CImage2DAnalyzer::DataPackage package;
    package.imgInput = piece;
    package.properties = slot;
    package.buffer = buffer;
    auto handler = Analyzers().itemByName("HISTOGRAM")->handlerForImageType(piece.info().type);
    EXPECT_TRUE(static_cast<bool>(handler));
    tqcore::CExpected<bool> result = handler(package);
    slot = package.properties;
    if (nullptr != counters)
      counters->assign(reinterpret_cast<const char*>(tqcore::CUnsafeBufferReader(buffer).unsafeBytePtrAt(0)), bytes);
    return result;
  }
};

}  // namespace enhisttest
