#pragma once
// The linear-algebra engine as its callers see it: the names under which its operations are
// registered (module "en_blas") and the callable types to look them up with
// (tqacc::CCSFastletRegistry::__fastlet). Images serve as matrices: element (i, j) is the pixel
// in column j of row i.
//
// Operation-type keys: "f64" (double in REAL64 pixels), "f32" (float in REAL32 pixels), "i32"
// (32-bit signed integer in RGBA pixels); BLAS::NORM2 takes "norm2f64", "norm2f32",
// "norm2i32". Every matrix handed to a keyed operation must have the pixel type its key names
// (the LU index vector: RGBA), else the operation fails with "Matrix pixel type does not match
// the operation type.".
#include <functional>
#include <string>

#include "acc_image2d.h"
#include "blas_abstract_matrix.h"
#include "blas_dynamic_matrix.h"
#include "blas_dynamic_vector.h"
#include "core_buffer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_text_auto.h"

namespace tq_en_blas {

inline constexpr const char* TQ_FASTLET_BLAS_BACKSLASH = "BLAS::BACKSLASH";
inline constexpr const char* TQ_FASTLET_BLAS_COND = "BLAS::COND";
inline constexpr const char* TQ_FASTLET_BLAS_INV = "BLAS::INV";
inline constexpr const char* TQ_FASTLET_BLAS_LU = "BLAS::LU";
inline constexpr const char* TQ_FASTLET_BLAS_MATRIX_PRODUCT = "BLAS::MATRIX_PRODUCT";
inline constexpr const char* TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS = "BLAS::MATRIX_PRODUCT_ROWS";
inline constexpr const char* TQ_FASTLET_BLAS_MAT_VEC_PROD = "BLAS::MATVECPROD";
inline constexpr const char* TQ_FASTLET_BLAS_POWELL = "BLAS::POWELL";
inline constexpr const char* TQ_FASTLET_BLAS_NORM2 = "BLAS::NORM2";
inline constexpr const char* TQ_FASTLET_BLAS_SVD = "BLAS::SVD";
inline constexpr const char* TQ_FASTLET_BLAS_TRANSPOSE = "BLAS::TRANSPOSE";
inline constexpr const char* TQ_FASTLET_BLAS_INTERP_1D = "BLAS::INTERP_1D";

// Module name of every registration.
inline constexpr const char* kMODULE = "en_blas";

using Result = tqcore::CExpected<bool, tqcore::CError>;
using AM = tqblas::CAbstractMatrix;

// (key, A, b, x): x = A\b, least squares for A with at least as many rows as columns, minimum
// norm otherwise. b is a column of rows(A) elements, x receives columns(A) elements in row order.
// "f32" computes in double and rounds x to float; "i32" is refused by the products
// ("unsupported pixel type").
using FnBackslash = std::function<Result(const std::string&, const AM&, const AM&, AM&)>;
// (objective, start point, result): a local minimum of the objective, a function of a one-row
// matrix of doubles, found from the start; the result's row 0 receives it on convergence only.
using FnPowell = std::function<Result(const std::function<double(const tqblas::CMatrix<double, tqacc::SPixelF64>&)>&,
                                      const tqblas::CMatrix<double, tqacc::SPixelF64>&,
                                      tqblas::CMatrix<double, tqacc::SPixelF64>&)>;
// (key, matrix factorised in place, index vector of successive interchanges, parity)
using FnLU = std::function<Result(const std::string&, AM&, AM&, int&)>;
// (key, A overwritten by its left singular vectors, U, w, V): A = U·diag(w)·Vᵀ with w
// non-increasing. U may be smaller than A (it receives A's leading block); w needs a row of at
// least n = columns(A) elements, V n x n.
using FnSVD = std::function<Result(const std::string&, AM&, AM&, AM&, AM&)>;
// (key, A, result): the condition number (BLAS::COND) or the 2-norm (BLAS::NORM2) of A.
using FnCond = std::function<Result(const std::string&, AM&, double&)>;
// (key, input matrix consumed into its LU factors, inverse)
using FnInv = std::function<Result(const std::string&, AM&, AM&)>;
// (A, B, C): C = A·B (BLAS::MATRIX_PRODUCT) or C = A·Bᵀ (BLAS::MATRIX_PRODUCT_ROWS).
using FnProduct = std::function<Result(const tqacc::CImage2D&, const tqacc::CImage2D&, tqacc::CImage2D&)>;
// (A, x, transpose flag, y): A·x or Aᵀ·x appended to y.
using FnMatVec = std::function<Result(const tqacc::CImage2D&, const tqcore::CBuffer&, bool, tqcore::CBuffer&)>;
// (input, output): output = inputᵀ, pixels copied whole.
using FnTranspose = std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&)>;
// (x table, y table, point, "linear" or "neville", degree for "neville")
using FnInterp1D =
    std::function<tqcore::CExpected<double, tqcore::CError>(const tqblas::CVector<double>&, const tqblas::CVector<double>&,
                                                            const double&, const tqcore::CAutoText<256>&, const int&)>;

}  // namespace tq_en_blas
