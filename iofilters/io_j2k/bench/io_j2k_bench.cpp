// Decoding and encoding of a 4096 x 4096 RGB image through the plug-in's loader and saver,
// beside direct OpenJPEG calls on the same data (the anchors decode into the library's planes
// and encode from planes filled from the same interleaved pixels). Report ours / anchor.
#include <benchmark/benchmark.h>
#include <openjpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_console.h"
#include "core_properties.h"
#include "io_j2k_common.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kSIDE = 4096;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / "tq_io_j2k_bench_XXXXXX").string();
    if (nullptr == mkdtemp(f.data())) std::abort();
    return f;
  }();
  return folder;
}

// Smooth gradients with a little noise: a photograph-like load for the wavelet coder.
const std::vector<uint8_t>& Pixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(size_t(kSIDE) * kSIDE * 3);
    uint32_t v = 12345;
    for (uint32_t y = 0; y < kSIDE; ++y)
      for (uint32_t x = 0; x < kSIDE; ++x) {
        v = v * 1103515245u + 12345u;
        const uint8_t noise = uint8_t((v >> 16) & 7);
        uint8_t* px = &p[(size_t(y) * kSIDE + x) * 3];
        px[0] = uint8_t((x >> 4) + noise);
        px[1] = uint8_t((y >> 4) + noise);
        px[2] = uint8_t(((x + y) >> 5) + noise);
      }
    return p;
  }();
  return pixels;
}

tqacc::CImage2D Image() {
  static const tqacc::CImage2D image = [] {
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = kSIDE;
    info.szHeightInPixel = kSIDE;
    info.type = tqacc::RGB24;
    tqacc::CImage2D im = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
    tqacc::CImage2DWriter writer(im);
    for (uint32_t y = 0; y < kSIDE; ++y)
      std::memcpy(writer.unsafeScanlineAt(0, y), &Pixels()[size_t(y) * kSIDE * 3], size_t(kSIDE) * 3);
    return im;
  }();
  return image;
}

// Direct encoding: planes filled from the interleaved pixels, the saver's parameters.
bool EncodeDirect(const std::string& path) {
  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (auto& p : parts) p.dx = p.dy = 1, p.w = kSIDE, p.h = kSIDE, p.prec = 8;
  opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  image->x1 = image->y1 = kSIDE;
  const std::vector<uint8_t>& px = Pixels();
  for (size_t i = 0; i < size_t(kSIDE) * kSIDE; ++i)
    for (int c = 0; c < 3; ++c) image->comps[c].data[i] = px[i * 3 + c];
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;
  parameters.cp_disto_alloc = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = nullptr;
  bool ok = opj_setup_encoder(codec, &parameters, image);
  if (ok) stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  ok = ok && stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok;
}

const std::string& EncodedFile() {
  static const std::string path = [] {
    const std::string p = Folder() + "/rgb.j2k";
    if (!EncodeDirect(p)) std::abort();
    return p;
  }();
  return path;
}

void BM_DecodePlugin(benchmark::State& state) {
  const std::string path = EncodedFile();
  for (auto _ : state) {
    tqacc::CImage2D image = tqioj2k::TqJ2K_Load(path.c_str());
    if (image.isNIL()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image);
  }
}

void BM_DecodeOpenJPEG(benchmark::State& state) {
  const std::string path = EncodedFile();
  for (auto _ : state) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    const bool ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
                    opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (!ok) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    if (image) opj_image_destroy(image);
  }
}

void BM_EncodePlugin(benchmark::State& state) {
  const tqacc::CImage2D image = Image();
  const std::string path = Folder() + "/ours.j2k";
  const tqcore::CProperties none;
  for (auto _ : state) {
    auto exp = tqioj2k::TqJ2K_Save(path.c_str(), image, none);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}

void BM_EncodeOpenJPEG(benchmark::State& state) {
  (void)Pixels();
  const std::string path = Folder() + "/direct.j2k";
  for (auto _ : state)
    if (!EncodeDirect(path)) state.SkipWithError("encode failed");
}

BENCHMARK(BM_DecodePlugin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeOpenJPEG)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodePlugin)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EncodeOpenJPEG)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
