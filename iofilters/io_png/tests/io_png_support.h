#pragma once
// Shared parts of the PNG plug-in tests: the plug-in tree of this plug-in, deterministic
// samples and PIL's reading of a file.
#include <cstdio>
#include <string>

#include "io_plugin_test_support.h"
#include "io_png_codec.h"

namespace tqiopngtest {

using namespace tqiotest;

// Each test loads the PNG plug-in from a tree of its own through the engine loader.
inline std::string PluginFile() { return tqiotest::PluginFile("TQ_IO_PNG_PLUGIN", TQ_IO_PNG_PLUGIN); }
class PngPlugin : public tqiotest::CPluginTree {
 protected:
  PngPlugin() : CPluginTree(PluginFile(), "tq_orvantis_io_png.so") {}
};

// Deterministic sample bytes: sample s of pixel (x, y).
inline uint8_t Sample(uint32_t x, uint32_t y, uint32_t s) { return uint8_t(x * 7 + y * 13 + s * 61 + ((x * y) >> 3)); }

#define TQIOPNG_NEED_PIL() TQIOTEST_NEED_PIL()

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

}  // namespace tqiopngtest
