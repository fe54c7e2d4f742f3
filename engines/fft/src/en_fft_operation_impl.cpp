// The FFT operation object: mode, checks, work folder, complex working images, FFTW plans and
// the conversion of the result (the per-pixel passes are in en_fft_operation_impl_pixels.cpp).
#include "en_fft_operation_impl.h"

#include <fftw3.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "acc_image2d_reader.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "core_abort.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_trace.h"

TQ_TRACE_MODULE("en_fft_operation_impl");

namespace tq_en_fft {

namespace {

using tqacc::CImage2D;

// FFTW's planner is not reentrant: plans of both precisions are made and destroyed under this
// one lock; running a plan needs no lock.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// The two FFTW interfaces behind one name per call.
template <typename F>
struct SFftw;
template <>
struct SFftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static Plan Plan2D(int n0, int n1, Complex* in, Complex* out, int sign) {
    return fftwf_plan_dft_2d(n0, n1, in, out, sign, FFTW_ESTIMATE);
  }
  static Plan Many(int rank, const int* n, int howmany, Complex* in, const int* inembed, int istride, int idist,
                   Complex* out, const int* onembed, int ostride, int odist, int sign) {
    return fftwf_plan_many_dft(rank, n, howmany, in, inembed, istride, idist, out, onembed, ostride, odist, sign,
                               FFTW_ESTIMATE);
  }
  static void ExecuteDft(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
  static void Destroy(Plan p) { fftwf_destroy_plan(p); }
};
template <>
struct SFftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static Plan Plan2D(int n0, int n1, Complex* in, Complex* out, int sign) {
    return fftw_plan_dft_2d(n0, n1, in, out, sign, FFTW_ESTIMATE);
  }
  static Plan Many(int rank, const int* n, int howmany, Complex* in, const int* inembed, int istride, int idist,
                   Complex* out, const int* onembed, int ostride, int odist, int sign) {
    return fftw_plan_many_dft(rank, n, howmany, in, inembed, istride, idist, out, onembed, ostride, odist, sign,
                              FFTW_ESTIMATE);
  }
  static void ExecuteDft(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
  static void Destroy(Plan p) { fftw_destroy_plan(p); }
};


// Sides and pitches are handed to FFTW as int.
bool FitsInt(uint64_t v) { return v <= static_cast<uint64_t>(INT_MAX); }

// Plans, runs and destroys one transform; make() returns the plan under the lock.
template <typename F, typename Make>
Result RunPlan(const Make& make, typename SFftw<F>::Complex* in, typename SFftw<F>::Complex* out, bool reportOnOut,
               const tqcore::CCoreTrace& ___ct) {
  typename SFftw<F>::Plan plan;
  {
    std::lock_guard<std::mutex> guard(PlannerLock());
    plan = make();
  }
  if (nullptr == plan) {
    if (reportOnOut) tqcore::CConsole::GetInstance().out("FFTW plan creation failed.\n");
    return TQ_ERROR("Cannot created fft plan.");
  }
  SFftw<F>::ExecuteDft(plan, in, out);
  {
    std::lock_guard<std::mutex> guard(PlannerLock());
    SFftw<F>::Destroy(plan);
  }
  return true;
}

template <typename F>
Result Transform2D(const SBlock& in, uint64_t w, uint64_t h, int mode, const SBlock& out,
                   const tqcore::CCoreTrace& ___ct) {
  auto* pIn = reinterpret_cast<typename SFftw<F>::Complex*>(in.pData);
  auto* pOut = reinterpret_cast<typename SFftw<F>::Complex*>(out.pData);
  const int n[2] = {static_cast<int>(h), static_cast<int>(w)};
  if (in.szPitch == w && out.szPitch == w)
    return RunPlan<F>([&] { return SFftw<F>::Plan2D(n[0], n[1], pIn, pOut, mode); }, pIn, pOut, false, ___ct);
  // Rows at a pitch (sub-images): the same transform over the embedding arrays.
  const int inEmbed[2] = {static_cast<int>(h), static_cast<int>(in.szPitch)};
  const int outEmbed[2] = {static_cast<int>(h), static_cast<int>(out.szPitch)};
  return RunPlan<F>([&] { return SFftw<F>::Many(2, n, 1, pIn, inEmbed, 1, 0, pOut, outEmbed, 1, 0, mode); }, pIn,
                    pOut, false, ___ct);
}

template <typename F>
Result Transform1D(const SBlock& in, uint64_t w, uint64_t h, bool directionIsCol, int mode, const SBlock& out,
                   const tqcore::CCoreTrace& ___ct) {
  auto* pIn = reinterpret_cast<typename SFftw<F>::Complex*>(in.pData);
  auto* pOut = reinterpret_cast<typename SFftw<F>::Complex*>(out.pData);
  // Rows: length width, one per row, adjacent samples. Columns: length height, samples one
  // row apart, one per column.
  const int length = static_cast<int>(directionIsCol ? w : h);
  const int count = static_cast<int>(directionIsCol ? h : w);
  const int inStride = directionIsCol ? 1 : static_cast<int>(in.szPitch);
  const int inDist = directionIsCol ? static_cast<int>(in.szPitch) : 1;
  const int outStride = directionIsCol ? 1 : static_cast<int>(out.szPitch);
  const int outDist = directionIsCol ? static_cast<int>(out.szPitch) : 1;
  return RunPlan<F>(
      [&] {
        return SFftw<F>::Many(1, &length, count, pIn, nullptr, inStride, inDist, pOut, nullptr, outStride, outDist,
                              mode);
      },
      pIn, pOut, true, ___ct);
}

// The pixel block of a complex working image: pixel (0, 0) and the row pitch, taken from the
// rows' own addresses (a whole image: the width; a sub-image: its parent's pitch). Rows that
// do not lie at one pitch cannot be handed to FFTW.
template <typename Access, typename Image>
tqcore::CExpected<SBlock> BlockOf(Image& image, const char* nullMessage, const tqcore::CCoreTrace& ___ct) {
  Access access(image);
  auto* p0 = const_cast<unsigned char*>(access.unsafeScanlineAt(0, 0));
  if (nullptr == p0) return TQ_ERROR(nullMessage);
  const uint64_t h = image.heightInPixel();
  const uint64_t depth = image.depthInBytes();
  SBlock block;
  block.pData = p0;
  block.szPitch = image.widthInPixel();
  if (h < 2 || 0 == depth) return block;
  const unsigned char* p1 = access.unsafeScanlineAt(0, 1);
  const unsigned char* pLast = access.unsafeScanlineAt(0, h - 1);
  if (nullptr == p1 || nullptr == pLast || p1 < p0 || 0 != (p1 - p0) % depth)
    return TQ_ERROR("Image rows are not evenly spaced");
  block.szPitch = static_cast<uint64_t>(p1 - p0) / depth;
  if (block.szPitch < image.widthInPixel() || pLast != p0 + (h - 1) * block.szPitch * depth)
    return TQ_ERROR("Image rows are not evenly spaced");
  return block;
}

bool IsComplexFloat(tqacc::PixelType t) { return tqacc::CPXF32 == t || tqacc::CPXF64 == t; }
bool IsRealFloat(tqacc::PixelType t) { return tqacc::REAL32 == t || tqacc::REAL64 == t; }
bool IsAccepted(tqacc::PixelType t) { return t >= tqacc::RGB16 && t <= tqacc::REAL64; }
bool Is64Family(tqacc::PixelType t) { return tqacc::REAL64 == t || tqacc::CPXF64 == t; }

}  // namespace

bool TemporaryImagesInRAM() {
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  const std::string global = services.service<tqcore::CCSGlobals>().get<std::string>("IMG.tmp.inRAM", "NO");
  const std::string value = services.service<tqcore::CCSConfiguration>().get<std::string>("IMG.tmp.inRAM", global);
  return value == "YES";
}

CSoOperationImpl::CSoOperationImpl() = default;
CSoOperationImpl::~CSoOperationImpl() = default;

tqcore::CExpected<int> CSoOperationImpl::m_algoSelect(tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::m_algoSelect");
  std::optional<tqcore::CError> failed;
  const std::string mode = tqcore::PGet<std::string>(properties, "MODE", "error",
                                                     [&](const std::string&, const tqcore::CError& e) { failed = e; });
  if (failed) return *failed;
  if (0 == tqcore::CByteString::Compare(mode.c_str(), "DIRECT")) return -1;
  if (0 == tqcore::CByteString::Compare(mode.c_str(), "INVERSE")) return 1;
  return TQ_ERROR("Error. The MODE property must be a string. The allowed values are DIRECT or INVERSE.");
}

Result CSoOperationImpl::m_maxDim(const CImage2D& imageIn, uint64_t& width, uint64_t& height) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::m_maxDim");
  width = imageIn.widthInPixel();
  height = imageIn.heightInPixel();
  return true;
}

Result CSoOperationImpl::m_inputValidation(const CImage2D& imageIn, const CImage2D& imageOut, int mode,
                                           uint64_t& width, uint64_t& height) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::m_inputValidation");
  if (imageIn.isNIL()) return TQ_ERROR("Error. The input image is NIL.");
  const tqacc::PixelType tIn = imageIn.info().type;
  const tqacc::PixelType tOut = imageOut.info().type;
  if (-1 == mode) {
    if (!IsAccepted(tIn))
      return TQ_ERROR(
          "Only GRAY8, GRAY16, RGB16, RGB24, BGR24, RGBA, ABGR, CPXI16, CPXU16, CPXI32, CPXU32, REAL32, REAL64, "
          "CPXF32 or CPXF64 input images allowed");
    if (!IsComplexFloat(tOut)) return TQ_ERROR("Only CPXF32 or CPXF64 output images allowed");
    if (tqacc::CPXF64 == tOut && !Is64Family(tIn))
      return TQ_ERROR(
          "Error. Input GRAY8, GRAY16, RGB16, RGB24, BGR24, RGBA, ABGR, CPXI16, CPXU16, CPXI32, CPXU32, REAL32 or "
          "CPXF32 image require an output complex image with 32 bit depth.");
    if (tqacc::CPXF32 == tOut && Is64Family(tIn))
      return TQ_ERROR("Error. Input REAL64 or CPXF64 image require an output complex image with 64 bit depth.");
  } else {
    if (!IsComplexFloat(tIn)) return TQ_ERROR("Only CPXF32 or CPXF64 input images allowed");
    if (!IsComplexFloat(tOut) && !IsRealFloat(tOut))
      return TQ_ERROR("Only CPXF32, CPXF64, REAL32 or REAL64 output images allowed");
    if ((tqacc::REAL32 == tOut || tqacc::CPXF32 == tOut) && tqacc::CPXF64 == tIn)
      return TQ_ERROR("Only CPXF32 input images allowed for output REAL32 or CPXF32");
    if ((tqacc::REAL64 == tOut || tqacc::CPXF64 == tOut) && tqacc::CPXF32 == tIn)
      return TQ_ERROR("Only CPXF64 input images allowed for output REAL64 or CPXF64");
  }
  if (imageIn.widthInPixel() != imageOut.widthInPixel() || imageIn.heightInPixel() != imageOut.heightInPixel())
    return TQ_ERROR("Error, input and output image must be the same dimension.");
  // The result is written into the caller's image: a read-only one is refused here rather
  // than reported by the first writer bound to it.
  if (imageOut.isReadOnly()) return TQ_ERROR("Output image is read-only.");
  return m_maxDim(imageIn, width, height);
}

Result CSoOperationImpl::convertInputReal2Complex(const CImage2D& imageIn, const char* folder, int mode,
                                                  CImage2D& complexIn, uint64_t width, uint64_t height) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::convertInputReal2Complex");
  const tqacc::PixelType t = imageIn.info().type;
  if (-1 != mode || IsComplexFloat(t)) {
    complexIn = imageIn;
    return true;
  }
  constexpr const char* kNAME = "inReal2ComplexImg";
  auto convert = [&]() -> tqcore::CExpected<CImage2D> {
    switch (t) {
#define TQ_EN_FFT_CONVERT(record, code, out) \
  case tqacc::code:                          \
    return conv2Complex<tqacc::record, tqacc::out>(imageIn, kNAME, folder, width, height);
      TQ_EN_FFT_CONVERT(SPixelRGB16, RGB16, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelGray8, GRAY8, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelGray16, GRAY16, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelRGB24, RGB24, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelBGR24, BGR24, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelRGBA, RGBA, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelABGR, ABGR, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelF32, REAL32, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelComplexI16, CPXI16, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelComplexU16, CPXU16, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelComplexI32, CPXI32, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelComplexU32, CPXU32, SPixelComplexF32)
      TQ_EN_FFT_CONVERT(SPixelF64, REAL64, SPixelComplexF64)
#undef TQ_EN_FFT_CONVERT
      default:
        return TQ_ERROR("Unsupported pixel type");
    }
  };
  auto made = convert();
  if (made.isError()) return made.error();
  complexIn = made.get();
  return true;
}

Result CSoOperationImpl::createOutputComplexImg(CImage2D& imageOut, const char* folder, int mode, CImage2D& complexOut,
                                                uint64_t width, uint64_t height) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::createOutputComplexImg");
  const bool inRAM = TemporaryImagesInRAM();
  const tqacc::PixelType t = imageOut.info().type;
  if (1 == mode && IsRealFloat(t)) {
    std::string name;
    auto made = tqacc::CImage2DUtility::NewTempImage(folder, "outComplexImg", tqacc::REAL32 == t ? "CPXF32" : "CPXF64",
                                                     {width, height}, inRAM, name);
    if (made.isError()) return made.error();
    complexOut = made.get();
    return true;
  }
  complexOut = imageOut;
  return true;
}

Result CSoOperationImpl::fft(const CImage2D& complexIn, const SBlock& inputBlock, uint64_t width, uint64_t height,
                             int mode, const SBlock& outputBlock) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::fft");
  if (!FitsInt(width) || !FitsInt(height) || !FitsInt(inputBlock.szPitch) || !FitsInt(outputBlock.szPitch))
    return TQ_ERROR("Error, image side above the transform limit of 2147483647 pixels.");
  switch (complexIn.info().type) {
    case tqacc::CPXF32:
      return Transform2D<float>(inputBlock, width, height, mode, outputBlock, ___ct);
    case tqacc::CPXF64:
      return Transform2D<double>(inputBlock, width, height, mode, outputBlock, ___ct);
    default:
      return TQ_ERROR("Only CPXF32 or CPXF64 input images allowed");
  }
}

Result CSoOperationImpl::fft1d(const CImage2D& complexIn, const SBlock& inputBlock, uint64_t width, uint64_t height,
                               const bool& directionIsCol, int mode, const SBlock& outputBlock) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::fft1d");
  if (!FitsInt(width) || !FitsInt(height) || !FitsInt(inputBlock.szPitch) || !FitsInt(outputBlock.szPitch))
    return TQ_ERROR("Error, image side above the transform limit of 2147483647 pixels.");
  const bool flag = directionIsCol;
  switch (complexIn.info().type) {
    case tqacc::CPXF32:
      return Transform1D<float>(inputBlock, width, height, flag, mode, outputBlock, ___ct);
    case tqacc::CPXF64:
      return Transform1D<double>(inputBlock, width, height, flag, mode, outputBlock, ___ct);
    default:
      return TQ_ERROR("Only CPXF32 or CPXF64 input images allowed");
  }
}

Result CSoOperationImpl::convertOutputComplex2Real(CImage2D& complexOut, int mode, CImage2D& imageOut, uint64_t width,
                                                   uint64_t height) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::convertOutputComplex2Real");
  if (-1 == mode) return true;
  switch (imageOut.info().type) {
    case tqacc::REAL32:
      return complex2Real<tqacc::SPixelComplexF32>(complexOut, imageOut, width, height);
    case tqacc::REAL64:
      return complex2Real<tqacc::SPixelComplexF64>(complexOut, imageOut, width, height);
    case tqacc::CPXF32:
      return normalization<tqacc::SPixelComplexF32>(complexOut, width, height);
    case tqacc::CPXF64:
      return normalization<tqacc::SPixelComplexF64>(complexOut, width, height);
    default:
      return TQ_ERROR("Unsupported pixel type");
  }
}

Result CSoOperationImpl::convertOutputComplex2Real_1d(CImage2D& complexOut, int mode, CImage2D& imageOut,
                                                      uint64_t width, uint64_t height, const bool& directionIsCol) {
  TQ_TRACE_SCOPE("tq_en_fft::CSoOperationImpl::convertOutputComplex2Real_1d");
  if (-1 == mode) return true;
  switch (imageOut.info().type) {
    case tqacc::REAL32:
      return complex2Real_1d<tqacc::SPixelComplexF32>(complexOut, imageOut, width, height, directionIsCol);
    case tqacc::REAL64:
      return complex2Real_1d<tqacc::SPixelComplexF64>(complexOut, imageOut, width, height, directionIsCol);
    case tqacc::CPXF32:
      return normalization_1d<tqacc::SPixelComplexF32>(complexOut, width, height, directionIsCol);
    case tqacc::CPXF64:
      return normalization_1d<tqacc::SPixelComplexF64>(complexOut, width, height, directionIsCol);
    default:
      return TQ_ERROR("Unsupported pixel type");
  }
}

template <bool kOneD>
Result CSoOperationImpl::run(const CImage2D& imageIn, const bool& directionIsCol, tqcore::CProperties& properties,
                             CImage2D& imageOut) {
  TQ_TRACE_SCOPE(kOneD ? "tq_en_fft::CSoOperationImpl::execute2" : "tq_en_fft::CSoOperationImpl::execute");
  auto expMode = m_algoSelect(properties);
  if (expMode.isError()) return expMode.error();
  const int mode = expMode.get();
  uint64_t width = 0, height = 0;
  auto valid = m_inputValidation(imageIn, imageOut, mode, width, height);
  if (valid.isError()) return valid.error();

  std::optional<tqcore::CError> noDir;
  const std::string folder = tqcore::PGet<std::string>(
      properties, "WORK_DIR", "tmp_fft", [&](const std::string&, const tqcore::CError& e) { noDir = e; });
  if (noDir) ___ct.logW(nullptr, "Warning, create default tmp_fft working directory for computation purpose.");
  auto& os = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>();
  auto exists = os.directoryExists(folder.c_str());
  if (exists.isError()) {
    const std::string message = exists.error().message();
    auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(buffer.first, buffer.second, "on CSoOperationImpl::execute E=%s\n", message.c_str()));
    auto created = os.createDirectory(folder.c_str());
    if (created.isError()) return created.error();
  }

  CImage2D complexIn, complexOut;
  auto converted = convertInputReal2Complex(imageIn, folder.c_str(), mode, complexIn, width, height);
  if (converted.isError()) return converted.error();
  auto prepared = createOutputComplexImg(imageOut, folder.c_str(), mode, complexOut, width, height);
  if (prepared.isError()) return prepared.error();
  auto outputBlock = BlockOf<tqacc::CImage2DWriter>(complexOut, "Output pixel pointer is NULL", ___ct);
  if (outputBlock.isError()) return outputBlock.error();
  // The input is only read (FFTW keeps the input of an out-of-place complex plan), so a
  // read-only image is taken through a read-only accessor.
  auto inputBlock = BlockOf<tqacc::CImage2DReader>(complexIn, "Input pixel pointer is NULL", ___ct);
  if (inputBlock.isError()) return inputBlock.error();

  Result transformed = kOneD ? fft1d(complexIn, inputBlock.get(), width, height, directionIsCol, mode, outputBlock.get())
                             : fft(complexIn, inputBlock.get(), width, height, mode, outputBlock.get());
  if (transformed.isError()) return transformed.error();
  Result result = kOneD ? convertOutputComplex2Real_1d(complexOut, mode, imageOut, width, height, directionIsCol)
                        : convertOutputComplex2Real(complexOut, mode, imageOut, width, height);
  if (result.isError()) return result.error();
  auto done = tqcore::PSet<int>(properties, "DONE", 1);
  if (done.isError()) return done.error();
  auto rows = tqcore::PSet<int>(properties, "heightOut", static_cast<int>(height));
  if (rows.isError()) return rows.error();
  return true;
}

Result CSoOperationImpl::execute(const CImage2D& imageIn, tqcore::CProperties& properties, CImage2D& imageOut) {
  const bool unused = false;
  return run<false>(imageIn, unused, properties, imageOut);
}

Result CSoOperationImpl::execute2(const CImage2D& imageIn, const bool& directionIsCol, tqcore::CProperties& properties,
                                  CImage2D& imageOut) {
  return run<true>(imageIn, directionIsCol, properties, imageOut);
}

}  // namespace tq_en_fft
