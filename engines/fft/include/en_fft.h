#pragma once
// The FFT engine as its callers see it: the names under which its operations are registered
// (module "en_fft"), the callable types to look them up with
// (tqacc::CCSFastletRegistry::__fastlet) and its two script keywords.
//
// Modes: "DIRECT" (forward, unscaled) and "INVERSE" (backward, divided once by the number of
// points of one transform), case-sensitive. Output images exist before the call with their
// final pixel type and the input's size; only FFT::FFTZEROPAD returns a new image.
#include <cstdint>
#include <functional>
#include <string>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_vec_inlines.h"

namespace tq_en_fft {

inline constexpr const char* TQ_FASTLET_FFT_FFT = "FFT::FFT";
inline constexpr const char* TQ_FASTLET_FFT_FFT1D = "FFT::FFT1D";
inline constexpr const char* TQ_FASTLET_FFT_FFTSHIFTF64 = "FFT::FFTSHIFTF64";
inline constexpr const char* TQ_FASTLET_FFT_FFTSHIFTF32 = "FFT::FFTSHIFTF32";
inline constexpr const char* TQ_FASTLET_FFT_FFTSHIFTCPXF64 = "FFT::FFTSHIFTCPXF64";
inline constexpr const char* TQ_FASTLET_FFT_FFTZEROPAD = "FFT::FFTZEROPAD";
// The image-2D engine's circular shift, which the zero padding calls by name.
inline constexpr const char* TQ_FASTLET_IMAGE2D_CIRCULAR_SHIFT = "IMAGE2D::CIRCULAR_SHIFT";

// Module name of every registration.
inline constexpr const char* kMODULE = "en_fft";

// Script keywords (the asterisk is part of the text).
inline constexpr const char* kKEYWORD_FFT = "algorithm.*.fft";
inline constexpr const char* kKEYWORD_FFT1D = "algorithm.*.fft1d";

using Result = tqcore::CExpected<bool, tqcore::CError>;

// (input, mode, work folder, output, processed height): the 2-D transform of the whole input.
// REAL64 and CPXF64 inputs transform into CPXF64, every other type into CPXF32; an inverse
// takes a complex input into a complex or real output of its precision. On success the
// processed height receives the input's height.
using FnFFT = std::function<Result(const tqacc::CImage2D&, const char*, const char*, tqacc::CImage2D&, uint64_t&)>;
// (input, mode, work folder, direction flag, output, processed height): one 1-D transform per
// row (flag true, length = width) or per column (flag false, length = height).
using FnFFT1D =
    std::function<Result(const tqacc::CImage2D&, const char*, const char*, const bool&, tqacc::CImage2D&, uint64_t&)>;
// (input, output): the spectrum centred, output ((x + W/2) mod W, (y + H/2) mod H) = input (x, y),
// for REAL64, REAL32 and CPXF64 images of one size.
using FnFFTShift = std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&)>;
// (input, in RAM, work folder, factors, shift of the spectrum's placement, shift before the
// inverse, names of the intermediate images): the input enlarged by the factors through its
// spectrum; REAL32 for real, grey and colour inputs, CPXF32 for complex ones.
using FnFFTZeroPad = std::function<tqcore::CExpected<tqacc::CImage2D, tqcore::CError>(
    const tqacc::CImage2D&, bool, const std::string&, const tqmath::Vec<unsigned int, 2>&,
    const tqmath::Vec<int64_t, 2>&, const tqmath::Vec<int64_t, 2>&, tqcore::CProperties&)>;
// (input, output, shift) of IMAGE2D::CIRCULAR_SHIFT.
using FnCircularShift =
    std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&, const tqmath::Vec<int64_t, 2>&)>;

}  // namespace tq_en_fft
