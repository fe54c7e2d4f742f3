#pragma once
// Shared parts of the JPEG 2000 plug-in tests: a plug-in tree holding only this plug-in, loaded
// by the engine loader; fixtures encoded with OpenJPEG itself (any component layout); gdal,
// opj_dump and python3 as oracles; the shared sample files.
#include <openjpeg.h>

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
#include "acc_image3d.h"
#include "acc_service_engine_loader.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "io_j2k_common.h"
#include "tq_test.h"

namespace tqioj2ktest {

namespace fs = std::filesystem;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

inline std::string PluginFile() {
  const char* env = std::getenv("TQ_IO_J2K_PLUGIN");
  return nullptr != env ? std::string(env) : std::string(TQ_IO_J2K_PLUGIN);
}

// Each test loads the plug-in from a tree of its own through the engine loader.
class J2kPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = tqtest::TempDir() + "/plugins";
    fs::create_directories(m_root + "/iofilters");
    fs::copy_file(PluginFile(), m_root + "/iofilters/tq_orvantis_io_j2k.so");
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

// One component of a fixture: precision, signedness, subsampling and its samples (row-major,
// of the component's own size).
struct SComp {
  uint32_t prec = 8;
  bool sgnd = false;
  uint32_t dx = 1, dy = 1;
  std::vector<int32_t> samples;
};

// Deterministic samples in 0 ... 2^bits - 1 (signed: centred on 0).
inline std::vector<int32_t> Samples(uint64_t count, uint32_t bits, bool sgnd = false, uint32_t seed = 1) {
  std::vector<int32_t> out(count);
  uint32_t v = seed * 2654435761u + 17;
  const int64_t span = int64_t(1) << bits;
  for (uint64_t i = 0; i < count; ++i) {
    v = v * 1103515245u + 12345u;
    int64_t s = int64_t(v >> 1) % span;
    if (sgnd) s -= span / 2;
    out[i] = int32_t(s);
  }
  return out;
}

inline SComp Comp(uint32_t w, uint32_t h, uint32_t prec, bool sgnd = false, uint32_t seed = 1) {
  SComp c;
  c.prec = prec;
  c.sgnd = sgnd;
  c.samples = Samples(uint64_t(w) * h, prec, sgnd, seed);
  return c;
}

// Encodes the components losslessly with OpenJPEG (codestream or JP2 by format); false when
// the library refuses anything.
inline bool EncodeFile(const std::string& path, OPJ_CODEC_FORMAT format, uint32_t w, uint32_t h,
                       const std::vector<SComp>& comps, OPJ_COLOR_SPACE space = OPJ_CLRSPC_UNSPECIFIED) {
  std::vector<opj_image_cmptparm_t> parts(comps.size());
  for (size_t k = 0; k < comps.size(); ++k) {
    std::memset(&parts[k], 0, sizeof parts[k]);
    parts[k].dx = comps[k].dx;
    parts[k].dy = comps[k].dy;
    parts[k].w = (w + comps[k].dx - 1) / comps[k].dx;
    parts[k].h = (h + comps[k].dy - 1) / comps[k].dy;
    parts[k].prec = comps[k].prec;
    parts[k].sgnd = comps[k].sgnd ? 1 : 0;
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(comps.size()), parts.data(), space);
  if (nullptr == image) return false;
  image->x0 = image->y0 = 0;
  image->x1 = w;
  image->y1 = h;
  for (size_t k = 0; k < comps.size(); ++k)
    std::memcpy(image->comps[k].data, comps[k].samples.data(),
                std::min<size_t>(comps[k].samples.size(), size_t(parts[k].w) * parts[k].h) * sizeof(int32_t));
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;
  parameters.cp_disto_alloc = 1;
  // Few resolutions, so that small fixtures can be encoded.
  parameters.numresolution = 1;
  opj_codec_t* codec = opj_create_compress(format);
  opj_stream_t* stream = nullptr;
  bool ok = nullptr != codec && opj_setup_encoder(codec, &parameters, image);
  if (ok) stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  ok = ok && nullptr != stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  if (nullptr != stream) opj_stream_destroy(stream);
  if (nullptr != codec) opj_destroy_codec(codec);
  opj_image_destroy(image);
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

// An image of the type whose pixel bytes are the given ones (rows back to back).
inline tqacc::CImage2D ImageOf(uint32_t w, uint32_t h, tqacc::PixelType type, const std::string& bytes) {
  tqacc::CImage2D image = tqacctest::InRAM(w, h, type);
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = uint64_t(w) * image.info().uDepthInBytes;
  for (uint32_t y = 0; y < h && (y + 1) * rowBytes <= bytes.size(); ++y)
    std::memcpy(writer.unsafeScanlineAt(0, y), bytes.data() + y * rowBytes, rowBytes);
  return image;
}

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

inline bool HaveTool(const std::string& tool) { return fs::exists("/usr/bin/" + tool); }

#define TQIOJ2K_NEED(tool) \
  if (!::tqioj2ktest::HaveTool(tool)) GTEST_SKIP() << tool << " missing"

// gdal's pixels of a file, band-interleaved by pixel.
inline std::string GdalPixels(const std::string& path) {
  const std::string out = path + ".gdal.raw";
  const auto r = tqtest::RunProcess({"/usr/bin/gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIP", path, out});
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
#define TQIOJ2K_SHARED(path, relative)                          \
  const std::string path = ::tqioj2ktest::SharedData(relative); \
  if (!fs::exists(path)) GTEST_SKIP() << "shared sample missing: " << path

// The layer count of a layered image (0 for other types).
inline uint64_t LayerCount(const tqacc::CImage2D& image) {
  tqacc::CImage2D::Info layerInfo{};
  if (tqacc::LYNU08 != image.info().type && tqacc::LYNU16 != image.info().type && tqacc::LYNF32 != image.info().type)
    return 0;
  return ValueOf(tqacc::CImage3D::ExamineLayeredImage2D(image, layerInfo));
}

}  // namespace tqioj2ktest
