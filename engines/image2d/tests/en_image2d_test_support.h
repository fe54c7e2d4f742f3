#pragma once
// The image-2D engine under test: each test copies the built plug-in into a plug-in tree of its
// own, points "system.plugins" at it and loads it through an engine loader; operations are then
// reached by name through the fastlet registry, as every caller reaches them.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_support.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_console.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "tq_test.h"

namespace en_image2d_test {

using tqacc::CImage2D;
using tqcore::CExpected;
using tqcore::CProperties;

// Signatures of the operations, exactly as callers must name them.
using FromBinary = CExpected<bool>(const std::string&, CImage2D&);
using ToBinary = CExpected<bool>(const CImage2D&, const std::string&);
using Dump = void(const CImage2D&, CProperties&);
using Validity = CExpected<bool>(const CImage2D&);
using Plane = CExpected<CImage2D>(const CImage2D&, const std::vector<uint64_t>&, const std::string&);

using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

inline CImage2D InRAM(const CImage2D::Info& info) {
  return ValueOf(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__));
}

// The packed pixels of an image, row after row.
inline std::string Bytes(const CImage2D& image) {
  tqacc::CImage2DReader reader(image);
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  std::string out;
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const unsigned char* row = ValueOf(reader.scanlineAt(0, y));
    out.append(reinterpret_cast<const char*>(row), rowBytes);
  }
  return out;
}

// Fills the image's rows from packed bytes.
inline void Fill(CImage2D& image, const void* data) {
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    std::memcpy(ValueOf(writer.scanlineAt(0, y)), static_cast<const char*>(data) + y * rowBytes, rowBytes);
}

template <typename P>
CImage2D ImageOf(uint32_t w, uint32_t h, const std::vector<P>& pixels) {
  CImage2D image = InRAM(w, h, tqacc::PixelTypeFor<P>());
  Fill(image, pixels.data());
  return image;
}

using tqacctest::CConsoleCapture;

// Output of a Debian python3 program (standard output); the caller skips when it is missing.
inline bool HavePython() { return std::ifstream("/usr/bin/python3").good(); }
inline tqtest::SProcessResult Python(const std::string& program) {
  return tqtest::RunProcess({"/usr/bin/python3", "-c", program});
}

class CEnImage2D : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/engines");
    m_plugin = m_root + "/engines/tq_orvantis_en_image2d.so";
    fs::copy_file(TQ_EN_IMAGE2D_PLUGIN, m_plugin, fs::copy_options::overwrite_existing);
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_previousRoot = configuration.get<std::string>("system.plugins", ".");
    configuration.set<std::string>("system.plugins", m_root);
    m_loader = std::make_unique<tqacc::CCSEngineLoader>();
    if (loadAtSetUp()) load();
  }
  void TearDown() override {
    // The plug-in's teardown takes its operations out of the registry; the library itself stays
    // loaded, as hosts keep it, since the fixtures still hold copies of its operations.
    if (void* handle = ::dlopen(m_plugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      if (auto* teardown = reinterpret_cast<void (*)()>(::dlsym(handle, "tq_acc_plugin_teardown"))) teardown();
      ::dlclose(handle);
    }
    m_loader.reset();
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>(
        "system.plugins", m_previousRoot);
  }
  virtual bool loadAtSetUp() const { return true; }

  void load() { m_loader->scanSystemDefaultPaths({}, {}); }
  tqacc::CCSFastletRegistry& registry() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  }
  template <typename Sig>
  std::function<Sig> op(const char* name) {
    return registry().__fastlet<std::function<Sig>>(name, tqcore::CCoreTrace::Empty());
  }
  // An entry point of the loaded plug-in, called directly.
  void callEntry(const char* entry) {
    void* handle = ::dlopen(m_plugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle) << ::dlerror();
    auto* fn = reinterpret_cast<void (*)()>(::dlsym(handle, entry));
    ASSERT_NE(nullptr, fn) << entry;
    fn();
    ::dlclose(handle);
  }

  std::string m_root;
  std::string m_plugin;
  std::string m_previousRoot;
  std::unique_ptr<tqacc::CCSEngineLoader> m_loader;
};

}  // namespace en_image2d_test
