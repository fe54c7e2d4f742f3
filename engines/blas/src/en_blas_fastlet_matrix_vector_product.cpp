// BLAS::MATVECPROD: y = A·x or y = Aᵀ·x, with x and y packed element arrays in byte buffers;
// the result is appended to y's content.
#include <cstring>
#include <string>

#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_matrix_vector_product");

namespace tq_en_blas {

namespace {

// Opens the reader's checked byte access to the product.
template <typename V>
class CVectorReader : public tqcore::CBufferReader {
 public:
  explicit CVectorReader(const tqcore::CBuffer& buffer) : tqcore::CBufferReader(buffer) {}
  using tqcore::CBufferReader::bytePtrAt;
};

template <typename P, typename V>
Result mtxVecProd(const tqacc::CImage2D& a, bool transpose, CVectorReader<V> x, tqcore::CUnsafeBufferWriter y) {
  TQ_TRACE_SCOPE("tq_en_blas::mtxVecProd");
  constexpr uint64_t s = sizeof(V);
  const uint64_t n = x.countInBytes() / s;
  const uint64_t width = a.widthInPixel(), height = a.heightInPixel();
  if (!transpose && n != width) return TQ_ERROR("Image columns number must have same vector buffer size ");
  if (transpose && n != height) return TQ_ERROR("Image rows number must have same vector buffer size ");
  // The whole result must fit in y's free capacity: nothing is appended otherwise.
  const uint64_t length = transpose ? width : height;
  const uint64_t count = y.countInBytes(), capacity = y.capacityInBytes();
  if (capacity < count || (capacity - count) / s < length) return TQ_ERROR("Output buffer has no room for the result");

  tqacc::CImage2DPixelReader<P> reader(a);
  auto element = [&](uint64_t i) -> tqcore::CExpected<V> {
    auto exp = x.bytePtrAt(i * s);
    if (exp.isError()) return exp.error();
    if (exp.get() == nullptr) return TQ_ERROR("Input pointer is NULL");
    V v;
    std::memcpy(&v, exp.get(), s);
    return v;
  };
  auto append = [&](V sum) -> tqcore::CExpected<bool> {
    auto exp = y.writeBytesAt(y.countInBytes(), reinterpret_cast<const unsigned char*>(&sum), s);
    if (exp.isError()) return exp.error();
    if (exp.get() != s) return TQ_ERROR("Output buffer has no room for the result");
    return true;
  };
  const uint64_t outer = transpose ? width : height, inner = transpose ? height : width;
  for (uint64_t o = 0; o < outer; ++o) {
    const P* row = nullptr;
    if (!transpose) {
      auto expRow = reader.scanlineAt(0, o);
      if (expRow.isError()) return expRow.error();
      row = expRow.get();
      if (row == nullptr) return TQ_ERROR("Input scan-line is NULL");
    }
    V sum = V(0);
    for (uint64_t i = 0; i < inner; ++i) {
      auto v = element(i);
      if (v.isError()) return v.error();
      const P* pixel = nullptr;
      if (transpose) {
        auto expPixel = reader.scanlineAt(o, i);
        if (expPixel.isError()) return expPixel.error();
        pixel = expPixel.get();
        if (pixel == nullptr) return TQ_ERROR("Input scan-line is NULL");
      } else {
        pixel = row + i;
      }
      sum += static_cast<V>(tqblas::PixelStorage<P>::ref(*pixel)) * v.get();
    }
    if (auto exp = append(sum); exp.isError()) return exp.error();
  }
  return true;
}

template <typename P, typename V>
Result run(const tqacc::CImage2D& a, const tqcore::CBuffer& x, bool transpose, tqcore::CBuffer& y) {
  return mtxVecProd<P, V>(a, transpose, CVectorReader<V>(x), tqcore::CUnsafeBufferWriter(y));
}

}  // namespace

Result matrixVectorProduct(const tqacc::CImage2D& a, const tqcore::CBuffer& x, bool transpose, tqcore::CBuffer& y) {
  TQ_TRACE_SCOPE("tq_en_blas::matrixVectorProduct");
  if (a.isNIL()) return TQ_ERROR("Error. The input image is NIL");
  if (x.isNIL()) return TQ_ERROR("Error. The input buffer is NIL");
  if (y.isNIL()) return TQ_ERROR("Error. The output buffer is NIL");
  switch (a.info().type) {
    case tqacc::GRAY8:
      return run<tqacc::SPixelGray8, unsigned int>(a, x, transpose, y);
    case tqacc::GRAY16:
      return run<tqacc::SPixelGray16, unsigned int>(a, x, transpose, y);
    case tqacc::REAL32:
      return run<tqacc::SPixelF32, double>(a, x, transpose, y);
    case tqacc::REAL64:
      return run<tqacc::SPixelF64, double>(a, x, transpose, y);
    default:
      return detail::Unsupported(___ct);
  }
}

void fastlet_matrix_vector_product() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_matrix_vector_product");
  const FnMatVec callable = [](const tqacc::CImage2D& a, const tqcore::CBuffer& x, bool transpose,
                               tqcore::CBuffer& y) -> Result { return matrixVectorProduct(a, x, transpose, y); };
  detail::AddFastlet(TQ_FASTLET_BLAS_MAT_VEC_PROD, callable, ___ct);
}

void remove_fastlet_matrix_vector_product() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_matrix_vector_product");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_MAT_VEC_PROD, "fsr.fastletRemove(TQ_FASTLET_BLAS_MAT_VEC_PROD)", ___ct);
}

}  // namespace tq_en_blas
