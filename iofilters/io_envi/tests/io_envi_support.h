#pragma once
// Shared parts of the ENVI plug-in tests: a plug-in tree holding only this plug-in, loaded by
// the engine loader; fixtures written by hand or with python3 (numpy); gdal as the oracle;
// the shared sample files.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_envi_common.h"
#include "tq_test.h"

namespace tqioenvitest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_ENVI_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_ENVI_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class EnviPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_envi.so", fs::copy_options::overwrite_existing);
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", m_root);
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    m_loader->scanSystemDefaultPaths({}, {});
  }
  void TearDown() override {
    if (m_loader) (void)ErrorOf(m_loader->unloadAllEngines());
    m_loader.reset();
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>(
        "system.plugins", m_previousRoot);
  }
  std::string Path(const std::string& name) const { return tqtest::TempDir() + "/" + name; }

  std::string m_root;
  std::string m_previousRoot;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
};

// Deterministic bytes.
inline std::string Pattern(uint64_t bytes, uint32_t seed = 1) {
  std::string out(bytes, '\0');
  uint32_t v = seed * 2654435761u;
  for (uint64_t i = 0; i < bytes; ++i) {
    v = v * 1103515245u + 12345u;
    out[i] = char(v >> 16);
  }
  return out;
}

// An in-memory image of the type (layered types: `layers` samples of `sampleBytes` per pixel)
// whose pixel bytes are `bytes` (rows back to back).
inline tqacc::CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const std::string& bytes,
                               uint16_t layers = 1, uint16_t sampleBytes = 0) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = w;
  info.szHeightInPixel = h;
  info.type = type;
  if (0 != sampleBytes) {
    info.uDepthInBytes = uint16_t(layers * sampleBytes);
    info.uDepthInBits = uint16_t(8 * info.uDepthInBytes);
    info.uSampleSizeInBits = uint16_t(8 * sampleBytes);
  }
  tqacc::CImage2D image = ValueOf(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__));
  if (image.isNIL()) return image;
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  for (uint32_t y = 0; y < h && (y + 1) * rowBytes <= bytes.size(); ++y)
    std::memcpy(writer.unsafeScanlineAt(0, y), bytes.data() + y * rowBytes, rowBytes);
  return image;
}

// The pixel bytes of an image, rows back to back.
inline std::string Bytes(const tqacc::CImage2D& image) {
  if (image.isNIL()) return std::string();
  tqacc::CImage2DReader reader(image);
  const uint64_t rowBytes = uint64_t(image.widthInPixel()) * image.info().uDepthInBytes;
  std::string out;
  out.reserve(rowBytes * image.heightInPixel());
  for (uint32_t y = 0; y < image.heightInPixel(); ++y)
    out.append(reinterpret_cast<const char*>(reader.unsafeScanlineAt(0, y)), rowBytes);
  return out;
}

inline bool HaveTool(const std::string& tool) { return fs::exists("/usr/bin/" + tool); }

#define TQIOENVI_NEED(tool) \
  if (!::tqioenvitest::HaveTool(tool)) GTEST_SKIP() << tool << " missing"

inline bool HavePython(const std::string& modules) {
  if (!fs::exists("/usr/bin/python3")) return false;
  return 0 == tqtest::RunProcess({"/usr/bin/python3", "-c", "import " + modules}).exitCode;
}

#define TQIOENVI_NEED_NUMPY() \
  if (!::tqioenvitest::HavePython("numpy")) GTEST_SKIP() << "python3 with numpy missing"

// gdal's pixels of a file in the given interleave ("BSQ", "BIL", "BIP"), machine byte order.
inline std::string GdalPixels(const std::string& path, const std::string& interleave = "BIP") {
  const std::string out = path + ".gdal." + interleave + ".raw";
  const auto r = tqtest::RunProcess(
      {"/usr/bin/gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=" + interleave, path, out});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return 0 == r.exitCode ? tqtest::ReadFile(out) : std::string();
}

inline std::string ToolOut(const std::vector<std::string>& argv) {
  const auto r = tqtest::RunProcess(argv);
  EXPECT_EQ(0, r.exitCode) << argv[0] << ": " << r.err;
  return r.out + r.err;
}

inline tqcore::CExpected<tqacc::CImage2D> LoadImage(const std::string& path) {
  return tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
}

inline std::string SharedData(const std::string& relative) {
  const char* env = std::getenv("TQ_SHARED_DATA");
  const std::string base = nullptr != env ? std::string(env) : std::string(TQ_SHARED_DATA_DIR);
  return base + "/" + relative;
}
#define TQIOENVI_SHARED(path, relative)                          \
  const std::string path = ::tqioenvitest::SharedData(relative); \
  if (!fs::exists(path)) GTEST_SKIP() << "shared sample missing: " << path

template <typename T>
T Prop(const tqcore::CProperties& pro, const std::string& key, const T& fallback = T{}) {
  return tqcore::PGet<T>(pro, key, fallback);
}

// The `ENVI` set of a loaded image.
inline tqcore::CProperties EnviSet(const tqacc::CImage2D& image) {
  return tqcore::PGet<tqcore::CProperties>(image.properties(), "ENVI", tqcore::CProperties());
}

// Files of a folder (names only), sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tqioenvitest
