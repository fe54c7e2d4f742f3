// The codec beside libpng called directly on the same 4096 x 4096 RGB data: decoding a file
// into a new image and encoding an image into a file with libpng's default compression.
// Report ours / anchor per pair.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_properties.h"
#include "io_png_codec.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSIDE = 4096;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / "tq_io_png_bench_XXXXXX").string();
    if (nullptr == mkdtemp(f.data())) std::abort();
    return f;
  }();
  return folder;
}

// Gradients with a fine texture: neither trivially compressible nor noise.
uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) {
  return uint8_t((x * (c + 1) / 24 + y * (3 - c) / 32 + ((x * 7 + y * 13) & 15)) & 255);
}

const tqacc::CImage2D& Image() {
  static const tqacc::CImage2D image = [] {
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = info.szHeightInPixel = kSIDE;
    info.type = tqacc::RGB24;
    auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
    if (exp.isError()) std::abort();
    tqacc::CImage2D out = exp.get();
    tqacc::CImage2DWriter writer(out);
    for (uint32_t y = 0; y < kSIDE; ++y) {
      unsigned char* row = writer.unsafeScanlineAt(0, y);
      for (uint32_t x = 0; x < kSIDE; ++x)
        for (uint32_t c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, y, c);
    }
    return out;
  }();
  return image;
}

const unsigned char* Pixels() {
  static const std::unique_ptr<unsigned char[]> pixels = [] {
    std::unique_ptr<unsigned char[]> p(new unsigned char[size_t(kSIDE) * kSIDE * 3]);
    for (uint32_t y = 0; y < kSIDE; ++y)
      for (uint32_t x = 0; x < kSIDE; ++x)
        for (uint32_t c = 0; c < 3; ++c) p[(size_t(y) * kSIDE + x) * 3 + c] = Sample(x, y, c);
    return p;
  }();
  return pixels.get();
}

// Direct libpng encoding of the plain pixels into an unbuffered file.
bool LibpngEncode(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (nullptr == f) return false;
  (void)std::setvbuf(f, nullptr, _IONBF, 0);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(kSIDE);
  for (uint32_t y = 0; y < kSIDE; ++y) rows[y] = const_cast<png_bytep>(Pixels() + size_t(y) * kSIDE * 3);
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, kSIDE, kSIDE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

const std::string& EncodedFile() {
  static const std::string path = [] {
    const std::string p = Folder() + "/source.png";
    if (!LibpngEncode(p)) std::abort();
    return p;
  }();
  return path;
}

void BM_PngLoad(benchmark::State& state) {
  const std::string& path = EncodedFile();
  for (auto _ : state) {
    tqacc::CImage2D image = tqiopng::LoadFile(path.c_str());
    if (image.isNIL()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image);
  }
}

void BM_LibpngDecode(benchmark::State& state) {
  const std::string& path = EncodedFile();
  for (auto _ : state) {
    // A fresh block per decode, as the loader makes a new image.
    std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(kSIDE) * kSIDE * 3]);
    std::vector<png_bytep> rows(kSIDE);
    for (uint32_t y = 0; y < kSIDE; ++y) rows[y] = out.get() + size_t(y) * kSIDE * 3;
    FILE* f = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
      png_init_io(png, f);
      png_read_info(png, info);
      png_read_update_info(png, info);
      png_read_image(png, rows.data());
      png_read_end(png, info);
    } else {
      state.SkipWithError("decode failed");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(out.get());
  }
}

void BM_PngSave(benchmark::State& state) {
  const tqacc::CImage2D& image = Image();
  const tqcore::CProperties none;
  const std::string path = Folder() + "/saved.png";
  for (auto _ : state) {
    auto exp = tqiopng::Save(path.c_str(), image, none);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}

void BM_LibpngEncode(benchmark::State& state) {
  (void)Pixels();
  const std::string path = Folder() + "/raw.png";
  for (auto _ : state)
    if (!LibpngEncode(path)) state.SkipWithError("encode failed");
}

}  // namespace

BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngEncode)->Unit(benchmark::kMillisecond);
