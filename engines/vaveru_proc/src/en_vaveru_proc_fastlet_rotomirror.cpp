// VAVERU_PROC::ROTOMIRROR: an image turned by -90 degrees (clockwise as shown, first line at the
// top): destination pixel (column c, line r) is source pixel (column r, line H - 1 - c), so the
// turned image is H wide and W high. The turn runs on the CPU whatever device is named.
#include <cstring>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_vaveru_proc_fastlets.h"

TQ_TRACE_MODULE("en_vaveru_proc_fastlet_rotomirror");

namespace tq_en_vaveru_proc {
namespace {

constexpr const char* kMODULE = "en_vaveru_proc";

uint64_t PixelBytes(tqacc::PixelType type) {
  switch (type) {
    case tqacc::GRAY8:
      return 1;
    case tqacc::GRAY16:
      return 2;
    case tqacc::RGBA:
    case tqacc::ABGR:
    case tqacc::REAL32:
      return 4;
    default:
      return 0;
  }
}

tqcore::CExpected<bool, tqcore::CError> Rotate(const tqcore::CCoreTrace& scope, const tqacc::CImage2D& source,
                                               tqacc::CImage2D& turned) {
  const uint64_t w = source.widthInPixel(), h = source.heightInPixel();
  const uint64_t bytes = PixelBytes(source.info().type);
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = static_cast<uint32_t>(h);
  info.szHeightInPixel = static_cast<uint32_t>(w);
  info.type = source.info().type;
  auto expNew = tqacc::CImage2DCreator::CreateInRAM(info, scope, __LINE__);
  if (expNew.isError()) return expNew.error();
  tqacc::CImage2D out = expNew.get();
  tqacc::CImage2DReader reader(source);
  tqacc::CImage2DWriter writer(out);
  for (uint64_t r = 0; r < w; ++r) {
    auto expDst = writer.scanlineAt(0, r);
    if (expDst.isError()) return expDst.error();
    unsigned char* dst = expDst.get();
    for (uint64_t c = 0; c < h; ++c) {
      auto expSrc = reader.scanlineAt(r, h - 1 - c);
      if (expSrc.isError()) return expSrc.error();
      std::memcpy(dst + c * bytes, expSrc.get(), bytes);
    }
  }
  turned = out;
  return true;
}

tqcore::CExpected<bool, tqcore::CError> RotoMirror(const tqacc::CImage2D& source, tqacc::CImage2D& destination,
                                                   unsigned char device) {
  TQ_TRACE_SCOPE("tq_en_vaveru_proc::RotoMirror");
  (void)device;
  if (source.isNIL()) return TQ_ERROR("NIL input image");
  if (0 == PixelBytes(source.info().type)) return TQ_ERROR("Unsupported pixel type");
  // The destination is replaced only when the turn succeeded, so source and destination may be
  // the same image.
  tqacc::CImage2D turned;
  auto exp = Rotate(___ct, source, turned);
  if (exp.isError()) return exp.error();
  destination = turned;
  return true;
}

}  // namespace

void fastlet_rotomirror() {
  TQ_TRACE_SCOPE("tq_en_vaveru_proc::fastlet_rotomirror");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR)) return;
  auto expFAdd = fsr.fastletAdd<std::function<SigRotoMirror>>(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR,
                                                              std::function<SigRotoMirror>(&RotoMirror), kMODULE);
  if (expFAdd.isError()) TQ_BUG("expFAdd.isError()", expFAdd.error().message());
}

void remove_fastlet_rotomirror() {
  TQ_TRACE_SCOPE("tq_en_vaveru_proc::remove_fastlet_rotomirror");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR)) return;
  auto exp = fsr.fastletRemove(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR);
  if (exp.isError())
    ___ct.logE(nullptr, "%s E=%s", "fsr.fastletRemove(TQ_FASTLET_VAVERU_PROC_ROTOMIRROR)", exp.error().message());
}

}  // namespace tq_en_vaveru_proc
