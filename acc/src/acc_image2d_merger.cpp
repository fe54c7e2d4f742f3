#include "acc_image2d_merger.h"

#include <cstring>
#include <limits>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_types.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_merger");

namespace tqacc {

namespace {

// An image joins the reference's when it has the same pixel type and, for the layered types
// whose depth the type does not fix, the same depth and sample size: rows of another depth
// would not fit the result's.
bool SameKind(const CImage2D::Info& a, const CImage2D::Info& b) {
  if (a.type != b.type) return false;
  if (!IsLayeredType(a.type)) return true;
  return a.uDepthInBytes == b.uDepthInBytes && a.uSampleSizeInBits == b.uSampleSizeInBits;
}

}  // namespace

tqcore::CExpected<CImage2D> CImage2DMerger::operator()(const std::vector<CImage2D>& images, Mode mode,
                                                       const tqcore::CProperties&) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DMerger::operator()");
  if (mode != kAUTO && mode != kVERTICAL && mode != kHORIZONTAL) return TQ_ERROR("Invalid mode");
  if (images.empty()) return TQ_ERROR("Empty vector");
  if (images.size() == 1) return images.front();

  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  const size_t n = images.size();
  size_t index = 0;
  for (; index < n && images[index].isNIL(); ++index)
    console.perr("[IMAGE2DMERGER]: Image at %zu is NIL\n", index);

  // Widths and heights equal to the predecessor's (the last image of the reference's kind).
  size_t sameWidth = 0;
  size_t sameHeight = 0;
  if (index < n) {
    const CImage2D::Info& reference = images[index].info();
    const CImage2D::Info* predecessor = &reference;
    sameWidth = sameHeight = 1;
    for (size_t i = index + 1; i < n; ++i) {
      const CImage2D& image = images[i];
      if (image.isNIL() || !SameKind(image.info(), reference)) {
        console.perr("[IMAGE2DMERGER]: Image at %zu is NIL or bad pixel-type (%s != %s)\n", i,
                     PixelTypeToString(image.isNIL() ? UNDEF : image.info().type), PixelTypeToString(reference.type));
        continue;
      }
      const bool w = image.info().szWidthInPixel == predecessor->szWidthInPixel;
      const bool h = image.info().szHeightInPixel == predecessor->szHeightInPixel;
      sameWidth += w ? 1 : 0;
      sameHeight += h ? 1 : 0;
      if (!w && !h) console.perr("[IMAGE2DMERGER]: Image at %3zu SKIPPED.\n", i);
      predecessor = &image.info();
    }
  }

  // Every entry took part in a count that reached n: all are usable images of one kind.
  const bool allWidths = sameWidth == n;
  const bool allHeights = sameHeight == n;
  bool vertical = false;
  if (allWidths && allHeights) {
    if (mode == kAUTO) return TQ_ERROR("Mode cannot be AUTO when images are square");
    vertical = mode == kVERTICAL;
  } else if (allWidths) {
    if (mode == kHORIZONTAL) return TQ_ERROR("Cannot merge horizontally since images share same W");
    vertical = true;
  } else if (allHeights) {
    if (mode == kVERTICAL) return TQ_ERROR("Cannot merge vertically since images share same H");
    vertical = false;
  } else {
    return TQ_ERROR("Images share neither width nor height");
  }

  const CImage2D::Info& first = images.front().info();
  uint64_t total = 0;
  for (const CImage2D& image : images) total += vertical ? image.info().szHeightInPixel : image.info().szWidthInPixel;
  if (total > std::numeric_limits<uint32_t>::max()) return TQ_ERROR("Merged image too large");
  CImage2D::Info ii;
  ii.szWidthInPixel = vertical ? first.szWidthInPixel : static_cast<uint32_t>(total);
  ii.szHeightInPixel = vertical ? static_cast<uint32_t>(total) : first.szHeightInPixel;
  ii.type = first.type;
  if (IsLayeredType(first.type)) {
    ii.uDepthInBytes = first.uDepthInBytes;
    ii.uSampleSizeInBits = first.uSampleSizeInBits;
  }
  tqcore::CExpected<CImage2D> created = CImage2DCreator::CreateInRAM(ii, tqcore::CCoreTrace::Empty(), 0);
  if (created.isError()) return created.error();
  CImage2D result = std::move(created.get());

  CImage2DWriter writer(result);
  uint64_t offset = 0;
  for (const CImage2D& image : images) {
    CImage2DReader reader(image);
    const uint64_t rowBytes = uint64_t(image.info().szWidthInPixel) * image.info().uDepthInBytes;
    for (uint64_t r = 0; r < image.info().szHeightInPixel; ++r) {
      const unsigned char* pSource = reader.unsafeScanlineAt(0, r);
      if (nullptr == pSource) return TQ_ERROR("Input scanline is NULL");
      unsigned char* pTarget = vertical ? writer.unsafeScanlineAt(0, offset + r) : writer.unsafeScanlineAt(offset, r);
      if (nullptr == pTarget) return TQ_ERROR("Output scanline is NULL");
      std::memcpy(pTarget, pSource, rowBytes);
    }
    offset += vertical ? image.info().szHeightInPixel : image.info().szWidthInPixel;
  }
  return result;
}

}  // namespace tqacc
