// FFT::FFT1D, its registration and its keyword "algorithm.*.fft1d".
#include "en_fft_fastlet.h"

TQ_TRACE_MODULE("en_fft_fastlet_fft1d");

namespace tq_en_fft {

Result fft1D(const tqacc::CImage2D& imageIn, const char* mode, const char* workDir, const bool& directionIsCol,
             tqacc::CImage2D& imageOut, uint64_t& heightOut) {
  TQ_TRACE_SCOPE("tq_en_fft::fft1D");
  return detail::RunOperation(true, imageIn, mode, workDir, directionIsCol, imageOut, heightOut, ___ct);
}

void fastlet_fft1d() {
  TQ_TRACE_SCOPE("tq_en_fft::fastlet_fft1d");
  detail::AddFastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D, FnFFT1D(fft1D), ___ct);
  detail::RegisterKeyword(
      kKEYWORD_FFT1D, true,
      [](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
        TQ_TRACE_SCOPE("tq_en_fft::fastlet_fft1d::handler");
        return detail::RunKeyword(item, true, ___ct);
      },
      ___ct);
}

void remove_fastlet_fft1d() {
  TQ_TRACE_SCOPE("tq_en_fft::remove_fastlet_fft1d");
  detail::RemoveFastlet(TQ_FASTLET_FFT_FFT1D, "fsr.fastletRemove(TQ_FASTLET_FFT_FFT1D)", ___ct);
}

}  // namespace tq_en_fft
