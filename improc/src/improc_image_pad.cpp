// Centring an image on a square zero background.
#include <cstdint>

#include "acc_image2d_painter.h"
#include "acc_image2d_utility.h"
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_pad");

namespace {

template <typename P, typename C>
void DrawAt(tqacc::CImage2D& target, const tqacc::CImage2D& in, uint64_t ox, uint64_t oy) {
  tqacc::CPainter<P, C, uint64_t> painter(target);
  painter.drawImage(in, tqmath::Vec<uint64_t, 2>{ox, oy});
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImagePad(const tqacc::CImage2D& in, uint64_t pad) {
  TQ_TRACE_SCOPE("ImagePad");
  const uint64_t w = in.widthInPixel(), h = in.heightInPixel();
  tqcore::CConsole::GetInstance().pout("%s %zux%zu-%s (extra pad %zu)\n", "ImagePad", w, h,
                                       tqimproc::detail::TypeName(in), pad);
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (0 == pad && w == h) return tqacc::CImage2D(in);
  const uint64_t longer = w > h ? w : h;
  if (pad > UINT32_MAX - longer) return TQ_ERROR("Output size out of range");
  const tqacc::PixelType type = in.info().type;
  // Only these two types are drawn; another one is refused before anything is created.
  if (tqacc::GRAY16 != type && tqacc::REAL32 != type) return TQ_ERROR("Unsupported pixel type");
  const uint64_t side = longer + pad;
  auto created = tqimproc::detail::NewImage(side, side, type);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  auto cleared = tqacc::CImage2DUtility::Clear(out, tqacc::CGenericColor<unsigned char>{});
  if (cleared.isError()) return cleared.error();
  const uint64_t ox = (side - w) / 2, oy = (side - h) / 2;
  if (tqacc::GRAY16 == type) DrawAt<tqacc::SPixelGray16, unsigned short>(out, in, ox, oy);
  else DrawAt<tqacc::SPixelF32, float>(out, in, ox, oy);
  return out;
}
