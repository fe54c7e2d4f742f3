// BLAS::INV: the input is factorised in place through BLAS::LU and the factored system is
// solved against the identity, column by column, into the output.
#include <string>
#include <unordered_map>

#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_inverse");

namespace tq_en_blas {

namespace {

using InvEntry = Result (*)(AM&, AM&);

template <typename T>
Result invEntry(const char* name, AM& a, AM& y) {
  TQ_TRACE_SCOPE(name);
  using P = typename SElement<T>::Pixel;
  Matrix<T> ma, my;
  if (auto exp = detail::Bind<T, P>(a, ma, ___ct); exp.isError()) return exp.error();
  if (auto exp = detail::Bind<T, P>(y, my, ___ct); exp.isError()) return exp.error();
  auto exp = inv<T>(ma, my, SElement<T>::kKEY);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, InvEntry> invMap = {
    {"f32", [](AM& a, AM& y) { return invEntry<float>("invf32", a, y); }},
    {"f64", [](AM& a, AM& y) { return invEntry<double>("invf64", a, y); }},
    {"i32", [](AM& a, AM& y) { return invEntry<int>("invi32", a, y); }},
};

}  // namespace

template <typename T>
Result inv(Matrix<T>& a, Matrix<T>& y, const std::string& key) {
  TQ_TRACE_SCOPE("tq_en_blas::inv");
  if (y.isNIL()) return TQ_ERROR("Error, input image is NIL");
  if (a.isNIL()) return TQ_ERROR("Error, input image is NIL");
  if (y.ncols() != a.ncols()) return TQ_ERROR("Error, incompatible input images (different columns)");
  if (y.nrows() != a.nrows()) return TQ_ERROR("Error, incompatible input images (different rows)");
  if (y.ncols() != a.nrows()) return TQ_ERROR("Error, input images must be square");
  if (y.image().isReadOnly()) return TQ_ERROR("Output image is read-only.");
  const uint64_t n = y.ncols();

  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const FnLU lu = fsr.__fastlet<FnLU>(TQ_FASTLET_BLAS_LU, ___ct);
  auto made = detail::ScratchImage(n, 1, tqacc::RGBA, ___ct);
  if (made.isError()) return made.error();
  IndexVector indx(made.get());
  int d = 1;
  auto expLU = lu(key, a, indx, d);
  if (expLU.isError()) return expLU.error();

  for (uint64_t i = 0; i < n; ++i) {
    auto row = y[i];
    for (uint64_t j = 0; j < n; ++j) Set<T>(row, j, T(0));
    Set<T>(row, i, T(1));
  }
  auto exp = solveMat<T>(y, y, indx, a);
  if (exp.isError()) return exp.error();
  return true;
}

template <typename T>
Result solveMat(Matrix<T>& b, Matrix<T>& x, IndexVector& indx, Matrix<T>& lu) {
  TQ_TRACE_SCOPE("tq_en_blas::solveMat");
  const uint64_t n = indx.ncols();
  const uint64_t m = b.ncols();
  if (n == 0) return TQ_ERROR("LUdcmp::solve bad sizes");
  auto made = detail::ScratchImage(n, 1, tqacc::PixelTypeFor<typename SElement<T>::Pixel>(), ___ct);
  if (made.isError()) return made.error();
  Matrix<T> xx(made.get());
  if (b.nrows() != n || x.nrows() != n || x.ncols() != b.ncols()) return TQ_ERROR("LUdcmp::solve bad sizes");
  auto xxRow = xx[0];
  for (uint64_t j = 0; j < m; ++j) {
    for (uint64_t i = 0; i < n; ++i) Set<T>(xxRow, i, Get<T>(std::as_const(b)[i], j));
    auto exp = solveVec<T>(xx, xx, indx, lu);
    if (exp.isError()) return exp.error();
    for (uint64_t i = 0; i < n; ++i) Set<T>(x[i], j, Get<T>(xxRow, i));
  }
  return true;
}

template <typename T>
Result solveVec(Matrix<T>& b, Matrix<T>& x, IndexVector& indx, Matrix<T>& lu) {
  TQ_TRACE_SCOPE("tq_en_blas::solveVec");
  using A = SArith<T>;
  const uint64_t n = indx.ncols();
  if (b.ncols() != n || x.ncols() != n || n == 0) return TQ_ERROR("LUdcmp::solve bad sizes");
  if (lu.nrows() < n || lu.ncols() < n) return TQ_ERROR("LUdcmp::solve bad sizes");
  const auto idx = std::as_const(indx)[0];
  for (uint64_t i = 0; i < n; ++i) {
    if (tqblas::PixelToElement<unsigned int>(idx[i]) >= n) return TQ_ERROR("LUdcmp::solve bad index");
  }
  if constexpr (std::is_integral_v<T>) {
    // An integer quotient by zero would trap; factors made by BLAS::LU never hold a zero pivot.
    for (uint64_t i = 0; i < n; ++i)
      if (Get<T>(std::as_const(lu)[i], i) == 0) return TQ_ERROR("Integer division by zero in LUdcmp::solve");
  }
  auto xr = x[0];
  if (&b != &x) {
    const auto br = std::as_const(b)[0];
    for (uint64_t i = 0; i < n; ++i) Set<T>(xr, i, Get<T>(br, i));
  }
  uint64_t ii = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const auto row = std::as_const(lu)[i];
    const uint64_t ip = tqblas::PixelToElement<unsigned int>(idx[i]);
    T sum = Get<T>(xr, ip);
    Set<T>(xr, ip, Get<T>(xr, i));
    if (ii != 0) {
      for (uint64_t j = ii - 1; j < i; ++j) sum = A::Sub(sum, A::Mul(Get<T>(row, j), Get<T>(xr, j)));
    } else if (!A::IsZero(sum)) {
      ii = i + 1;
    }
    Set<T>(xr, i, sum);
  }
  for (uint64_t i = n; i-- > 0;) {
    const auto row = std::as_const(lu)[i];
    T sum = Get<T>(xr, i);
    for (uint64_t j = i + 1; j < n; ++j) sum = A::Sub(sum, A::Mul(Get<T>(row, j), Get<T>(xr, j)));
    Set<T>(xr, i, A::Div(sum, Get<T>(row, i)));
  }
  return true;
}

#define TQ_EN_BLAS_INVERSE_INSTANCE(T)                                                 \
  template Result inv<T>(Matrix<T>&, Matrix<T>&, const std::string&);                  \
  template Result solveMat<T>(Matrix<T>&, Matrix<T>&, IndexVector&, Matrix<T>&); \
  template Result solveVec<T>(Matrix<T>&, Matrix<T>&, IndexVector&, Matrix<T>&);
TQ_EN_BLAS_INVERSE_INSTANCE(double)
TQ_EN_BLAS_INVERSE_INSTANCE(float)
TQ_EN_BLAS_INVERSE_INSTANCE(int)
#undef TQ_EN_BLAS_INVERSE_INSTANCE

Result invSet(const std::string& key, AM& a, AM& y) {
  TQ_TRACE_SCOPE("tq_en_blas::invSet");
  return detail::Dispatch(invMap, key, ___ct, a, y);
}

void fastlet_inverse() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_inverse");
  const FnInv callable = [](const std::string& key, AM& a, AM& y) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_inverse::<lambda>::operator()");
    return detail::Report(invSet(key, a, y), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_INV, callable, ___ct);
}

void remove_fastlet_inverse() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_inverse");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_INV, "fsr.fastletRemove(TQ_FASTLET_BLAS_INV)", ___ct);
}

}  // namespace tq_en_blas
