#pragma once
// Test support shared by the raster plug-in tests: a plug-in tree holding only the plug-in
// under test, loaded by the engine loader for each test; the pixel bytes of images; images
// filled by a function; the plug-in's exported symbols; python3 with PIL as an oracle.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqiotest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

// The plug-in file: the environment variable when set, else the built one.
inline std::string PluginFile(const char* envName, const char* builtFile) {
  const char* env = std::getenv(envName);
  return nullptr != env ? std::string(env) : std::string(builtFile);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class CPluginTree : public ::testing::Test {
 protected:
  CPluginTree(std::string pluginFile, std::string installedName)
      : m_pluginFile(std::move(pluginFile)), m_installedName(std::move(installedName)) {}
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(m_pluginFile, m_root + "/iofilters/" + m_installedName);
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", m_root);
    LoadPlugin();
  }
  void TearDown() override {
    UnloadPlugin();
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>(
        "system.plugins", m_previousRoot);
  }
  void LoadPlugin() {
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    m_loader->scanSystemDefaultPaths({}, {});
  }
  void UnloadPlugin() {
    if (m_loader) (void)ErrorOf(m_loader->unloadAllEngines());
    m_loader.reset();
  }
  std::string Path(const std::string& name) const { return tqtest::TempDir() + "/" + name; }

  // Without the inspector-factory registry the plug-in still registers its operations (the
  // names given) but no hierarchical-data factory, and its teardown goes through; with the
  // registry back, a new load adds its node-converter factory again.
  void ExpectOperationsOnlyWithoutHDRegistries(const std::vector<std::string>& operationNames) {
    UnloadPlugin();
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();  // registers the services, loads nothing
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto& inspectors = manager.service<tqacc::CCSHDInspectorFactoryRegistry>();
    auto& converters = manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>();
    auto& operations = manager.service<tqacc::CCSFastletRegistry>();
    const uint64_t before = converters.count();
    // The registry goes back (for the loader to remove it) whatever happens below.
    struct SRestore {
      tqacc::CCSHDInspectorFactoryRegistry* pPending;
      ~SRestore() {
        if (nullptr == pPending) return;
        auto& m = tqcore::CCoreServiceManager::GetInstance();
        if (!m.exists(tqacc::CCSHDInspectorFactoryRegistry::Type())) (void)ErrorOf(m.registerService(*pPending));
      }
    } restore{&inspectors};
    ASSERT_EQ("", ErrorOf(manager.unregisterService(tqacc::CCSHDInspectorFactoryRegistry::Type())));
    m_loader->scanSystemDefaultPaths({}, {});
    for (const std::string& name : operationNames) EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ(before, converters.count());
    (void)ErrorOf(m_loader->unloadAllEngines());
    for (const std::string& name : operationNames) EXPECT_FALSE(operations.contains(name)) << name;
    EXPECT_EQ("", ErrorOf(manager.registerService(inspectors)));
    restore.pPending = nullptr;  // the loader's own again, freed with it
    m_loader.reset();
    LoadPlugin();
    EXPECT_EQ(1u, manager.service<tqacc::CCSHDNodeConverterFactoryRegistry>().count());
    EXPECT_EQ(1u, manager.service<tqacc::CCSHDInspectorFactoryRegistry>().count());
  }

  std::string m_pluginFile;
  std::string m_installedName;
  std::string m_root;
  std::string m_previousRoot;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
};

inline tqacc::CCSFastletRegistry& Operations() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// The file types the image loader knows.
inline std::vector<std::string> LoaderFormats() {
  tqcore::CArray<tqcore::CConstText, 256> out;
  const uint64_t n = tqacc::CImage2DLoader::SupportedFormats(out);
  std::vector<std::string> words;
  for (uint64_t i = 0; i < n; ++i) words.emplace_back(out.at(i).cstring());
  return words;
}

inline bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The plug-in exports its two entry points and no other function.
inline void ExpectOnlyEntryPointsExported(const std::string& pluginFile) {
  void* handle = dlopen(pluginFile.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  EXPECT_NE(nullptr, dlsym(handle, "tq_acc_plugin_init"));
  EXPECT_NE(nullptr, dlsym(handle, "tq_acc_plugin_teardown"));
  const auto r = tqtest::RunProcess({"/usr/bin/nm", "-D", "--defined-only", pluginFile});
  if (0 == r.exitCode) {
    for (const std::string& line : tqtest::RegexSplit(r.out, "\n")) {
      std::vector<std::string> g;
      if (!tqtest::RegexMatch(line, R"([0-9a-f]+ ([TtWwDdBbRrVvUuiI]) (\S+))", &g)) continue;
      if (g[1] != "T") continue;
      EXPECT_TRUE(g[2] == "tq_acc_plugin_init" || g[2] == "tq_acc_plugin_teardown" || g[2] == "_init" || g[2] == "_fini")
          << g[2];
    }
  }
  dlclose(handle);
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

// A RAM image whose samples come from fn(x, y, byte index within the pixel).
template <typename Fn>
tqacc::CImage2D MakeImage(uint32_t w, uint32_t h, tqacc::PixelType type, Fn fn) {
  tqacc::CImage2D image = tqacctest::InRAM(w, h, type);
  if (image.isNIL()) return image;
  tqacc::CImage2DWriter writer(image);
  const uint32_t depth = image.info().uDepthInBytes;
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* row = writer.unsafeScanlineAt(0, y);
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t s = 0; s < depth; ++s) row[uint64_t(x) * depth + s] = fn(x, y, s);
  }
  return image;
}

// Names of the entries of a folder, sorted (a save leaves no temporary file behind).
inline std::vector<std::string> FolderList(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool HavePil() {
  return fs::exists("/usr/bin/python3") &&
         0 == tqtest::RunProcess({"/usr/bin/python3", "-c", "import PIL.Image"}).exitCode;
}
#define TQIOTEST_NEED_PIL() \
  if (!::tqiotest::HavePil()) GTEST_SKIP() << "python3 with PIL missing"

// Runs a python3 program with PIL's Image imported; its standard output.
inline std::string Python(const std::string& program) {
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", "from PIL import Image\n" + program});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

inline tqcore::CExpected<tqacc::CImage2D> LoadImage(const std::string& path) {
  return tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
}

inline tqcore::CExpected<bool> SaveImage(const std::string& path, const tqacc::CImage2D& image,
                                         const tqcore::CProperties& options = tqcore::CProperties()) {
  return tqacc::CImage2DSaver::Save(path.c_str(), image, options);
}

}  // namespace tqiotest
