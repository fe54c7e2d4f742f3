#pragma once
// tq_en_fft::CSoOperationImpl: one 2-D or batched 1-D FFT request, from the caller's input image
// to the caller's output image (mode, checks, work folder, complex working images, FFTW, the
// result's conversion). One object per request; nothing is kept between calls.
#include <cstdint>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "en_fft.h"

namespace tq_en_fft {

// A pixel block handed to FFTW: the address of pixel (0, 0) and the distance between two rows
// in pixels (the width for a whole image, the parent's row pitch for a sub-image).
struct SBlock {
  unsigned char* pData = nullptr;
  uint64_t szPitch = 0;
};

class CSoOperationImpl {
 public:
  CSoOperationImpl();
  virtual ~CSoOperationImpl();

  // Parameter set: "MODE" ("DIRECT" / "INVERSE"), "WORK_DIR" (default "tmp_fft"); on success
  // "DONE" = 1 and "heightOut" = the input's height are written into it.
  Result execute(const tqacc::CImage2D& imageIn, tqcore::CProperties& properties, tqacc::CImage2D& imageOut);
  Result execute2(const tqacc::CImage2D& imageIn, const bool& directionIsCol, tqcore::CProperties& properties,
                  tqacc::CImage2D& imageOut);

  // -1 for "DIRECT", +1 for "INVERSE".
  tqcore::CExpected<int> m_algoSelect(tqcore::CProperties& properties);
  Result m_inputValidation(const tqacc::CImage2D& imageIn, const tqacc::CImage2D& imageOut, int mode,
                           uint64_t& width, uint64_t& height);
  Result m_maxDim(const tqacc::CImage2D& imageIn, uint64_t& width, uint64_t& height);

  Result convertInputReal2Complex(const tqacc::CImage2D& imageIn, const char* folder, int mode,
                                  tqacc::CImage2D& complexIn, uint64_t width, uint64_t height);
  Result createOutputComplexImg(tqacc::CImage2D& imageOut, const char* folder, int mode, tqacc::CImage2D& complexOut,
                                uint64_t width, uint64_t height);
  Result fft(const tqacc::CImage2D& complexIn, const SBlock& inputBlock, uint64_t width, uint64_t height, int mode,
             const SBlock& outputBlock);
  Result fft1d(const tqacc::CImage2D& complexIn, const SBlock& inputBlock, uint64_t width, uint64_t height,
               const bool& directionIsCol, int mode, const SBlock& outputBlock);
  Result convertOutputComplex2Real(tqacc::CImage2D& complexOut, int mode, tqacc::CImage2D& imageOut, uint64_t width,
                                   uint64_t height);
  Result convertOutputComplex2Real_1d(tqacc::CImage2D& complexOut, int mode, tqacc::CImage2D& imageOut,
                                      uint64_t width, uint64_t height, const bool& directionIsCol);

  // A new complex working image (CPXF64 for REAL64, CPXF32 otherwise) holding the input's
  // top-left width x height pixels; TIn is the input's pixel record, TOut the working one.
  template <typename TIn, typename TOut>
  tqcore::CExpected<tqacc::CImage2D> conv2Complex(const tqacc::CImage2D& imageIn, const char* name,
                                                  const char* folder, uint64_t width, uint64_t height);
  // In place: every finite pixel divided by width x height (by the transform length for _1d).
  // C is SPixelComplexF32 or SPixelComplexF64.
  template <typename C>
  Result normalization(tqacc::CImage2D& image, uint64_t width, uint64_t height);
  template <typename C>
  Result normalization_1d(tqacc::CImage2D& image, uint64_t width, uint64_t height, const bool& directionIsCol);
  // The real parts divided likewise into the REAL32 / REAL64 output (C's precision).
  template <typename C>
  Result complex2Real(const tqacc::CImage2D& complexImg, tqacc::CImage2D& imageOut, uint64_t width, uint64_t height);
  template <typename C>
  Result complex2Real_1d(const tqacc::CImage2D& complexImg, tqacc::CImage2D& imageOut, uint64_t width,
                         uint64_t height, const bool& directionIsCol);

 private:
  template <bool kOneD>
  Result run(const tqacc::CImage2D& imageIn, const bool& directionIsCol, tqcore::CProperties& properties,
             tqacc::CImage2D& imageOut);
};

// "YES" (exactly) in the configuration, or else in the global store, under "IMG.tmp.inRAM".
bool TemporaryImagesInRAM();

}  // namespace tq_en_fft
