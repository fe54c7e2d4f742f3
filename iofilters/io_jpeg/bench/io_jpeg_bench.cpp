// The codec beside libjpeg-turbo called directly on the same 4096 x 4096 RGB data: decoding a
// file into a new image (fast integer transform, RGB output, as the loader decodes) and
// encoding an image at quality 85 into a file and into memory. Report ours / anchor per pair.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_buffer_heap.h"
#include "core_property_io.h"
#include "io_jpeg_codec.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSIDE = 4096;
constexpr int kQUALITY = 85;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string f = (fs::temp_directory_path() / "tq_io_jpeg_bench_XXXXXX").string();
    if (nullptr == mkdtemp(f.data())) std::abort();
    return f;
  }();
  return folder;
}

// Smooth gradients with a fine texture on top: a photograph-like load for the transform.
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

// The same pixels as one plain block, rows back to back.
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

// Direct libjpeg encoding of the plain pixels with the codec's settings, to a file or memory.
void LibjpegEncode(FILE* pFile, unsigned char** ppMemory, unsigned long* pSize) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  if (nullptr != pFile) jpeg_stdio_dest(&cinfo, pFile);
  cinfo.image_width = kSIDE;
  cinfo.image_height = kSIDE;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQUALITY, TRUE);
  if (nullptr == pFile) jpeg_mem_dest(&cinfo, ppMemory, pSize);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < kSIDE) {
    JSAMPROW row = const_cast<JSAMPROW>(Pixels() + size_t(cinfo.next_scanline) * kSIDE * 3);
    (void)jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
}

const std::string& EncodedFile() {
  static const std::string path = [] {
    const std::string p = Folder() + "/source.jpg";
    FILE* f = std::fopen(p.c_str(), "wb");
    LibjpegEncode(f, nullptr, nullptr);
    std::fclose(f);
    return p;
  }();
  return path;
}

tqcore::CProperties Options() {
  tqcore::CProperties options;
  (void)tqcore::PSet<uint32_t>(options, "compression_ratio", kQUALITY);
  return options;
}

void BM_JpegLoad(benchmark::State& state) {
  const std::string& path = EncodedFile();
  for (auto _ : state) {
    tqacc::CImage2D image = tqiojpeg::LoadFile(path.c_str());
    if (image.isNIL()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image);
  }
}

void BM_LibjpegDecode(benchmark::State& state) {
  const std::string& path = EncodedFile();
  for (auto _ : state) {
    // A fresh block per decode, as the loader makes a new image.
    std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(kSIDE) * kSIDE * 3]);
    FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    (void)jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_IFAST;
    (void)jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.get() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
      (void)jpeg_read_scanlines(&cinfo, &row, 1);
    }
    (void)jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    benchmark::DoNotOptimize(out.get());
  }
}

void BM_JpegSave(benchmark::State& state) {
  const tqacc::CImage2D& image = Image();
  const tqcore::CProperties options = Options();
  const std::string path = Folder() + "/saved.jpg";
  for (auto _ : state) {
    auto exp = tqiojpeg::Save(path.c_str(), image, options);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
  }
}

void BM_LibjpegEncodeFile(benchmark::State& state) {
  (void)Pixels();
  const std::string path = Folder() + "/raw.jpg";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    (void)std::setvbuf(f, nullptr, _IONBF, 0);
    LibjpegEncode(f, nullptr, nullptr);
    std::fclose(f);
  }
}

void BM_Jpeg2Buffer(benchmark::State& state) {
  const tqacc::CImage2D& image = Image();
  const tqcore::CProperties options = Options();
  for (auto _ : state) {
    tqcore::CHeapBuffer buffer;
    auto exp = tqiojpeg::SaveToBuffer(buffer, image, options);
    if (exp.isError()) state.SkipWithError(exp.error().messageOnly());
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_LibjpegEncodeMemory(benchmark::State& state) {
  (void)Pixels();
  for (auto _ : state) {
    unsigned char* pMemory = nullptr;
    unsigned long size = 0;
    LibjpegEncode(nullptr, &pMemory, &size);
    benchmark::DoNotOptimize(pMemory);
    std::free(pMemory);
  }
}

}  // namespace

BENCHMARK(BM_JpegLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncodeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg2Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncodeMemory)->Unit(benchmark::kMillisecond);
