#include "acc_image2d_tga.h"

#include <cstring>
#include <new>

#include "acc_image2d_names.h"
#include "acc_image2d_reader.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_file_writer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_tga");

namespace tqacc {

namespace {
constexpr uint8_t kTRUE_COLOUR = 2;
constexpr uint8_t kGREY = 3;
// Top-left origin (bit 5) with eight alpha bits, as the published layout reads it.
constexpr uint8_t kDESCRIPTOR = 0x28;
constexpr uint8_t kTOP = 0x20;
constexpr uint8_t kRIGHT_TO_LEFT = 0x10;

struct SKind {
  uint8_t imageType;
  uint8_t bits;
  PixelType type;
};
const SKind kKINDS[] = {{kTRUE_COLOUR, 16, RGB16}, {kTRUE_COLOUR, 24, BGR24}, {kTRUE_COLOUR, 32, RGBA},
                        {kTRUE_COLOUR, 64, CPXF32}, {kGREY, 8, GRAY8},         {kGREY, 16, GRAY16}};

// The written header, or an error for sizes the header cannot hold.
tqcore::CExpected<bool> WriteHeader(tqcore::CFileWriter& writer, const CImage2D::Info& info,
                                    const tqcore::CCoreTrace& ___ct) {
  if (info.szWidthInPixel > 65535 || info.szHeightInPixel > 65535) return TQ_ERROR("Image too large for TGA");
  CTGAHeader header;
  header.uImageType = kTRUE_COLOUR;
  header.uWidth = static_cast<uint16_t>(info.szWidthInPixel);
  header.uHeight = static_cast<uint16_t>(info.szHeightInPixel);
  header.uPixelDepth = static_cast<uint8_t>(8u * info.uDepthInBytes);
  header.uImageDescriptor = kDESCRIPTOR;
  return writer.write(reinterpret_cast<const unsigned char*>(&header), sizeof(header));
}
}  // namespace

uint64_t TGADataOffset(const CTGAHeader* h) {
  return 18u + uint64_t(h->uIdLength) + (uint64_t(h->uColorMapLength) * uint64_t(h->uColorMapEntrySize)) / 8u;
}
unsigned char TGAImageType(const CTGAHeader* h) { return h->uImageType & 7u; }
unsigned char TGAAlphaDepth(const CTGAHeader* h) { return h->uImageDescriptor & 7u; }
unsigned char TGAADirection(const CTGAHeader* h) { return (h->uImageDescriptor >> 3) & 3u; }

tqcore::CExpected<bool> CImage2DCreateTGA(const char* fileName, const CImage2D::Info& info,
                                          const CGenericColor<unsigned char>& colour) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreateTGA");
  if (nullptr == fileName) return TQ_ERROR("NULL filename pointer");
  tqcore::CFileWriter writer(fileName, tqcore::CFileWriter::kOPEN_CREATE);
  if (writer.isNIL()) return TQ_ERROR("Could not create file");
  const uint64_t depth = info.uDepthInBytes;
  if (4 != depth && 8 != depth) return TQ_ERROR("Unsupported pixel depth");
  tqcore::CExpected<bool> expHeader = WriteHeader(writer, info, ___ct);
  if (expHeader.isError()) return expHeader.error();
  const uint64_t total = depth * uint64_t(info.szWidthInPixel) * uint64_t(info.szHeightInPixel);
  tqcore::CExpected<bool> expFill = detail::WriteFilled(writer, depth, colour, total);
  if (expFill.isError()) return expFill.error();
  return true;
}

tqcore::CExpected<bool> CImage2DSaveTGA(const char* fileName, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaveTGA");
  if (nullptr == fileName) return TQ_ERROR("NULL filename pointer");
  const CImage2D::Info info = image.info();
  tqcore::CFileWriter writer(fileName, tqcore::CFileWriter::kOPEN_CREATE);
  if (writer.isNIL()) return TQ_ERROR("Could not create file");
  if (4 != info.uDepthInBytes) return TQ_ERROR("Unsupported pixel depth");
  tqcore::CExpected<bool> expHeader = WriteHeader(writer, info, ___ct);
  if (expHeader.isError()) return expHeader.error();
  CImage2DReader reader(image);
  const uint64_t rowBytes = uint64_t(info.szWidthInPixel) * info.uDepthInBytes;
  for (uint64_t y = 0; y < info.szHeightInPixel; ++y) {
    tqcore::CExpected<const unsigned char*> expRow = reader.scanlineAt(0, y);
    if (expRow.isError()) return expRow.error();
    tqcore::CExpected<bool> expWrite = writer.write(expRow.get(), rowBytes);
    if (expWrite.isError()) return expWrite.error();
    writer.flush();
  }
  return true;
}

CI2DHandlerTGA* CI2DHandlerTGA::Create(const char* pStrFN, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGA::Create");
  if (!detail::NameGiven(pStrFN, "Filename cannot be NULL", ___ct)) return nullptr;
  return new (std::nothrow) CI2DHandlerTGA(pStrFN, options);
}

CI2DHandlerTGA::CI2DHandlerTGA(const char* fileName, const CImage2DOptions& options)
    : CImage2DHandlerMap(options.szBlockSize) {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGA::CI2DHandlerTGA");
  CImage2D::Info ii;
  {
    tqcore::CDiskBuffer file(fileName, tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (file.isNIL()) return;
    CTGAHeader header;
    if (file.capacityInBytes() < sizeof(header)) return;
    tqcore::CUnsafeBufferReader reader(file);
    std::memcpy(&header, reader.unsafeBytePtrAt(0), sizeof(header));
    // Run-length encoded and colour-mapped pixels cannot be used in place; a mapping cannot
    // reorder rows either, so only a top-left origin is taken.
    const uint8_t imageType = header.uImageType;
    if ((header.uImageDescriptor & kTOP) == 0 || (header.uImageDescriptor & kRIGHT_TO_LEFT) != 0) return;
    PixelType type = UNDEF;
    for (const SKind& kind : kKINDS)
      if (kind.imageType == imageType && kind.bits == header.uPixelDepth) type = kind.type;
    if (UNDEF == type) return;
    ii.szWidthInPixel = (0 == header.uWidth) ? 1u : header.uWidth;
    ii.szHeightInPixel = (0 == header.uHeight) ? 1u : header.uHeight;
    ii.type = type;
    ii.szDataOffset = TGADataOffset(&header);
  }
  setup(CImage2D::ValidateImageInfo(ii), fileName, options);
}

CI2DHandlerTGA::~CI2DHandlerTGA() = default;

std::string CI2DHandlerTGA::type() const { return "TGA_MappedFile"; }

bool CI2DHandlerTGA::isSupported(const char* pStrFN) const {
  TQ_TRACE_SCOPE("tqacc::CI2DHandlerTGA::isSupported");
  return detail::SupportedName(pStrFN, "tga", "TGA", ___ct);
}

CImage2DHandler* CI2DHandlerTGA::create(const char* fileName, const CImage2DOptions& options) {
  return Create(fileName, options);
}

}  // namespace tqacc
