#include "acc_image2d_ppm.h"

#include <cstring>
#include <new>

#include "acc_image2d_names.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include "core_file_writer.h"
#include "core_format.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_ppm");

namespace tqacc {

namespace {
constexpr uint64_t kHEADER_MAX = 16384;  // the header lines must lie within the first bytes

struct SMagic {
  const char* word;
  uint16_t depth;
  PixelType type;
};
const SMagic kMAGICS[] = {{"P6", 3, RGB24}, {"TQ32", 4, RGBA}, {"TQ64", 8, CPXF32}};

const SMagic* MagicOfDepth(uint64_t depth) {
  for (const SMagic& magic : kMAGICS)
    if (magic.depth == depth) return &magic;
  return nullptr;
}
const SMagic* MagicOfWord(const std::string& word) {
  for (const SMagic& magic : kMAGICS)
    if (word == magic.word) return &magic;
  return nullptr;
}

// A decimal number of the header: a whole signed 32-bit number that is not negative.
bool HeaderNumber(const char* text, const char* what, const tqcore::CCoreTrace& ___ct, uint32_t& out) {
  tqcore::CExpected<int32_t> exp = tqcore::CByteString::CStringToInt32(text, 10);
  if (exp.isError()) {
    ___ct.logE(nullptr, " PPM: %s parsing error: %s", what, exp.error().message());
    return false;
  }
  const int32_t value = exp.get();
  if (value < 0) {
    ___ct.logE(nullptr, " PPM: %s parsing error: %s", what, "negative");
    return false;
  }
  out = static_cast<uint32_t>(value);
  return true;
}
}  // namespace

tqcore::CExpected<bool> CImage2DCreatePPM(const char* fileName, const CImage2D::Info& info,
                                          const CGenericColor<unsigned char>& colour) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreatePPM");
  if (nullptr == fileName) return TQ_ERROR("NULL filename pointer");
  tqcore::CFileWriter writer(fileName, tqcore::CFileWriter::kOPEN_CREATE);
  if (writer.isNIL()) return TQ_ERROR("Could not create file");
  const SMagic* pMagic = MagicOfDepth(info.uDepthInBytes);
  if (nullptr == pMagic) return TQ_ERROR("Unsupported pixel depth");
  char header[128];
  tqcore::TqF(header, sizeof(header), "%s\n%lu %lu\n255\n", pMagic->word, static_cast<unsigned long>(info.szWidthInPixel),
              static_cast<unsigned long>(info.szHeightInPixel));
  tqcore::CExpected<bool> expHeader = writer.print(header);
  if (expHeader.isError()) return expHeader.error();
  const uint64_t depth = pMagic->depth;
  const uint64_t total = depth * uint64_t(info.szWidthInPixel) * uint64_t(info.szHeightInPixel);
  tqcore::CExpected<bool> expFill = detail::WriteFilled(writer, depth, colour, total);
  if (expFill.isError()) return expFill.error();
  return true;
}

tqcore::CExpected<bool> CImage2DSavePPM(const char* fileName, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSavePPM");
  (void)fileName;
  (void)image;
  return TQ_ERROR("Not implemented yet.");
}

CI2DHandlerPPM* CI2DHandlerPPM::Create(const char* pStrFN, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerPPM::Create");
  if (!detail::NameGiven(pStrFN, "Filename cannot be NULL", ___ct)) return nullptr;
  return new (std::nothrow) CI2DHandlerPPM(pStrFN, options);
}

CI2DHandlerPPM::CI2DHandlerPPM(const char* fileName, const CImage2DOptions& options)
    : CImage2DHandlerMap(options.szBlockSize) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerPPM::CI2DHandlerPPM");
  CImage2D::Info ii;
  {
    tqcore::CDiskBuffer header(fileName, tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (header.isNIL()) {
      ___ct.logE(nullptr, " PPM: General parsing error: %s", "the file cannot be mapped");
      return;
    }
    // The three header lines, each ended by a single LF (a CR before it is left out).
    tqcore::CUnsafeBufferReader reader(header);
    const char* p = reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0));
    const uint64_t size = header.capacityInBytes();
    const uint64_t scan = size < kHEADER_MAX ? size : kHEADER_MAX;
    std::string lines[3];
    uint64_t start = 0;
    uint64_t found = 0;
    for (uint64_t i = 0; i < scan && found < 3; ++i) {
      if (p[i] != '\n') continue;
      uint64_t end = i;
      if (end > start && p[end - 1] == '\r') --end;
      lines[found++].assign(p + start, end - start);
      start = i + 1;
    }
    if (found < 3) {
      ___ct.logE(nullptr, " PPM: General parsing error: %s", "fewer than three header lines");
      return;
    }
    const SMagic* pMagic = MagicOfWord(lines[0]);
    if (nullptr == pMagic) {
      ___ct.logE(nullptr, " PPM: General parsing error: %s", "unknown magic word");
      return;
    }
    uint64_t blanks = 0;
    for (char c : lines[1]) blanks += (c == ' ') ? 1 : 0;
    if (lines[1].size() > 255 || blanks >= 32) {
      ___ct.logE(nullptr, " PPM: WxH parsing error: %s", "line too long");
      return;
    }
    tqcore::CArray<tqcore::CAutoText<256>, 32> words;
    tqcore::CExpected<uint64_t> expSplit =
        tqcore::Split(tqcore::CAutoText<256>(lines[1]), tqcore::CConstText(" "), words);
    if (expSplit.isError()) {
      ___ct.logE(nullptr, " PPM: WxH parsing error: %s", expSplit.error().message());
      return;
    }
    if (expSplit.get() < 2) {
      ___ct.logE(nullptr, " PPM: WxH parsing error: %s", "fewer than two words");
      return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (!HeaderNumber(words.at(0).cstring(), "W", ___ct, width)) return;
    if (!HeaderNumber(words.at(1).cstring(), "H", ___ct, height)) return;
    if (0 == width || 0 == height) return;
    uint32_t maxValue = 0;
    if (!HeaderNumber(lines[2].c_str(), "maximum", ___ct, maxValue)) return;
    if (0 == maxValue || maxValue > 255) {
      ___ct.logE(nullptr, " PPM: General parsing error: %s", "maximum sample value not 1 to 255");
      return;
    }
    ii.szWidthInPixel = width;
    ii.szHeightInPixel = height;
    ii.type = pMagic->type;
    ii.szDataOffset = start;
  }
  setup(CImage2D::ValidateImageInfo(ii), fileName, options);
}

CI2DHandlerPPM::~CI2DHandlerPPM() = default;

std::string CI2DHandlerPPM::type() const { return "PPM_MappedFile"; }

bool CI2DHandlerPPM::isSupported(const char* pStrFN) const {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerPPM::isSupported");
  return detail::SupportedName(pStrFN, "ppm", "PPM", ___ct);
}

CImage2DHandler* CI2DHandlerPPM::create(const char* fileName, const CImage2DOptions& options) {
  return Create(fileName, options);
}

}  // namespace tqacc
