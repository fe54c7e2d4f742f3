#pragma once
// Shared parts of the JPEG plug-in tests: the plug-in tree of this plug-in, images with
// deterministic smooth content, PIL's decoding and byte comparisons within JPEG loss.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "io_jpeg_codec.h"
#include "io_plugin_test_support.h"

namespace tqiojpegtest {

using namespace tqiotest;

// Each test loads the JPEG plug-in from a tree of its own through the engine loader.
inline std::string PluginFile() { return tqiotest::PluginFile("TQ_IO_JPEG_PLUGIN", TQ_IO_JPEG_PLUGIN); }
class JpegPlugin : public tqiotest::CPluginTree {
 protected:
  JpegPlugin() : CPluginTree(PluginFile(), "tq_orvantis_io_jpeg.so") {}
};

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

#define TQIOJPEG_NEED_PIL() TQIOTEST_NEED_PIL()
#define TQIOJPEG_NEED_IDENTIFY() \
  if (!fs::exists("/usr/bin/identify")) GTEST_SKIP() << "ImageMagick identify missing"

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

}  // namespace tqiojpegtest
