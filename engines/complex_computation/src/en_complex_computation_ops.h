#pragma once
// What the engine's source modules share: registrars, removers and the per-type routines.
#include "acc_pixel_types.h"
#include "core_trace.h"
#include "en_complex_computation.h"

namespace tq_en_complex_computation {

void fastlet_complex_product_image();
void remove_fastlet_complex_product_image();
void fastlet_complex_conjugate();
void remove_fastlet_complex_conjugate();

// The per-type routines; P is one of SPixelComplexI16, SPixelComplexI32, SPixelComplexF32,
// SPixelComplexF64.
template <typename P>
Result matrixDotProductCF(const tqacc::CImage2D& first, const tqacc::CImage2D& second, tqacc::CImage2D& output);
template <typename P>
Result conj(const tqacc::CImage2D& input, tqacc::CImage2D& output);

// The operations' bodies: the routine of the (first) input's pixel type, or the refusal that the
// routines' checks give for any other type.
Result ComplexProduct(const tqacc::CImage2D& first, const tqacc::CImage2D& second, tqacc::CImage2D& output);
Result ComplexConjugate(const tqacc::CImage2D& input, tqacc::CImage2D& output);

namespace detail {
// Adds the callable under the name unless bound ("expFAdd.isError()" bug on failure); removes
// it when bound (a failure logged "%s E=%s" with the call's text).
void AddFastlet(const char* name, bool product, const tqcore::CCoreTrace& ___ct);
void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct);
}  // namespace detail

}  // namespace tq_en_complex_computation
