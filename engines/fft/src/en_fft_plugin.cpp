// Entry points of the FFT engine plug-in: the registrars at init, the removers in the same
// order at teardown.
#include "en_fft_fastlet.h"

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  tq_en_fft::fastlet_fft();
  tq_en_fft::fastlet_fft1d();
  tq_en_fft::fastlet_FFTshift();
  tq_en_fft::fastlet_fft_zero_padding();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  tq_en_fft::remove_fastlet_fft();
  tq_en_fft::remove_fastlet_fft1d();
  tq_en_fft::remove_fastlet_FFTshift();
  tq_en_fft::remove_fastlet_fft_zero_padding();
}
