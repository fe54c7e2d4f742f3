// FFT::FFTSHIFTF64, FFT::FFTSHIFTF32 and FFT::FFTSHIFTCPXF64: the zero frequency moved from the
// top-left corner to the centre, output ((x + W/2) mod W, (y + H/2) mod H) = input (x, y).
#include <cstring>
#include <string>

#include "acc_image2d_pixel_accessors.h"
#include "core_console.h"
#include "core_format.h"
#include "en_fft_fastlet.h"

TQ_TRACE_MODULE("en_fft_fastlet_fftshift");

namespace tq_en_fft {

namespace {

// The "Error, on test %s" console line of a failed row request; the request's error is the
// operation's result, and nothing is written through it.
tqcore::CError RowFailed(const tqcore::CError& error) {
  const std::string message = error.message();
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  tqcore::CConsole::GetInstance().err(tqcore::TqF(buffer.first, buffer.second, "Error, on test %s", message.c_str()));
  return error;
}

// The three operations: name, the text of their removal, and the registered body.
struct SShiftOperation {
  const char* name;
  const char* removal;
  Result (*body)(const tqacc::CImage2D&, tqacc::CImage2D&);
};
const SShiftOperation kSHIFTS[] = {
    {TQ_FASTLET_FFT_FFTSHIFTF64, "fsr.fastletRemove(TQ_FASTLET_FFT_FFTSHIFTF64)", &fftShift<tqacc::SPixelF64>},
    {TQ_FASTLET_FFT_FFTSHIFTF32, "fsr.fastletRemove(TQ_FASTLET_FFT_FFTSHIFTF32)", &fftShift<tqacc::SPixelF32>},
    {TQ_FASTLET_FFT_FFTSHIFTCPXF64, "fsr.fastletRemove(TQ_FASTLET_FFT_FFTSHIFTCPXF64)",
     &fftShift<tqacc::SPixelComplexF64>},
};

}  // namespace

template <typename P>
Result fftShift(const tqacc::CImage2D& imageIn, tqacc::CImage2D& imageOut) {
  TQ_TRACE_SCOPE("tq_en_fft::fftShift");
  // Every precondition before the first row, so that a bad call writes nothing.
  if (imageIn.isNIL()) return TQ_ERROR("Error, the input image is NIL.");
  if (imageIn.widthInPixel() != imageOut.widthInPixel())
    return TQ_ERROR("Error, the input and output images must have the same width dimension.");
  if (imageIn.heightInPixel() != imageOut.heightInPixel())
    return TQ_ERROR("Error, the input and output images must have the same height dimension.");
  if (imageIn.info().type != tqacc::PixelTypeFor<P>()) return TQ_ERROR("Unsupported pixel type.");
  if (imageOut.info().type != imageIn.info().type)
    return TQ_ERROR("Error, the input and output images must have the same pixel type.");
  if (imageOut.isReadOnly()) return TQ_ERROR("Output image is read-only.");
  const uint64_t w = imageIn.widthInPixel(), h = imageIn.heightInPixel();
  if (0 == h) return true;
  const uint64_t sx = w / 2, sy = h / 2;
  const uint64_t cx = w - sx, cy = h - sy;
  tqacc::CImage2DPixelReader<P> reader(imageIn);
  tqacc::CImage2DPixelWriter<P> writer(imageOut);
  for (uint64_t y = 0; y < h; ++y) {
    auto expR = reader.scanlineAt(0, y);
    if (expR.isError()) return RowFailed(expR.error());
    auto expW = writer.scanlineAt(0, y < cy ? y + sy : y - cy);
    if (expW.isError()) return RowFailed(expW.error());
    const P* in = expR.get();
    P* out = expW.get();
    // Columns 0 .. cx-1 move right by sx, the rest to the start.
    std::memcpy(out + sx, in, cx * sizeof(P));
    std::memcpy(out, in + cx, sx * sizeof(P));
  }
  return true;
}

template Result fftShift<tqacc::SPixelF64>(const tqacc::CImage2D&, tqacc::CImage2D&);
template Result fftShift<tqacc::SPixelF32>(const tqacc::CImage2D&, tqacc::CImage2D&);
template Result fftShift<tqacc::SPixelComplexF64>(const tqacc::CImage2D&, tqacc::CImage2D&);

void fastlet_FFTshift() {
  TQ_TRACE_SCOPE("tq_en_fft::fastlet_FFTshift");
  for (const auto& op : kSHIFTS) detail::AddFastlet<FnFFTShift>(op.name, FnFFTShift(op.body), ___ct);
}

void remove_fastlet_FFTshift() {
  TQ_TRACE_SCOPE("tq_en_fft::remove_fastlet_FFTshift");
  for (const auto& op : kSHIFTS) detail::RemoveFastlet(op.name, op.removal, ___ct);
}

}  // namespace tq_en_fft
