// The PNG codec over libpng 1.6: whole-image decoding from a core buffer through a read
// function of our own, whole-image encoding to a file.
//
// libpng reports errors through a longjmp back into the function that armed it. Those
// functions therefore hold no object with a destructor of their own: every C++ object a call
// needs lives in a state record owned by the caller, and the C++ work that may fail (image
// creation, row addresses) runs in helpers that have returned before the next library call.
#include "io_png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_memory.h"
#include "io_replacing_file.h"

namespace tqiopng {

tqcore::CCoreTraceModule& MainTraceModule() {
  static tqcore::CCoreTraceModule module("io_png_main", nullptr);
  return module;
}

namespace {

// ---- loading ----

// The loader's read position over the file's bytes.
struct SPngStreamCursor {
  const unsigned char* start;
  const unsigned char* position;
  uint64_t remaining;
  uint64_t consumed;
};

// libpng's read callback: a request past the end of the data is a read error.
void PrivStreamRead(png_structp png, png_bytep data, size_t length) {
  SPngStreamCursor* pCursor = static_cast<SPngStreamCursor*>(png_get_io_ptr(png));
  const uint64_t n = length < pCursor->remaining ? length : pCursor->remaining;
  if (0 != n) tqcore::CMemory::Copy(data, length, pCursor->position, n);
  pCursor->position += n;
  pCursor->consumed += n;
  pCursor->remaining -= n;
  if (n < length) png_error(png, "Read Error");
}

struct SLoadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  SPngStreamCursor cursor{};
  tqacc::CImage2D image;
  std::vector<png_bytep> rows;

  ~SLoadState() {
    if (nullptr != png) png_destroy_read_struct(&png, nullptr != info ? &info : nullptr, nullptr);
  }
};

// The image type of a decoded file, UNDEF for a refused one; the 16-bit transformations it
// needs are set on the way.
tqacc::PixelType ChooseType(png_structp png, int colorType, int bitDepth) {
  if (PNG_COLOR_TYPE_GRAY == colorType) {
    if (8 == bitDepth) return tqacc::GRAY8;
    if (16 == bitDepth) {
      png_set_swap(png);  // most significant byte first in the file, machine order in the image
      return tqacc::GRAY16;
    }
    return tqacc::UNDEF;
  }
  if (PNG_COLOR_TYPE_RGB != colorType && PNG_COLOR_TYPE_RGB_ALPHA != colorType) return tqacc::UNDEF;
  if (16 == bitDepth) png_set_strip_16(png);  // 16-bit colour keeps its high bytes
  else if (8 != bitDepth) return tqacc::UNDEF;
  return PNG_COLOR_TYPE_RGB == colorType ? tqacc::RGB24 : tqacc::RGBA;
}

// The result image and the addresses of its rows; false after the console line.
bool CreateDecodedImage(SLoadState& st, uint32_t width, uint32_t height, tqacc::PixelType type,
                        const tqcore::CCoreTrace& ___ct) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = width;
  info.szHeightInPixel = height;
  info.type = type;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (exp.isError()) {
    const std::string message = exp.error().messageOnly();
    tqcore::CConsole::GetInstance().perr("[%s %s] E=%s\n", "IO PNG", "LOADER", message.c_str());
    return false;
  }
  st.image = exp.get();
  tqacc::CImage2DWriter writer(st.image);
  st.rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) {
    st.rows[y] = writer.unsafeScanlineAt(0, y);
    if (nullptr == st.rows[y]) {
      tqcore::CConsole::GetInstance().perr("[%s %s] E=%s\n", "IO PNG", "LOADER", "Scanline pointer is NULL");
      return false;
    }
  }
  return true;
}

// Decodes the whole file straight into the rows of the result (de-interlaced).
bool Decode(SLoadState* pSt, const tqcore::CCoreTrace& ___ct) {
  SLoadState& st = *pSt;
  if (setjmp(png_jmpbuf(st.png))) {
    tqcore::CConsole::GetInstance().perr("libpng error: png_read_png failed\n");
    return false;
  }
  png_set_read_fn(st.png, &st.cursor, &PrivStreamRead);
  png_read_info(st.png, st.info);
  const uint32_t width = png_get_image_width(st.png, st.info);
  const uint32_t height = png_get_image_height(st.png, st.info);
  const tqacc::PixelType type =
      ChooseType(st.png, png_get_color_type(st.png, st.info), png_get_bit_depth(st.png, st.info));
  if (tqacc::UNDEF == type) {
    tqcore::CConsole::GetInstance().perr("[%s %s] E=Unsupported Pixel Type!\n", "IO PNG", "LOADER");
    return false;
  }
  (void)png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  if (!CreateDecodedImage(st, width, height, type, ___ct)) return false;
  png_read_image(st.png, st.rows.data());
  png_read_end(st.png, st.info);
  return true;
}

// ---- saving ----

struct SSaveType {
  int colorType;
  int bitDepth;
  bool bgr;        // blue, green, red in memory
  bool swapAlpha;  // alpha first in memory
  bool swap16;     // 16-bit samples in machine order
};

bool SaveTypeOf(tqacc::PixelType type, SSaveType& out) {
  switch (type) {
    case tqacc::GRAY8: out = {PNG_COLOR_TYPE_GRAY, 8, false, false, false}; return true;
    case tqacc::GRAY16: out = {PNG_COLOR_TYPE_GRAY, 16, false, false, true}; return true;
    case tqacc::RGB24: out = {PNG_COLOR_TYPE_RGB, 8, false, false, false}; return true;
    case tqacc::BGR24: out = {PNG_COLOR_TYPE_RGB, 8, true, false, false}; return true;
    case tqacc::RGBA: out = {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}; return true;
    case tqacc::ABGR: out = {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, true, false}; return true;
    default: return false;
  }
}

struct SSaveState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* pFile = nullptr;
  uint32_t width = 0, height = 0;
  SSaveType type{};
  std::vector<png_bytep> rows;

  ~SSaveState() {
    if (nullptr != png) png_destroy_write_struct(&png, nullptr != info ? &info : nullptr);
  }
};

bool Encode(SSaveState* pSt) {
  SSaveState& st = *pSt;
  if (setjmp(png_jmpbuf(st.png))) return false;
  png_init_io(st.png, st.pFile);
  png_set_IHDR(st.png, st.info, st.width, st.height, st.type.bitDepth, st.type.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Alpha moves behind the colours first, then blue and red change places.
  if (st.type.swapAlpha) png_set_swap_alpha(st.png);
  if (st.type.bgr) png_set_bgr(st.png);
  png_write_info(st.png, st.info);
  // libpng takes the swap only once the header is written (it needs the written bit depth).
  if (st.type.swap16) png_set_swap(st.png);
  png_write_image(st.png, st.rows.data());
  png_write_end(st.png, nullptr);
  return true;
}

}  // namespace

tqacc::CImage2D Load(const tqcore::CBuffer& buffer) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiopng::Load");
  SLoadState st;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (nullptr == st.png) return tqacc::CImage2D();
  st.info = png_create_info_struct(st.png);
  if (nullptr == st.info) return tqacc::CImage2D();
  tqcore::CUnsafeBufferReader reader(buffer);
  const unsigned char* pData = reader.unsafeBytePtrAt(0);
  if (nullptr == pData) {
    tqcore::CConsole::GetInstance().perr("[%s %s] E=Buffer pointer is NULL\n", "IO PNG", "LOADER");
    return tqacc::CImage2D();
  }
  st.cursor = {pData, pData, buffer.countInBytes(), 0};
  if (!Decode(&st, ___ct)) return tqacc::CImage2D();
  return st.image;
}

tqacc::CImage2D LoadFile(const char* pStrFN) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiopng::LoadFile");
  if (nullptr == pStrFN) return tqacc::CImage2D();
  tqcore::CDiskBuffer file(pStrFN, tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (file.isNIL()) return tqacc::CImage2D();
  return Load(file);
}

tqcore::CExpected<bool> Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties&) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiopng::Save");
  const tqacc::CImage2D copy = image;
  SSaveState st;
  st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (nullptr == st.png) return TQ_ERROR("Could not create PNG control struct");
  st.info = png_create_info_struct(st.png);
  if (nullptr == st.info) return TQ_ERROR("Could not create PNG info struct");
  if (copy.isNIL() || !SaveTypeOf(copy.info().type, st.type)) return TQ_ERROR("Unsupported pixel type for PNG.");
  if (tqacc::ABGR == copy.info().type) tqcore::CConsole::GetInstance().perr("[PNG]: Warning, ABGR input image...\n");
  st.width = copy.info().szWidthInPixel;
  st.height = copy.info().szHeightInPixel;
  tqacc::CImage2DReader reader(copy);
  st.rows.resize(st.height);
  for (uint32_t y = 0; y < st.height; ++y) {
    auto exp = reader.scanlineAt(0, y);
    if (exp.isError()) return exp.error();
    // libpng copies each row before transforming it: the image is only read.
    st.rows[y] = const_cast<png_bytep>(exp.get());
  }
  tqiohd::CReplacingFile file;
  st.pFile = file.open(pStrFN);
  if (nullptr == st.pFile) return TQ_ERROR("Could not open file.");
  if (!Encode(&st)) return TQ_ERROR("An error occurred during initialization");
  // A file that cannot be completed on disk fails like any other write.
  if (!file.commit()) return TQ_ERROR("An error occurred during initialization");
  return true;
}

}  // namespace tqiopng
