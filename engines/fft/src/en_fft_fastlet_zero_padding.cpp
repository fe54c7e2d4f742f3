// FFT::FFTZEROPAD: an image enlarged by whole factors through its spectrum (forward transform,
// placement in a larger zero spectrum, circular shift, inverse transform).
#include <cstdint>
#include <string>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "core_property_io.h"
#include "en_fft_fastlet.h"
#include "improc_tool.h"

TQ_TRACE_MODULE("en_fft_fastlet_zero_padding");

namespace tq_en_fft {

namespace {

// One intermediate image: created, its name recorded under its key, the properties of the
// image before it copied in.
tqcore::CExpected<tqacc::CImage2D> Intermediate(const std::string& workDir, const char* name, const char* typeName,
                                                uint64_t w, uint64_t h, bool inRam, const tqacc::CImage2D& previous,
                                                tqcore::CProperties& names) {
  std::string path;
  auto made = tqacc::CImage2DUtility::NewTempImage(workDir, name, typeName, {w, h}, inRam, path);
  if (made.isError()) return made.error();
  tqacc::CImage2D image = made.get();
  auto recorded = tqcore::PSet<std::string>(names, name, path);
  if (recorded.isError()) return recorded.error();
  image.properties() = previous.properties();
  return image;
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> img2float32(const tqacc::CImage2D& imageIn, const std::string& strWorkDir,
                                               const char* name, bool bInRam, std::string& path) {
  TQ_TRACE_SCOPE("tq_en_fft::img2float32");
  ___ct.logI(nullptr, "Input image conversion.");
  const tqacc::PixelType t = imageIn.info().type;
  if (t < tqacc::RGB16 || t > tqacc::REAL64) return TQ_ERROR("Unsupported pixel type.");
  const bool complex = t >= tqacc::CPXF32 && t <= tqacc::CPXF64;
  auto made = tqacc::CImage2DUtility::NewTempImage(strWorkDir, name, complex ? "CPXF32" : "REAL32",
                                                   {imageIn.widthInPixel(), imageIn.heightInPixel()}, bInRam, path);
  if (made.isError()) return made.error();
  tqacc::CImage2D image = made.get();
  auto converted = tqacc::CImage2DUtility::ImgTofloat32(image, imageIn);
  if (converted.isError()) return converted.error();
  image.properties() = imageIn.properties();
  return image;
}

Result zeroPadding(const tqacc::CImage2D& imageIn, tqacc::CImage2D& imageOut, const tqmath::Vec<unsigned int, 2>& vFactor,
                   const tqmath::Vec<int64_t, 2>& vPadShift) {
  TQ_TRACE_SCOPE("tq_en_fft::zeroPadding");
  switch (imageIn.info().type) {
#define TQ_EN_FFT_ZERO_PAD(P)                                                         \
  case tqacc::PixelTypeFor<tqacc::P>(): {                                             \
    auto placed = tqimproc::zeroPad<tqacc::P>(imageIn, imageOut, vFactor, vPadShift); \
    if (placed.isError()) return placed.error();                                      \
    return true;                                                                      \
  }
    TQIMPROC_ZERO_PAD_RECORDS(TQ_EN_FFT_ZERO_PAD)
#undef TQ_EN_FFT_ZERO_PAD
    default:
      return TQ_ERROR("Unsupported pixel type.");
  }
}

tqcore::CExpected<tqacc::CImage2D> Factory_FFTZEROPAD(const tqacc::CImage2D& imageIn, bool bInRam,
                                                      const std::string& strWorkDir,
                                                      const tqmath::Vec<unsigned int, 2>& vFactor,
                                                      const tqmath::Vec<int64_t, 2>& vPadShift,
                                                      const tqmath::Vec<int64_t, 2>& vBackShift,
                                                      tqcore::CProperties& propTmpImages) {
  TQ_TRACE_SCOPE("tq_en_fft::Factory_FFTZEROPAD");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const uint64_t w = imageIn.widthInPixel(), h = imageIn.heightInPixel();
  const uint64_t w2 = uint64_t(vFactor.m_v[0]) * w, h2 = uint64_t(vFactor.m_v[1]) * h;
  // Refused before any image exists: a zero factor would ask the image creator for an empty
  // image, a side beyond 32 bits would be cut by the image model.
  if (0 == vFactor.m_v[0] || 0 == vFactor.m_v[1]) return TQ_ERROR("Error, the zero-padding factors must be at least 1.");
  if (w2 > UINT32_MAX || h2 > UINT32_MAX) return TQ_ERROR("Error, the padded image size exceeds the image limits.");
  constexpr const char* kTOO_BIG = "Error. FFT has elaborated only a part of the image because the input is too big.";

  std::string path;
  auto madeFloat = img2float32(imageIn, strWorkDir, "floatImg", bInRam, path);
  if (madeFloat.isError()) return madeFloat.error();
  tqacc::CImage2D floatImg = madeFloat.get();
  auto recorded = tqcore::PSet<std::string>(propTmpImages, "floatImg", path);
  if (recorded.isError()) return recorded.error();

  auto madeFft = Intermediate(strWorkDir, "fftImg", "CPXF32", w, h, bInRam, floatImg, propTmpImages);
  if (madeFft.isError()) return madeFft.error();
  tqacc::CImage2D fftImg = madeFft.get();
  FnFFT transform = fsr.__fastlet<FnFFT>(TQ_FASTLET_FFT_FFT, ___ct);
  uint64_t rows = 0;
  auto forward = transform(floatImg, "DIRECT", strWorkDir.c_str(), fftImg, rows);
  if (forward.isError()) return forward.error();
  if (rows < fftImg.heightInPixel()) return TQ_ERROR(kTOO_BIG);

  auto madePad = Intermediate(strWorkDir, "zeroPadImg", "CPXF32", w2, h2, bInRam, fftImg, propTmpImages);
  if (madePad.isError()) return madePad.error();
  tqacc::CImage2D zeroPadImg = madePad.get();
  auto placed = zeroPadding(fftImg, zeroPadImg, vFactor, vPadShift);
  if (placed.isError()) return placed.error();

  auto madeShift = Intermediate(strWorkDir, "backShift", "CPXF32", w2, h2, bInRam, zeroPadImg, propTmpImages);
  if (madeShift.isError()) return madeShift.error();
  tqacc::CImage2D backShift = madeShift.get();
  FnCircularShift circularShift = fsr.__fastlet<FnCircularShift>(TQ_FASTLET_IMAGE2D_CIRCULAR_SHIFT, ___ct);
  auto shifted = circularShift(zeroPadImg, backShift, vBackShift);
  if (shifted.isError()) return shifted.error();

  auto madeIfft = Intermediate(strWorkDir, "ifftImg", tqacc::PixelTypeToString(floatImg.info().type), w2, h2, bInRam,
                               backShift, propTmpImages);
  if (madeIfft.isError()) return madeIfft.error();
  tqacc::CImage2D ifftImg = madeIfft.get();
  uint64_t rowsBack = 0;
  auto inverse = transform(backShift, "INVERSE", strWorkDir.c_str(), ifftImg, rowsBack);
  if (inverse.isError()) return inverse.error();
  if (rowsBack < ifftImg.heightInPixel()) return TQ_ERROR(kTOO_BIG);
  return ifftImg;
}

void fastlet_fft_zero_padding() {
  TQ_TRACE_SCOPE("tq_en_fft::fastlet_fft_zero_padding");
  detail::AddFastlet<FnFFTZeroPad>(TQ_FASTLET_FFT_FFTZEROPAD, FnFFTZeroPad(Factory_FFTZEROPAD), ___ct);
}

void remove_fastlet_fft_zero_padding() {
  TQ_TRACE_SCOPE("tq_en_fft::remove_fastlet_fft_zero_padding");
  detail::RemoveFastlet(TQ_FASTLET_FFT_FFTZEROPAD, "fsr.fastletRemove(TQ_FASTLET_FFT_FFTZEROPAD)", ___ct);
}

}  // namespace tq_en_fft
