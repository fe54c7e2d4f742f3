#pragma once
// Shared parts of the TIFF plug-in tests: a plug-in tree holding only this plug-in, loaded by
// the engine loader; fixtures written with libtiff itself; gdal, tiffinfo/tiffdump and python3
// as oracles; the shared sample files.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_tiff_common.h"
#include "tq_test.h"

namespace tqiotifftest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_TIFF_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_TIFF_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class TiffPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_tiff.so");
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

// One directory of a fixture file. Pixels are given pixel-interleaved, rows back to back
// (bits packed per row for 1-bit data); the writer splits planes and cuts tiles itself.
struct SDir {
  uint32_t width = 0, height = 0;
  uint16_t spp = 1, bps = 8, sampleFormat = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
  uint32_t tileWidth = 0, tileLength = 0, rowsPerStrip = 0;
  std::string pixels;

  uint64_t RowBytes() const { return (uint64_t(width) * spp * bps + 7) / 8; }
};

// Deterministic pixel bytes for a directory.
inline std::string Pattern(uint64_t bytes, uint32_t seed = 1) {
  std::string out(bytes, '\0');
  uint32_t v = seed * 2654435761u;
  for (uint64_t i = 0; i < bytes; ++i) {
    v = v * 1103515245u + 12345u;
    out[i] = char(v >> 16);
  }
  return out;
}

inline SDir Dir(uint32_t w, uint32_t h, uint16_t spp = 1, uint16_t bps = 8, uint32_t seed = 1) {
  SDir d;
  d.width = w;
  d.height = h;
  d.spp = spp;
  d.bps = bps;
  d.rowsPerStrip = h;
  d.pixels = Pattern(d.RowBytes() * h, seed);
  return d;
}

// Writes the directories with libtiff; false when libtiff refuses anything.
inline bool WriteTiff(const std::string& path, const std::vector<SDir>& dirs) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (nullptr == tif) return false;
  bool ok = true;
  for (const SDir& d : dirs) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, d.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, d.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, int(d.spp));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int(d.bps));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, int(d.sampleFormat));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, int(d.planar));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, int(d.photometric));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, int(d.compression));
    std::vector<uint16_t> colorMap(PHOTOMETRIC_PALETTE == d.photometric ? (3u << d.bps) : 0u);
    for (size_t i = 0; i < colorMap.size(); ++i) colorMap[i] = uint16_t(i * 257);
    if (PHOTOMETRIC_PALETTE == d.photometric)
      TIFFSetField(tif, TIFFTAG_COLORMAP, colorMap.data(), colorMap.data() + (1u << d.bps),
                   colorMap.data() + (2u << d.bps));
    const uint64_t pixelBits = uint64_t(d.spp) * d.bps;
    const bool separate = PLANARCONFIG_SEPARATE == d.planar;
    const uint64_t sampleBytes = d.bps / 8;
    // The bytes of one plane (or all samples) of pixel (x, y).
    auto at = [&](uint64_t x, uint64_t y, uint16_t s) -> const char* {
      const uint64_t pixelBytes = pixelBits / 8;
      return d.pixels.data() + y * d.RowBytes() + x * pixelBytes + (separate ? s * sampleBytes : 0);
    };
    const uint16_t planes = separate ? d.spp : 1;
    const uint64_t valueBytes = separate ? sampleBytes : pixelBits / 8;
    if (0 != d.tileWidth) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, d.tileWidth);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, d.tileLength);
      std::string tile(TIFFTileSize(tif), '\0');
      for (uint16_t s = 0; s < planes; ++s)
        for (uint32_t y = 0; y < d.height; y += d.tileLength)
          for (uint32_t x = 0; x < d.width; x += d.tileWidth) {
            std::fill(tile.begin(), tile.end(), '\0');
            for (uint32_t i = 0; i < d.tileLength && y + i < d.height; ++i)
              for (uint32_t j = 0; j < d.tileWidth && x + j < d.width; ++j)
                std::memcpy(&tile[(uint64_t(i) * d.tileWidth + j) * valueBytes], at(x + j, y + i, s), valueBytes);
            ok = ok && TIFFWriteTile(tif, tile.data(), x, y, 0, s) >= 0;
          }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, d.rowsPerStrip ? d.rowsPerStrip : d.height);
      std::string line(TIFFScanlineSize(tif), '\0');
      for (uint16_t s = 0; s < planes; ++s)
        for (uint32_t y = 0; y < d.height; ++y) {
          if (separate) {
            for (uint32_t x = 0; x < d.width; ++x) std::memcpy(&line[uint64_t(x) * sampleBytes], at(x, y, s), sampleBytes);
          } else {
            std::memcpy(line.data(), d.pixels.data() + y * d.RowBytes(), d.RowBytes());
          }
          ok = ok && 1 == TIFFWriteScanline(tif, line.data(), y, s);
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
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

#define TQIOTIFF_NEED(tool) \
  if (!::tqiotifftest::HaveTool(tool)) GTEST_SKIP() << tool << " missing"

// gdal's pixels of a file: band-interleaved by pixel, as the loader packs them.
// Extra arguments go before the file names (a rotated geotransform, which ENVI cannot store,
// is replaced with -a_ullr).
inline std::string GdalPixels(const std::string& path, const std::vector<std::string>& extra = {}) {
  // Output beside the file (a "GTIFF_DIR:n:" prefix names a page of it).
  const std::string out = path.substr(path.rfind(':') == std::string::npos ? 0 : path.rfind(':') + 1) + "." +
                          std::to_string(std::hash<std::string>()(path)) + ".gdal.raw";
  std::vector<std::string> argv = {"/usr/bin/gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIP"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(path);
  argv.push_back(out);
  const auto r = tqtest::RunProcess(argv);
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
#define TQIOTIFF_SHARED(path, relative)                          \
  const std::string path = ::tqiotifftest::SharedData(relative); \
  if (!fs::exists(path)) GTEST_SKIP() << "shared sample missing: " << path

template <typename T>
T Prop(const tqacc::CImage2D& image, const std::string& key, const T& fallback = T{}) {
  return tqcore::PGet<T>(image.properties(), key, fallback);
}

inline uint32_t PropType(const tqacc::CImage2D& image, const std::string& key) {
  auto exp = image.properties().typeFor(key);
  if (exp.isError()) return 0;
  return exp.get();
}

template <typename T>
uint32_t TypeId() {
  return tqcore::GetTypeIDHelper<T>::GetTypeID();
}

inline bool HavePython(const std::string& modules) {
  if (!fs::exists("/usr/bin/python3")) return false;
  return 0 == tqtest::RunProcess({"/usr/bin/python3", "-c", "import " + modules}).exitCode;
}

}  // namespace tqiotifftest
