#pragma once
// What the engine's source modules share: the registrars and removers, the routines behind the
// registered names (the tests call them directly), and the helpers every registration,
// dispatcher and element-type entry is made of.
#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "acc_service_registry_fastlet.h"
#include "blas_dynamic_matrix.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_blas.h"

namespace tq_en_blas {

void fastlet_inverse();
void remove_fastlet_inverse();
void fastlet_lu_decomposition();
void remove_fastlet_lu_decomposition();
void fastlet_matrix_product();
void remove_fastlet_matrix_product();
void fastlet_matrix_product_rows();
void remove_fastlet_matrix_product_rows();
void fastlet_matrix_vector_product();
void remove_fastlet_matrix_vector_product();
void fastlet_back_slash();
void remove_fastlet_back_slash();
void fastlet_cond();
void remove_fastlet_cond();
void fastlet_minimization_powell();
void remove_fastlet_minimization_powell();
void fastlet_norm_p2();
void remove_fastlet_norm_p2();
void fastlet_svd();
void remove_fastlet_svd();
void fastlet_transpose();
void remove_fastlet_transpose();
void fastlet_interp_1d();
void remove_fastlet_interp_1d();

// The three element types of the keyed operations: pixel record, key, and the value that
// replaces an exactly zero pivot.
template <typename T>
struct SElement;
template <>
struct SElement<double> {
  using Pixel = tqacc::SPixelF64;
  static constexpr const char* kKEY = "f64";
  static constexpr double kTINY = 2.2250738585072014e-308;
};
template <>
struct SElement<float> {
  using Pixel = tqacc::SPixelF32;
  static constexpr const char* kKEY = "f32";
  static constexpr float kTINY = 1.1754943508222875e-38f;
};
template <>
struct SElement<int> {
  using Pixel = tqacc::SPixelRGBA;
  static constexpr const char* kKEY = "i32";
  static constexpr int kTINY = INT_MIN;
};

template <typename T>
using Matrix = tqblas::CMatrix<T, typename SElement<T>::Pixel>;
// The LU index vector: one row of unsigned 32-bit integers in RGBA pixels.
using IndexVector = tqblas::CMatrix<unsigned int, tqacc::SPixelRGBA>;

// Arithmetic of one element type. Integers compute in 32-bit two's complement: products and
// differences wrap, quotients truncate toward zero and INT_MIN / -1 wraps to INT_MIN. A zero
// integer divisor is the caller's to rule out (Div is never reached with one).
template <typename T>
struct SArith {
  static T Mul(T a, T b) { return a * b; }
  static T Sub(T a, T b) { return a - b; }
  static T Div(T a, T b) { return a / b; }
  static T Abs(T a) { return a < T(0) ? -a : a; }
  static bool IsZero(T a) { return a == T(0); }
};
template <>
struct SArith<int> {
  static int Mul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
  static int Sub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
  static int Div(int a, int b) { return (a == INT_MIN && b == -1) ? INT_MIN : a / b; }
  static int Abs(int a) { return a < 0 ? Sub(0, a) : a; }
  static bool IsZero(int a) { return a == 0; }
};

template <typename T>
T Get(const tqcore::CPointerRange<typename SElement<T>::Pixel>& row, uint64_t j) {
  return tqblas::PixelToElement<T>(row[j]);
}
template <typename T>
T Get(const tqcore::CPointerRange<const typename SElement<T>::Pixel>& row, uint64_t j) {
  return tqblas::PixelToElement<T>(row[j]);
}
template <typename T>
void Set(const tqcore::CPointerRange<typename SElement<T>::Pixel>& row, uint64_t j, T value) {
  row[j] = tqblas::ElementToPixel<T, typename SElement<T>::Pixel>(value);
}

// LU factorisation in place (a: n = height rows, index vector of at least n elements).
template <typename T>
Result luDecomposition(Matrix<T>& a, IndexVector& indx, int& d);
// Inverse of A into y through BLAS::LU with the key; A is left holding its factors.
template <typename T>
Result inv(Matrix<T>& a, Matrix<T>& y, const std::string& key);
// Solves lu·X = b column by column into x (b and x may be one matrix).
template <typename T>
Result solveMat(Matrix<T>& b, Matrix<T>& x, IndexVector& indx, Matrix<T>& lu);
// Solves lu·x = b on row 0 of b and x (which may be one vector).
template <typename T>
Result solveVec(Matrix<T>& b, Matrix<T>& x, IndexVector& indx, Matrix<T>& lu);

// Golub–Reinsch decomposition in place: a (m rows) becomes U, w's row 0 the n unsorted singular
// values, v the n x n right singular vectors.
template <typename T>
Result decompose(uint64_t m, Matrix<T>& a, Matrix<T>& v, Matrix<T>& w, T eps);
// Sorts w[0 .. n-1] non-increasing with the columns of u and v and gives each pair its sign.
template <typename T>
Result reorder(uint64_t m, uint64_t n, Matrix<T>& u, Matrix<T>& v, Matrix<T>& w);
// The operation's driver: decompose, reorder, A's leading block into u.
template <typename T>
Result svd(Matrix<T>& a, Matrix<T>& u, Matrix<T>& w, Matrix<T>& v);
// The condition number and the largest singular value of a, through BLAS::SVD with the key.
template <typename T>
Result condition_normp2(Matrix<T>& a, double& cond, double& norm, const std::string& key);

// x = a\b through the engine's operations (the key is T's, "f32" computes in double).
template <typename T>
Result back_slash(Matrix<T>& a, Matrix<T>& b, Matrix<T>& x);

#define TQ_EN_BLAS_EXTERN(T)                                                                   \
  extern template Result luDecomposition<T>(Matrix<T>&, IndexVector&, int&);                   \
  extern template Result inv<T>(Matrix<T>&, Matrix<T>&, const std::string&);                   \
  extern template Result solveMat<T>(Matrix<T>&, Matrix<T>&, IndexVector&, Matrix<T>&); \
  extern template Result solveVec<T>(Matrix<T>&, Matrix<T>&, IndexVector&, Matrix<T>&);       \
  extern template Result decompose<T>(uint64_t, Matrix<T>&, Matrix<T>&, Matrix<T>&, T);        \
  extern template Result reorder<T>(uint64_t, uint64_t, Matrix<T>&, Matrix<T>&, Matrix<T>&);   \
  extern template Result svd<T>(Matrix<T>&, Matrix<T>&, Matrix<T>&, Matrix<T>&);               \
  extern template Result condition_normp2<T>(Matrix<T>&, double&, double&, const std::string&); \
  extern template Result back_slash<T>(Matrix<T>&, Matrix<T>&, Matrix<T>&);
TQ_EN_BLAS_EXTERN(double)
TQ_EN_BLAS_EXTERN(float)
TQ_EN_BLAS_EXTERN(int)
#undef TQ_EN_BLAS_EXTERN

// Dispatchers of the keyed operations.
Result luDecSet(const std::string& key, AM& a, AM& indx, int& d);
Result invSet(const std::string& key, AM& a, AM& y);
Result bkslSet(const std::string& key, const AM& a, const AM& b, AM& x);
Result svdSet(const std::string& key, AM& a, AM& u, AM& w, AM& v);
Result condSet(const std::string& key, AM& a, double& cond);
Result norm2Set(const std::string& key, AM& a, double& norm);

Result matrixProduct(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c);
Result matrixProductRows(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& c);
Result matrixVectorProduct(const tqacc::CImage2D& a, const tqcore::CBuffer& x, bool transpose, tqcore::CBuffer& y);
Result transpose(const tqacc::CImage2D& in, tqacc::CImage2D& out);
tqcore::CExpected<double, tqcore::CError> interp1d(const tqblas::CVector<double>& x, const tqblas::CVector<double>& y,
                                                   const double& point, const tqcore::CAutoText<256>& method,
                                                   const int& degree);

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

// The line "E [%s] @%u == %s (C=%s)\n" of a registered callable that returns an error.
void PrintError(const tqcore::CCoreTrace& callable, unsigned line, const tqcore::CError& error);

// The callable of a keyed operation: the dispatcher's value becomes true, its error is printed
// and handed on.
inline Result Report(Result&& exp, const tqcore::CCoreTrace& callable, unsigned line) {
  if (!exp.isError()) return true;
  const tqcore::CError error = exp.error();
  PrintError(callable, line, error);
  return error;
}

// The "Error: %s\n" line and the error of an image operation given a pixel type it has no
// arithmetic for.
Result Unsupported(const tqcore::CCoreTrace& ___ct);

// The entry of the key, or the error "Unmapped operation type." in the dispatcher's scope.
template <typename Map, typename... Args>
Result Dispatch(const Map& map, const std::string& key, const tqcore::CCoreTrace& ___ct, Args&&... args) {
  const auto it = map.find(key);
  if (it == map.end()) return TQ_ERROR("Unmapped operation type.");
  return it->second(std::forward<Args>(args)...);
}

// The image behind an abstract matrix of any of the numeric library's instances, or null.
const tqacc::CImage2D* ImageOf(const AM& m);

// A view of m as a matrix of T sharing its pixels. A NIL m gives an empty view; a matrix of
// another pixel type than P's is the error every keyed operation returns for it.
template <typename T, typename P>
tqcore::CExpected<bool> Bind(const AM& m, tqblas::CMatrix<T, P>& view, const tqcore::CCoreTrace& ___ct) {
  if (m.isNIL()) return true;
  const tqacc::CImage2D* image = ImageOf(m);
  if (m.pixelType() != tqacc::PixelTypeFor<P>() || image == nullptr)
    return TQ_ERROR("Matrix pixel type does not match the operation type.");
  view = tqblas::CMatrix<T, P>(*image);
  return true;
}

// A one-layer image in memory, for the scratch rows and vectors of one call.
tqcore::CExpected<tqacc::CImage2D> ScratchImage(uint64_t width, uint64_t height, tqacc::PixelType type,
                                                const tqcore::CCoreTrace& ___ct);

// "Output image is read-only." when the image may not be written.
inline tqcore::CExpected<bool> Writable(const tqacc::CImage2D& image, const tqcore::CCoreTrace& ___ct) {
  if (image.isReadOnly()) return TQ_ERROR("Output image is read-only.");
  return true;
}

}  // namespace detail

}  // namespace tq_en_blas
