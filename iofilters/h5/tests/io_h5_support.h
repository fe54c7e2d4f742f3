#pragma once
// Shared parts of the HDF5 plug-in tests: a plug-in tree holding only this plug-in, loaded by
// the engine loader; h5py as fixture writer and oracle; the shared sample files; log capture.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "core_buffer_reader.h"
#include "acc_image2d_support.h"
#include "acc_log_capture.h"
#include "acc_service_engine_loader.h"
#include "core_service_configuration.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqioh5test {

namespace fs = std::filesystem;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

// Opens the loader's value buffers to the tests.
class CLoaderAccess : public tqacc::CHDLoaderRef {
 public:
  explicit CLoaderAccess(const tqacc::CHDLoaderRef& ref) : tqacc::CHDLoaderRef(ref) {}
  std::string bytes(const std::string& key) const {
    const tqcore::CBuffer& b = bufferFor(key);
    if (b.isNIL() || 0 == b.countInBytes()) return std::string();
    tqcore::CUnsafeBufferReader reader(b);
    return std::string(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), b.countInBytes());
  }
};

// Lines logged at or above a level while it lives (read after stop()).
class CH5LogCapture : public tqacctest::CLevelLogCapture {
 public:
  explicit CH5LogCapture(uint8_t minLevel = tqcore::CCSLogger::kLEVEL_WARN)
      : CLevelLogCapture(minLevel, "h5-capture.log") {}
};

// The plug-in built with the tests; TQ_IO_H5_PLUGIN names another build of it (a sanitizer
// build run under this binary).
inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_H5_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_H5_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class H5Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_h5.so");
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

  std::string m_root;
  std::string m_previousRoot;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
};

inline bool HaveH5py() {
  if (!std::ifstream("/usr/bin/python3").good()) return false;
  static const int code = tqtest::RunProcess({"/usr/bin/python3", "-c", "import h5py, numpy"}).exitCode;
  return 0 == code;
}

// Runs a python3 program with h5py and numpy imported; its standard output.
#define TQIOH5_PYTHON(output, program, ...)                                                        \
  do {                                                                                          \
    if (!::tqioh5test::HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";                 \
    const auto tqR = tqtest::RunProcess(                                                        \
        {"/usr/bin/python3", "-c", std::string("import sys, h5py, numpy as np\n") + (program), __VA_ARGS__}); \
    ASSERT_EQ(0, tqR.exitCode) << tqR.err;                                                      \
    output = tqR.out;                                                                           \
  } while (0)

// The shared sample files (beside the repository; TQ_SHARED_DATA names another place).
inline std::string SharedData(const std::string& relative) {
  const char* env = std::getenv("TQ_SHARED_DATA");
  const std::string base = nullptr != env ? std::string(env) : std::string(TQ_SHARED_DATA_DIR);
  return base + "/" + relative;
}
#define TQIOH5_SHARED(path, relative)                                          \
  const std::string path = ::tqioh5test::SharedData(relative);                 \
  if (!fs::exists(path)) GTEST_SKIP() << "shared sample missing: " << path

inline tqacc::CHDLoaderRef Load(const std::string& path, tqacc::CHDLoader::DatasetModeLoad mode) {
  auto exp = tqacc::CHDLoaderRef::Load(path, mode, nullptr);
  if (exp.isError()) {
    ADD_FAILURE() << path << ": " << exp.error().messageOnly();
    return tqacc::CHDLoaderRef();
  }
  return exp.get();
}

// Every node key of a loaded file (the root group's empty key left out).
inline std::set<std::string> NodeKeys(tqacc::CHDLoaderRef& ref) {
  std::set<std::string> keys;
  ref.enumerate([&keys](const tqacc::CHDLoaderRef::Tuple& t) {
    if (!std::get<0>(t).empty()) keys.insert(std::get<0>(t));
    return true;
  });
  return keys;
}

inline std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    const size_t nl = text.find('\n', from);
    const std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    if (!line.empty()) out.insert(line);
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

// h5py's node keys of a file: objects by their path, attributes as owner/name (root
// attributes by name), compound attributes left out.
inline const char* kPythonNodeKeys = R"(
keys = []
def attrs(prefix, obj):
    for n in obj.attrs:
        if obj.attrs.get_id(n).dtype.names is None:
            keys.append(prefix + n)
f = h5py.File(sys.argv[1], 'r')
attrs('', f)
def visit(name, obj):
    keys.append(name)
    attrs(name + '/', obj)
f.visititems(visit)
print('\n'.join(sorted(set(keys))))
)";

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace tqioh5test
