// Loader and writer beside raw libtiff on the same files: the loader reads one directory into
// one image, the anchors read the same scanlines or tiles into one buffer (and write the same
// rows). Report ours / anchor per pair.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_properties.h"
#include "io_tiff_common.h"

namespace {

namespace fs = std::filesystem;

// libtiff prints nothing, as the plug-in's entry point arranges: warnings about tags it does not
// know (RGB.byte.tif has seven) would otherwise cost the loader and the anchors console writes.
const bool kQuietLibtiff = [] {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  return true;
}();

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / "tq_io_tiff_bench_XXXXXX").string();
    if (nullptr == mkdtemp(f.data())) std::abort();
    return f;
  }();
  return folder;
}

// A 4096 x 4096 uint16 file in 256 x 256 tiles, written once per run.
const std::string& TiledFile() {
  static const std::string path = [] {
    const std::string p = Folder() + "/tiled_u16.tif";
    TIFF* tif = TIFFOpen(p.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4096u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4096u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 256u);
    std::vector<uint16_t> tile(256 * 256);
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint16_t(i * 7);
    for (uint32_t y = 0; y < 4096; y += 256)
      for (uint32_t x = 0; x < 4096; x += 256) TIFFWriteTile(tif, tile.data(), x, y, 0, 0);
    TIFFClose(tif);
    return p;
  }();
  return path;
}

std::string SharedRgb() {
  const char* env = std::getenv("TQ_SHARED_DATA");
  return (env ? std::string(env) : std::string("../shared/data")) + "/tiff/RGB.byte.tif";
}

void BM_LoadTiled(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tqiotiffex::TqTIFF_Load(TiledFile().c_str()));
}

void BM_RawTiles(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh image per load, as the loader makes one: its pages are touched by the copy.
    std::unique_ptr<uint8_t[]> image(new uint8_t[4096ull * 4096 * 2]);
    TIFF* tif = TIFFOpen(TiledFile().c_str(), "r");
    std::vector<uint8_t> tile(TIFFTileSize(tif));
    for (uint32_t y = 0; y < 4096; y += 256)
      for (uint32_t x = 0; x < 4096; x += 256) {
        TIFFReadTile(tif, tile.data(), x, y, 0, 0);
        for (uint32_t i = 0; i < 256; ++i) std::memcpy(&image[((y + i) * 4096ull + x) * 2], &tile[i * 512], 512);
      }
    TIFFClose(tif);
    benchmark::DoNotOptimize(image.get());
  }
}

void BM_LoadSharedRgb(benchmark::State& state) {
  const std::string path = SharedRgb();
  if (!fs::exists(path)) {
    state.SkipWithError("shared sample missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tqiotiffex::TqTIFF_Load(path.c_str()));
}

void BM_RawScanlinesSharedRgb(benchmark::State& state) {
  const std::string path = SharedRgb();
  if (!fs::exists(path)) {
    state.SkipWithError("shared sample missing");
    return;
  }
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const tmsize_t line = TIFFScanlineSize(tif);
    std::vector<uint8_t> image(size_t(line) * h);
    for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, &image[size_t(y) * line], y, 0);
    TIFFClose(tif);
    benchmark::DoNotOptimize(image.data());
  }
}

void BM_Save4096(benchmark::State& state) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = info.szHeightInPixel = 4096;
  info.type = tqacc::GRAY16;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (exp.isError()) {
    state.SkipWithError(exp.error().messageOnly());
    return;
  }
  tqacc::CImage2D image = exp.get();
  const std::string path = Folder() + "/saved.tif";
  const tqcore::CProperties none;
  for (auto _ : state) {
    auto saved = tqiotiffex::TqTIFF_Save(path.c_str(), image, none);
    if (saved.isError()) state.SkipWithError(saved.error().messageOnly());
  }
}

void BM_RawWriteScanlines4096(benchmark::State& state) {
  std::vector<uint16_t> row(4096, 7);
  const std::string path = Folder() + "/raw.tif";
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4096u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4096u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 410u);
    for (uint32_t y = 0; y < 4096; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
  }
}

}  // namespace

BENCHMARK(BM_LoadTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSharedRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawScanlinesSharedRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteScanlines4096)->Unit(benchmark::kMillisecond);
