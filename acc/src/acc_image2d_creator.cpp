#include "acc_image2d_creator.h"

#include <new>

#include "acc_image2d_handler_mem.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_names.h"
#include "acc_image2d_ppm.h"
#include "acc_image2d_tga.h"
#include "acc_image2d_tgx.h"
#include "core_buffer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_creator");

namespace tqacc {

namespace {
using CreateFn = tqcore::CExpected<bool> (*)(const char*, const CImage2D::Info&, const CGenericColor<unsigned char>&);
struct SBuiltInFormat {
  const char* word;
  CreateFn create;
};
// In the order in which they are tested and listed.
const SBuiltInFormat kFORMATS[] = {
    {"ppm", &CImage2DCreatePPM}, {"tga", &CImage2DCreateTGA}, {"tgx", &CImage2DCreateTGX}};

const SBuiltInFormat* FormatOf(const std::string& extension) {
  for (const SBuiltInFormat& format : kFORMATS)
    if (extension == format.word) return &format;
  return nullptr;
}

uint64_t PixelBytes(const CImage2D::Info& info) {
  return uint64_t(info.uDepthInBytes) * uint64_t(info.szWidthInPixel) * uint64_t(info.szHeightInPixel);
}
}  // namespace

tqcore::CExpected<CImage2D> CImage2DCreator::CreateInRAM(const CImage2D::Info& info, const tqcore::CCoreTrace& trace,
                                                         int line) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreator::CreateInRAM");
  const CImage2D::Info ii = CImage2D::ValidateImageInfo(info);
  CImage2DHandlerMem* pHandler = new (std::nothrow) CImage2DHandlerMem(ii);
  if (nullptr == pHandler) return TQ_ERROR("Could not allocate handler");
  pHandler->setPetitioner(trace, line);
  return CImage2D(pHandler);
}

tqcore::CExpected<CImage2D> CImage2DCreator::CreateFromBuffer(const CImage2D::Info& info, tqcore::CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreator::CreateFromBuffer");
  if (buffer.isNIL()) return TQ_ERROR("NIL buffer");
  if (buffer.isReadOnly()) return TQ_ERROR("Read-Only buffer");
  const CImage2D::Info ii = CImage2D::ValidateImageInfo(info);
  if (buffer.capacityInBytes() < PixelBytes(ii)) return TQ_ERROR("Invalid buffer capacity for specified image info");
  CImage2DHandlerMem* pHandler = new (std::nothrow) CImage2DHandlerMem(ii, buffer);
  if (nullptr == pHandler) return TQ_ERROR("Could not allocate handler");
  return CImage2D(pHandler);
}

tqcore::CExpected<CImage2D> CImage2DCreator::Create(const char* fileName, const CImage2D::Info& info,
                                                    const CGenericColor<unsigned char>& colour) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreator::Create");
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  detail::FileNameParts parts;
  tqcore::CExpected<uint64_t> expSplit = detail::SplitFileName(fileName, parts, ___ct);
  if (expSplit.isError()) return expSplit.error();
  const uint64_t count = expSplit.get();
  if (0 == count) return TQ_ERROR("No extension found in filename");
  const SBuiltInFormat* pFormat = FormatOf(detail::LastSplitPart(parts, count));
  if (nullptr == pFormat) return TQ_ERROR("Unsupported file format");
  const CImage2D::Info ii = CImage2D::ValidateImageInfo(info);
  tqcore::CExpected<bool> expCreate = pFormat->create(fileName, ii, colour);
  if (expCreate.isError()) return expCreate.error();
  return CImage2DLoader::Load(fileName, CImage2DOptions());
}

bool CImage2DCreator::CanCreate(const char* fileName) {
  TQ_TRACE_SCOPE("tqacc::CImage2DCreator::CanCreate");
  if (nullptr == fileName) return false;
  detail::FileNameParts parts;
  tqcore::CExpected<uint64_t> expSplit = detail::SplitFileName(fileName, parts, ___ct);
  if (expSplit.isError()) {
    (void)expSplit.error();
    return false;
  }
  const uint64_t count = expSplit.get();
  return 0 != count && nullptr != FormatOf(detail::LastSplitPart(parts, count));
}

uint64_t CImage2DCreator::SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& formats) {
  uint64_t n = 0;
  for (const SBuiltInFormat& format : kFORMATS) formats.at(n++) = format.word;
  return n;
}

}  // namespace tqacc
