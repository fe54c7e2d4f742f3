#pragma once
// Dense matrices whose elements are the pixels of a one-layer image: element (i, j) is pixel j
// of scan line i. Elements are stored as values of the pixel record P and presented as T.
//
// Stored values. Where P's storage is at least as wide as T the value of T is kept exactly
// (short, signed char and unsigned short in GRAY16, int and unsigned int in RGBA, unsigned
// char in GRAY8, double in F64, float in F64). Where P is narrower the stored value is P's:
// unsigned int in GRAY16 or GRAY8 saturates at 65535 resp. 255, double in F32 is rounded to
// float. Conversions from double into an integer element type (scalar product) saturate at
// the type's limits, and NaN gives 0.
//
// A matrix is empty (NIL image), wraps an image made elsewhere, or owns a registration of its
// image in the image registry (Empty, From), which it removes when it ends. The members and
// operators are compiled once per instance of the table below in the library.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "blas_abstract_matrix.h"
#include "blas_export.h"
#include "core_pointer_range.h"

namespace tqblas {

// (element type, pixel record) of every matrix instance the library compiles.
#define TQBLAS_FLOATING_MATRIX_INSTANCES(X) \
  X(double, tqacc::SPixelF64) X(float, tqacc::SPixelF32) X(double, tqacc::SPixelF32) X(float, tqacc::SPixelF64)
#define TQBLAS_GRAY16_MATRIX_INSTANCES(X) \
  X(short, tqacc::SPixelGray16)           \
  X(signed char, tqacc::SPixelGray16) X(unsigned short, tqacc::SPixelGray16) X(unsigned int, tqacc::SPixelGray16)
#define TQBLAS_RGBA_GRAY8_MATRIX_INSTANCES(X) \
  X(unsigned int, tqacc::SPixelRGBA)          \
  X(int, tqacc::SPixelRGBA) X(unsigned char, tqacc::SPixelGray8) X(unsigned int, tqacc::SPixelGray8)
#define TQBLAS_MATRIX_INSTANCES(X) \
  TQBLAS_FLOATING_MATRIX_INSTANCES(X) TQBLAS_GRAY16_MATRIX_INSTANCES(X) TQBLAS_RGBA_GRAY8_MATRIX_INSTANCES(X)

// The one value a pixel record stores (Q is P or const P).
template <typename P>
struct PixelStorage;
#define TQBLAS_PIXEL_STORAGE(P, S, field) \
  template <>                             \
  struct PixelStorage<P> {                \
    using type = S;                       \
    template <typename Q>                 \
    static auto& ref(Q& p) {              \
      return field;                       \
    }                                     \
  };
TQBLAS_PIXEL_STORAGE(tqacc::SPixelF64, double, p.f8Px)
TQBLAS_PIXEL_STORAGE(tqacc::SPixelF32, float, p.f4Px)
TQBLAS_PIXEL_STORAGE(tqacc::SPixelGray16, uint16_t, p.u2Px)
TQBLAS_PIXEL_STORAGE(tqacc::SPixelGray8, uint8_t, p.btPx)
TQBLAS_PIXEL_STORAGE(tqacc::SPixelRGBA, uint32_t, p.px.u4Word)
#undef TQBLAS_PIXEL_STORAGE

// v converted into T: floating types by a plain conversion; integer types saturate at their
// limits, NaN gives 0 and other values are cut toward zero.
template <typename T, typename V>
constexpr T SaturatingCast(V v) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else if constexpr (std::is_floating_point_v<V>) {
    if (std::isnan(v)) return T(0);
    if (v <= static_cast<V>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<V>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  } else {
    if (std::cmp_less(v, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (std::cmp_greater(v, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  }
}

// An element into its pixel: integer values of T that fit P's storage width keep their bits
// (and come back unchanged); wider ones saturate.
template <typename T, typename P>
P ElementToPixel(T value) {
  using S = typename PixelStorage<P>::type;
  P p{};
  if constexpr (std::is_integral_v<T> && std::is_integral_v<S> && sizeof(T) <= sizeof(S)) {
    PixelStorage<P>::ref(p) = static_cast<S>(value);
  } else {
    PixelStorage<P>::ref(p) = SaturatingCast<S>(value);
  }
  return p;
}

template <typename T, typename P>
T PixelToElement(const P& pixel) {
  return static_cast<T>(PixelStorage<P>::ref(pixel));
}

template <typename T, typename P>
class CMatrix : public CAbstractMatrix {
 public:
  using Element = T;
  using Pixel = P;

  CMatrix() = default;
  // Wraps the image (sharing its pixels). An image of another pixel type than P's gives an
  // empty matrix and a console line.
  explicit CMatrix(const tqacc::CImage2D& image);
  CMatrix(CMatrix&& other) noexcept;
  CMatrix& operator=(CMatrix&& other) noexcept;
  CMatrix(const CMatrix&) = delete;
  CMatrix& operator=(const CMatrix&) = delete;
  ~CMatrix() override;

  // nrows x ncols elements equal to fill, registered. Zero or above 32-bit sizes, or a failed
  // creation or registration, give an empty matrix and a console line.
  static CMatrix Empty(uint64_t nrows, uint64_t ncols, const T& fill);
  // A registered matrix with the dimensions and elements of src.
  static CMatrix From(const CMatrix& src);

  // Row i for writing (a read-only image is refused by the pixel writer) and for reading; a row
  // that cannot be had is an empty range.
  tqcore::CPointerRange<P> operator[](uint64_t i);
  tqcore::CPointerRange<const P> operator[](uint64_t i) const;

  std::pair<uint64_t, uint64_t> size() const override { return {ncols(), nrows()}; }
  uint64_t nrows() const override { return m_image.heightInPixel(); }
  uint64_t ncols() const override { return m_image.widthInPixel(); }
  bool isNIL() const override { return m_image.isNIL(); }
  bool isReserved() const override { return false; }
  tqacc::PixelType pixelType() const override { return m_image.info().type; }
  // Every element with tqcore::ToString at the precision and a space, a line per row, on the
  // console's error channel.
  void print(int precision) override;

  const tqacc::CImage2D& image() const { return m_image; }
  tqacc::CImage2D& image() { return m_image; }
  bool isRegistered() const { return 1 == m_iRegistered; }

 private:
  void release();

  tqacc::CImage2D m_image;
  int32_t m_iRegistered = 0;
};

// Matrix product; a dimension mismatch or a failure goes to the thread's error handler and
// gives an empty matrix. Floating terms with an exact-zero factor are left out.
template <typename T, typename P>
CMatrix<T, P> operator*(const CMatrix<T, P>& a, const CMatrix<T, P>& b);
// Every element times x; empty (silently) when nothing can be made.
template <typename T, typename P>
CMatrix<T, P> operator*(double x, const CMatrix<T, P>& m);
// Element-wise sum in T; empty (silently) on a size mismatch.
template <typename T, typename P>
CMatrix<T, P> operator+(const CMatrix<T, P>& a, const CMatrix<T, P>& b);

#define TQBLAS_EXTERN_MATRIX(T, P)                                                                \
  extern template class TQBLAS_API CMatrix<T, P>;                                                 \
  extern template TQBLAS_API CMatrix<T, P> operator*(const CMatrix<T, P>&, const CMatrix<T, P>&); \
  extern template TQBLAS_API CMatrix<T, P> operator*(double, const CMatrix<T, P>&);               \
  extern template TQBLAS_API CMatrix<T, P> operator+(const CMatrix<T, P>&, const CMatrix<T, P>&);
TQBLAS_MATRIX_INSTANCES(TQBLAS_EXTERN_MATRIX)
#undef TQBLAS_EXTERN_MATRIX

}  // namespace tqblas
