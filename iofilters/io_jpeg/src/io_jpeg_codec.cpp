// The JPEG codec over libjpeg (libjpeg-turbo, version 8 interface with the extended colour
// spaces): decoding from a core buffer through a source manager of our own, encoding to a
// file or to memory.
//
// libjpeg reports fatal errors through a longjmp back into the function that armed the jump
// target. Those functions therefore hold no object with a destructor of their own: every C++
// object a call needs lives in a state record owned by the caller, and the C++ work that may
// fail (image creation, buffer sizing) runs in helpers that have returned before the next
// library call.
#include "io_jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_memory.h"
#include "core_property_io.h"
#include "io_replacing_file.h"

namespace tqiojpeg {

tqcore::CCoreTraceModule& MainTraceModule() {
  static tqcore::CCoreTraceModule module("io_jpeg_main", nullptr);
  return module;
}

namespace {

constexpr size_t kCHUNK = 4096;

// The library's standard error manager followed by the jump target of the call in progress.
struct SJpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Fatal errors: the library's message, then back to the failure path of the operation.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  SJpegErrorManager* pErr = reinterpret_cast<SJpegErrorManager*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  longjmp(pErr->jump, 1);
}

void ArmErrors(SJpegErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = &ErrorExit;
}

// ---- buffer source ----

// Hands the file to the decoder in chunks copied into a work area. The end of the data is a
// fatal error: a truncated stream fails instead of decoding into a partial image.
struct SJpegBufferSource {
  jpeg_source_mgr pub;
  const unsigned char* pData;
  unsigned char work[kCHUNK];
  uint64_t position;
  uint64_t remaining;
};

void SourceStart(j_decompress_ptr) {}
void SourceEnd(j_decompress_ptr) {}

boolean SourceRefill(j_decompress_ptr cinfo) {
  SJpegBufferSource* pSrc = reinterpret_cast<SJpegBufferSource*>(cinfo->src);
  if (0 == pSrc->remaining) ERREXIT(cinfo, JERR_INPUT_EOF);
  const uint64_t n = pSrc->remaining < kCHUNK ? pSrc->remaining : kCHUNK;
  std::memcpy(pSrc->work, pSrc->pData + pSrc->position, n);
  pSrc->position += n;
  pSrc->remaining -= n;
  pSrc->pub.next_input_byte = pSrc->work;
  pSrc->pub.bytes_in_buffer = n;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  SJpegBufferSource* pSrc = reinterpret_cast<SJpegBufferSource*>(cinfo->src);
  while (count > long(pSrc->pub.bytes_in_buffer)) {
    count -= long(pSrc->pub.bytes_in_buffer);
    (void)SourceRefill(cinfo);
  }
  pSrc->pub.next_input_byte += count;
  pSrc->pub.bytes_in_buffer -= size_t(count);
}

void InstallBufferSource(j_decompress_ptr cinfo, const unsigned char* pData, uint64_t count) {
  void* pBlock = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                            sizeof(SJpegBufferSource));
  SJpegBufferSource* pSrc = static_cast<SJpegBufferSource*>(pBlock);
  pSrc->pub.next_input_byte = nullptr;
  pSrc->pub.bytes_in_buffer = 0;
  pSrc->pub.init_source = &SourceStart;
  pSrc->pub.fill_input_buffer = &SourceRefill;
  pSrc->pub.skip_input_data = &SourceSkip;
  pSrc->pub.resync_to_restart = &jpeg_resync_to_restart;
  pSrc->pub.term_source = &SourceEnd;
  pSrc->pData = pData;
  pSrc->position = 0;
  pSrc->remaining = count;
  cinfo->src = &pSrc->pub;
}

// ---- decoding ----

struct SDecodeState {
  jpeg_decompress_struct cinfo;
  SJpegErrorManager err;
  const unsigned char* pData = nullptr;
  uint64_t count = 0;
  tqacc::CImage2D image;
  tqacc::CImage2DWriter writer;
};

// The RGB24 result of output_width x output_height, bound to the state's writer; false after
// the console line.
bool CreateDecodedImage(SDecodeState& st, const tqcore::CCoreTrace& ___ct) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = st.cinfo.output_width;
  info.szHeightInPixel = st.cinfo.output_height;
  info.type = tqacc::RGB24;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    tqcore::CConsole::GetInstance().perr("[%s %s] E=%s\n", "IO JPEG", "LOADER", message.c_str());
    return false;
  }
  st.image = exp.get();
  st.writer = tqacc::CImage2DWriter(st.image);
  if (nullptr == st.writer.unsafeScanlineAt(0, 0)) {
    tqcore::CConsole::GetInstance().perr("[%s %s] E=Scanline pointer is NULL\n", "IO JPEG", "LOADER");
    return false;
  }
  return true;
}

// Decodes into st.image; false after any failure (the image is then not to be used).
bool Decode(SDecodeState* pSt, const tqcore::CCoreTrace& ___ct) {
  SDecodeState& st = *pSt;
  ArmErrors(st.err);
  st.cinfo.err = &st.err.pub;
  if (setjmp(st.err.jump)) {
    tqcore::CConsole::GetInstance().perr("[%s %s] An error occurred !\n", "IO JPEG", "LOADER");
    jpeg_destroy_decompress(&st.cinfo);
    return false;
  }
  jpeg_create_decompress(&st.cinfo);
  InstallBufferSource(&st.cinfo, st.pData, st.count);
  (void)jpeg_read_header(&st.cinfo, TRUE);
  st.cinfo.out_color_space = JCS_RGB;
  st.cinfo.dct_method = JDCT_IFAST;
  (void)jpeg_start_decompress(&st.cinfo);
  if (!CreateDecodedImage(st, ___ct)) {
    jpeg_destroy_decompress(&st.cinfo);
    return false;
  }
  // Rows go straight into the image, as many per call as the library delivers at once.
  JSAMPROW rows[16];
  while (st.cinfo.output_scanline < st.cinfo.output_height) {
    const JDIMENSION first = st.cinfo.output_scanline;
    JDIMENSION n = st.cinfo.output_height - first;
    if (n > 16) n = 16;
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = st.writer.unsafeScanlineAt(0, first + i);
    // The source never suspends: it delivers data or ends the call through the error exit.
    (void)jpeg_read_scanlines(&st.cinfo, rows, n);
  }
  (void)jpeg_finish_decompress(&st.cinfo);
  jpeg_destroy_decompress(&st.cinfo);
  return true;
}

// ---- encoding ----

struct SEncodeType {
  int components;
  J_COLOR_SPACE space;
};

bool EncodeTypeOf(tqacc::PixelType type, SEncodeType& out) {
  switch (type) {
    case tqacc::GRAY8: out = {1, JCS_GRAYSCALE}; return true;
    case tqacc::RGB24: out = {3, JCS_RGB}; return true;
    case tqacc::BGR24: out = {3, JCS_EXT_BGR}; return true;
    case tqacc::RGBA: out = {4, JCS_EXT_RGBA}; return true;
    case tqacc::ABGR: out = {4, JCS_EXT_ABGR}; return true;
    default: return false;
  }
}

uint32_t QualityOf(const tqcore::CProperties& options) {
  if (!options.contains("compression_ratio")) return kDEFAULT_QUALITY;
  return tqcore::PGet<uint32_t>(options, "compression_ratio", kDEFAULT_QUALITY);
}

// What went wrong inside the encoding (kNONE: the stream is complete).
enum EncodeFailure { kNONE, kLIBRARY, kNULL_SCANLINE, kROW_COUNT };

struct SEncodeState {
  jpeg_compress_struct cinfo;
  SJpegErrorManager err;
  SEncodeType type{};
  uint32_t quality = kDEFAULT_QUALITY;
  FILE* pFile = nullptr;             // file destination, or
  unsigned char* pMemory = nullptr;  // the library's memory destination (malloc'd)
  unsigned long memorySize = 0;
  tqacc::CImage2D image;
  tqacc::CImage2DReader reader;
};

EncodeFailure Encode(SEncodeState* pSt) {
  SEncodeState& st = *pSt;
  ArmErrors(st.err);
  st.cinfo.err = &st.err.pub;
  if (setjmp(st.err.jump)) {
    jpeg_destroy_compress(&st.cinfo);
    return kLIBRARY;
  }
  jpeg_create_compress(&st.cinfo);
  if (nullptr != st.pFile) jpeg_stdio_dest(&st.cinfo, st.pFile);
  st.cinfo.image_width = st.image.info().szWidthInPixel;
  st.cinfo.image_height = st.image.info().szHeightInPixel;
  st.cinfo.input_components = st.type.components;
  st.cinfo.in_color_space = st.type.space;
  jpeg_set_defaults(&st.cinfo);
  jpeg_set_quality(&st.cinfo, int(st.quality > 100 ? 100 : st.quality), TRUE);
  if (nullptr == st.pFile) jpeg_mem_dest(&st.cinfo, &st.pMemory, &st.memorySize);
  jpeg_start_compress(&st.cinfo, TRUE);
  while (st.cinfo.next_scanline < st.cinfo.image_height) {
    // The library only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(st.reader.unsafeScanlineAt(0, st.cinfo.next_scanline));
    if (nullptr == row) {
      jpeg_destroy_compress(&st.cinfo);
      return kNULL_SCANLINE;
    }
    if (1 != jpeg_write_scanlines(&st.cinfo, &row, 1)) {
      jpeg_destroy_compress(&st.cinfo);
      return kROW_COUNT;
    }
  }
  jpeg_finish_compress(&st.cinfo);
  jpeg_destroy_compress(&st.cinfo);
  return kNONE;
}

// The common part of both encoders: checks, then the stream into a file or memory.
tqcore::CExpected<bool> EncodeChecked(SEncodeState& st, const tqcore::CCoreTrace& ___ct) {
  switch (Encode(&st)) {
    case kNONE: return true;
    case kLIBRARY: return TQ_ERROR("Compressor general failure.");
    case kNULL_SCANLINE: return TQ_ERROR("Null scanline !");
    case kROW_COUNT: return TQ_ERROR("Invalid number of written scanlines");
  }
  return TQ_ERROR("Compressor general failure.");
}

}  // namespace

tqacc::CImage2D Load(const tqcore::CBuffer& buffer) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiojpeg::Load");
  SDecodeState st;
  st.count = buffer.countInBytes();
  tqcore::CUnsafeBufferReader reader(buffer);
  st.pData = reader.unsafeBytePtrAt(0);
  if (nullptr == st.pData) st.count = 0;
  if (!Decode(&st, ___ct)) return tqacc::CImage2D();
  st.writer = tqacc::CImage2DWriter();
  return st.image;
}

tqacc::CImage2D LoadFile(const char* pStrFN) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiojpeg::LoadFile");
  if (nullptr == pStrFN) return tqacc::CImage2D();
  tqcore::CDiskBuffer file(pStrFN, tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (file.isNIL()) return tqacc::CImage2D();
  return Load(file);
}

tqcore::CExpected<bool> Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& options) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiojpeg::Save");
  SEncodeState st;
  st.image = image;
  st.quality = QualityOf(options);
  if (!EncodeTypeOf(st.image.info().type, st.type) || st.image.isNIL())
    return TQ_ERROR("Unsupported pixel type for JPEG.");
  tqiohd::CReplacingFile file;
  st.pFile = file.open(pStrFN);
  if (nullptr == st.pFile) return TQ_ERROR("Could not open file.");
  st.reader = tqacc::CImage2DReader(st.image);
  auto exp = EncodeChecked(st, ___ct);
  if (exp.isError()) return exp.error();
  // A stream that cannot be flushed to disk is a failed save, like a failed block write.
  if (!file.commit()) return TQ_ERROR("Compressor general failure.");
  return true;
}

tqcore::CExpected<bool> SaveToBuffer(tqcore::CHeapBuffer& buffer, const tqacc::CImage2D& image,
                                     const tqcore::CProperties& options) {
  tqcore::CCoreTraceModule& ___cm = MainTraceModule();
  TQ_TRACE_SCOPE("tqiojpeg::SaveToBuffer");
  SEncodeState st;
  st.image = image;
  st.quality = QualityOf(options);
  if (!EncodeTypeOf(st.image.info().type, st.type) || st.image.isNIL())
    return TQ_ERROR("Unsupported pixel type for JPEG.");
  const uint64_t rawSize = st.image.sizeInBytes();
  // A buffer that already has the size keeps its block.
  if (buffer.isNIL() || buffer.capacityInBytes() != rawSize) {
    auto expAlloc = buffer.allocate(rawSize, 0, ___ct, __LINE__);
    if (expAlloc.isError()) return expAlloc.error();
  }
  st.reader = tqacc::CImage2DReader(st.image);
  auto exp = EncodeChecked(st, ___ct);
  if (exp.isError()) {
    std::free(st.pMemory);
    return exp.error();
  }
  // Headers alone can outgrow a tiny image: the buffer grows to the stream rather than
  // holding a cut stream.
  if (st.memorySize > buffer.capacityInBytes()) {
    auto expGrow = buffer.allocate(st.memorySize, 0, ___ct, __LINE__);
    if (expGrow.isError()) {
      std::free(st.pMemory);
      return expGrow.error();
    }
  }
  tqcore::CUnsafeBufferWriter writer(buffer);
  writer.clear();
  auto expAppend = writer.appendBytes(st.memorySize, st.pMemory);
  std::free(st.pMemory);
  if (expAppend.isError()) return expAppend.error();
  return true;
}

}  // namespace tqiojpeg
