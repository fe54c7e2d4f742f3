#pragma once
// What the engine's source modules share: the registrars and removers, the routines behind the
// registered names (the tests call them directly) and the helpers every registration and
// keyword is made of.
#include <cstdint>
#include <string>

#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_script_abstract.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_fft.h"

namespace tq_en_fft {

void fastlet_fft();
void remove_fastlet_fft();
void fastlet_fft1d();
void remove_fastlet_fft1d();
void fastlet_FFTshift();
void remove_fastlet_FFTshift();
void fastlet_fft_zero_padding();
void remove_fastlet_fft_zero_padding();

// Bodies of FFT::FFT and FFT::FFT1D.
Result fft2D(const tqacc::CImage2D& imageIn, const char* mode, const char* workDir, tqacc::CImage2D& imageOut,
             uint64_t& heightOut);
Result fft1D(const tqacc::CImage2D& imageIn, const char* mode, const char* workDir, const bool& directionIsCol,
             tqacc::CImage2D& imageOut, uint64_t& heightOut);

// The forward spectrum shift of one pixel record (SPixelF64, SPixelF32, SPixelComplexF64).
template <typename P>
Result fftShift(const tqacc::CImage2D& imageIn, tqacc::CImage2D& imageOut);
extern template Result fftShift<tqacc::SPixelF64>(const tqacc::CImage2D&, tqacc::CImage2D&);
extern template Result fftShift<tqacc::SPixelF32>(const tqacc::CImage2D&, tqacc::CImage2D&);
extern template Result fftShift<tqacc::SPixelComplexF64>(const tqacc::CImage2D&, tqacc::CImage2D&);

// Zero padding: the pipeline, the input's float copy and the spectrum's placement.
tqcore::CExpected<tqacc::CImage2D> Factory_FFTZEROPAD(const tqacc::CImage2D& imageIn, bool bInRam,
                                                      const std::string& strWorkDir,
                                                      const tqmath::Vec<unsigned int, 2>& vFactor,
                                                      const tqmath::Vec<int64_t, 2>& vPadShift,
                                                      const tqmath::Vec<int64_t, 2>& vBackShift,
                                                      tqcore::CProperties& propTmpImages);
tqcore::CExpected<tqacc::CImage2D> img2float32(const tqacc::CImage2D& imageIn, const std::string& strWorkDir,
                                               const char* name, bool bInRam, std::string& path);
Result zeroPadding(const tqacc::CImage2D& imageIn, tqacc::CImage2D& imageOut, const tqmath::Vec<unsigned int, 2>& vFactor,
                   const tqmath::Vec<int64_t, 2>& vPadShift);

namespace detail {

// Adds the callable under the name unless the name is bound; a failed addition is the bug
// "expFAdd.isError()" in the registrar's scope.
template <typename Fn>
void AddFastlet(const char* name, const Fn& callable, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(name)) return;
  auto expFAdd = fsr.fastletAdd<Fn>(name, callable, kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

// Removes the name when it is bound; a failure is logged as "%s E=%s" with the call's text.
void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct);

// Registers the keyword's handler and descriptor ("user.direction_is_col" for the 1-D one);
// a failed registration is the bug "exp.isError()".
void RegisterKeyword(const char* keyword, bool oneD, const tqcore::CAbstractScript::KeywordHandler& handler,
                     const tqcore::CCoreTrace& ___ct);

// The body of FFT::FFT (oneD false) and FFT::FFT1D: one operation object and parameter set per
// call; errors are created in the body's scope.
Result RunOperation(bool oneD, const tqacc::CImage2D& imageIn, const char* mode, const char* workDir,
                    const bool& directionIsCol, tqacc::CImage2D& imageOut, uint64_t& heightOut,
                    const tqcore::CCoreTrace& ___ct);

// A keyword statement run through the named operation (FFT::FFT or FFT::FFT1D).
Result RunKeyword(tqcore::CAbstractScript::Item& item, bool oneD, const tqcore::CCoreTrace& ___ct);

}  // namespace detail

}  // namespace tq_en_fft
