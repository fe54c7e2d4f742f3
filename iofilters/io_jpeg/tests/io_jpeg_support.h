#pragma once
// Shared parts of the JPEG plug-in tests: a plug-in tree holding only this plug-in, loaded by
// the engine loader; images with deterministic smooth content; python3 (PIL) and ImageMagick
// as oracles.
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
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_jpeg_codec.h"
#include "tq_test.h"

namespace tqiojpegtest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_JPEG_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_JPEG_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class JpegPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_jpeg.so");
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

// Smooth content that survives JPEG coding closely: channel c of pixel (x, y) is a gradient
// with its own direction, so swapped channels are caught.
inline uint8_t Smooth(uint32_t x, uint32_t y, uint32_t c, uint32_t w, uint32_t h) {
  const uint32_t wx = w > 1 ? w - 1 : 1, hy = h > 1 ? h - 1 : 1;
  switch (c % 4) {
    case 0: return uint8_t(20 + 200 * x / wx);
    case 1: return uint8_t(20 + 200 * y / hy);
    case 2: return uint8_t(220 - 100 * x / wx - 100 * y / hy);
    default: return uint8_t(128);
  }
}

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
#define TQIOJPEG_NEED_PIL() \
  if (!::tqiojpegtest::HavePil()) GTEST_SKIP() << "python3 with PIL missing"
#define TQIOJPEG_NEED_IDENTIFY() \
  if (!fs::exists("/usr/bin/identify")) GTEST_SKIP() << "ImageMagick identify missing"

// Runs a python3 program with PIL; its standard output.
inline std::string Python(const std::string& program) {
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", "from PIL import Image\n" + program});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

// PIL's decoding of a JPEG file: its mode, size and RGB bytes.
struct SPilImage {
  std::string mode;
  uint32_t width = 0, height = 0;
  std::string rgb;
};
inline SPilImage PilDecode(const std::string& path) {
  const std::string raw = path + ".pil.rgb";
  const std::string out = Python("im = Image.open('" + path + "')\nim.load()\nprint(im.mode, im.size[0], im.size[1])\n" +
                                 "open('" + raw + "', 'wb').write(im.convert('RGB').tobytes())\n");
  SPilImage r;
  char mode[16] = {0};
  if (3 != std::sscanf(out.c_str(), "%15s %u %u", mode, &r.width, &r.height)) return r;
  r.mode = mode;
  r.rgb = tqtest::ReadFile(raw);
  return r;
}

// The largest difference between two byte strings of one length (256 when the lengths differ).
inline int MaxDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  return worst;
}

// The expected RGB bytes of an image of another 8-bit layout (grey repeated, alpha dropped).
inline std::string AsRgb(const tqacc::CImage2D& image) {
  const std::string bytes = Bytes(image);
  std::string rgb;
  const size_t n = uint64_t(image.widthInPixel()) * image.heightInPixel();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char r = 0, g = 0, b = 0;
    switch (image.info().type) {
      case tqacc::GRAY8: r = g = b = p[i]; break;
      case tqacc::RGB24: r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2]; break;
      case tqacc::BGR24: b = p[3 * i], g = p[3 * i + 1], r = p[3 * i + 2]; break;
      case tqacc::RGBA: r = p[4 * i], g = p[4 * i + 1], b = p[4 * i + 2]; break;
      case tqacc::ABGR: b = p[4 * i + 1], g = p[4 * i + 2], r = p[4 * i + 3]; break;
      default: break;
    }
    rgb.push_back(char(r));
    rgb.push_back(char(g));
    rgb.push_back(char(b));
  }
  return rgb;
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

}  // namespace tqiojpegtest
