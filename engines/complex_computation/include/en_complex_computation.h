#pragma once
// The complex computation engine as its callers see it: the names of its two operations (module
// "en_complex_computation") and the callable types to look them up with
// (tqacc::CCSFastletRegistry::__fastlet). Both take CPXI16, CPXI32, CPXF32 or CPXF64 images and
// write into an output the caller created with the same pixel type and size.
#include <functional>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"

namespace tq_en_complex_computation {

inline constexpr const char* TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG = "COMPLEX_COMPUTATION::CPRODIMG";
inline constexpr const char* TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE = "COMPLEX_COMPUTATION::CPXCONJUGATE";
inline constexpr const char* kMODULE = "en_complex_computation";

using Result = tqcore::CExpected<bool, tqcore::CError>;
// (first, second, output): output = first × second, neither factor conjugated.
using FnComplexProduct = std::function<Result(const tqacc::CImage2D&, const tqacc::CImage2D&, tqacc::CImage2D&)>;
// (input, output): output = conjugate of input; output may be the input itself.
using FnComplexConjugate = std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&)>;

}  // namespace tq_en_complex_computation
