// Placement of a spectrum into a larger zero spectrum (the frequency-domain step of zero
// padding).
#include "improc_tool.h"

#include <memory>
#include <new>

#include "acc_circular_shift.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "core_buffer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("improc_tool");

namespace tqimproc {

template <typename P>
tqcore::CExpected<bool> zeroPad(const tqacc::CImage2D& in, tqacc::CImage2D& out,
                                const tqmath::Vec<unsigned int, 2>& vFactor, const tqmath::Vec<int64_t, 2>& vPadShift) {
  TQ_TRACE_SCOPE("tqimproc::zeroPad");
  const uint64_t w = in.widthInPixel(), h = in.heightInPixel();
  const uint64_t fx = vFactor.m_v[0], fy = vFactor.m_v[1];
  if (in.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (fx * w != out.widthInPixel())
    return TQ_ERROR("Error, the output image width must be iFx times the input image width.");
  if (fy * h != out.heightInPixel())
    return TQ_ERROR("Error, the output image height must be iFy times the input image height.");
  if (in.info().type != out.info().type)
    return TQ_ERROR("Error, the input and output images must have the same pixel type.");
  // The records must be the images' own: another type would be read or written past the rows.
  if (in.info().type != tqacc::PixelTypeFor<P>()) return TQ_ERROR("Unsupported pixel type.");
  auto cleared = tqacc::CImage2DUtility::Clear(out, tqacc::CGenericColor<unsigned char>{0, 0, 0, 0});
  if (cleared.isError()) return cleared.error();

  tqacc::CImage2DPixelReader<P> reader(in);
  tqacc::CImage2DPixelWriter<P> writer(out);
  std::unique_ptr<int64_t[]> xs(new (std::nothrow) int64_t[w]);
  std::unique_ptr<int64_t[]> ys(new (std::nothrow) int64_t[h]);
  if (!xs || !ys) return TQ_ERROR("Could not allocate the shift tables");
  tqcore::CBuffer xTable = tqcore::CBuffer::CreateInside(xs.get(), w * sizeof(int64_t));
  tqcore::CBuffer yTable = tqcore::CBuffer::CreateInside(ys.get(), h * sizeof(int64_t));
  const tqacc::CShift shift(vPadShift.m_v[0], vPadShift.m_v[1], w, h, xTable, yTable);

  // Head: zero and positive frequencies (and the middle one of an even size); tail: the rest,
  // placed at the end of the larger axis.
  const uint64_t kx = w / 2 + 1, ky = h / 2 + 1;
  const uint64_t w2 = out.widthInPixel(), h2 = out.heightInPixel();
  const uint64_t tx = kx + w2 - w, ty = ky + h2 - h;
  for (uint64_t i = 0; i < h2; ++i) {
    uint64_t m;
    if (i < ky) m = i;
    else if (i >= ty) m = i - (fy - 1) * h;
    else continue;
    const uint64_t sourceRow = shift({0, m}).m_v[1];
    auto expR = reader.scanlineAt(0, sourceRow);
    if (expR.isError()) return expR.error();
    const P* src = expR.get();
    if (nullptr == src) return TQ_ERROR("Input scan-line is NULL");
    auto expW = writer.scanlineAt(0, i);
    if (expW.isError()) return expW.error();
    P* dst = expW.get();
    if (nullptr == dst) return TQ_ERROR("Output scan-line is NULL");
    for (uint64_t j = 0; j < w2; ++j) {
      uint64_t a;
      if (j < kx) a = j;
      else if (j >= tx) a = j - (fx - 1) * w;
      else continue;
      dst[j] = src[shift({a, 0}).m_v[0]];
    }
  }
  return true;
}

#define TQIMPROC_ZERO_PAD_INSTANCE(P)                                                                   \
  template TQIMPROC_API tqcore::CExpected<bool> zeroPad<tqacc::P>(const tqacc::CImage2D&, tqacc::CImage2D&, \
                                                                  const tqmath::Vec<unsigned int, 2>&,     \
                                                                  const tqmath::Vec<int64_t, 2>&);
TQIMPROC_ZERO_PAD_RECORDS(TQIMPROC_ZERO_PAD_INSTANCE)
#undef TQIMPROC_ZERO_PAD_INSTANCE

}  // namespace tqimproc
