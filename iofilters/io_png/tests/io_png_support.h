#pragma once
// Shared parts of the PNG plug-in tests: a plug-in tree holding only this plug-in, loaded by
// the engine loader; images with deterministic content; python3 (PIL) as the oracle.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_png_codec.h"
#include "tq_test.h"

namespace tqiopngtest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_PNG_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_PNG_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class PngPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_png.so");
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

// Deterministic sample bytes: sample s of pixel (x, y).
inline uint8_t Sample(uint32_t x, uint32_t y, uint32_t s) { return uint8_t(x * 7 + y * 13 + s * 61 + ((x * y) >> 3)); }

// A RAM image whose samples come from fn(x, y, sample index within the pixel).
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

inline bool HavePil() {
  return fs::exists("/usr/bin/python3") &&
         0 == tqtest::RunProcess({"/usr/bin/python3", "-c", "import PIL.Image"}).exitCode;
}
#define TQIOPNG_NEED_PIL() \
  if (!::tqiopngtest::HavePil()) GTEST_SKIP() << "python3 with PIL missing"

// Runs a python3 program with PIL; its standard output.
inline std::string Python(const std::string& program) {
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", "from PIL import Image\n" + program});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

// PIL's reading of a PNG file: its mode, size and raw bytes in that mode (PIL reads 16-bit grey
// as "I": its values as 16-bit little-endian samples; the colour modes as stored).
struct SPilImage {
  std::string mode;
  uint32_t width = 0, height = 0;
  std::string raw;
};
inline SPilImage PilRead(const std::string& path) {
  const std::string out = path + ".pil.raw";
  const std::string text = Python("im = Image.open('" + path + "')\nim.load()\nprint(im.mode, im.size[0], im.size[1])\n" +
                                  "import numpy\n" +
                                  "raw = numpy.asarray(im).astype('<u2').tobytes() if im.mode == 'I' else im.tobytes()\n" +
                                  "open('" + out + "', 'wb').write(raw)\n");
  SPilImage r;
  char mode[16] = {0};
  if (3 != std::sscanf(text.c_str(), "%15s %u %u", mode, &r.width, &r.height)) return r;
  r.mode = mode;
  r.raw = tqtest::ReadFile(out);
  return r;
}

inline tqcore::CExpected<tqacc::CImage2D> LoadImage(const std::string& path) {
  return tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
}

inline tqcore::CExpected<bool> SaveImage(const std::string& path, const tqacc::CImage2D& image,
                                         const tqcore::CProperties& options = tqcore::CProperties()) {
  return tqacc::CImage2DSaver::Save(path.c_str(), image, options);
}

inline tqacc::CCSFastletRegistry& Operations() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

}  // namespace tqiopngtest
