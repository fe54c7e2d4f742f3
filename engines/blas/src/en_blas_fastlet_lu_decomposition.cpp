// BLAS::LU: Gaussian elimination in place with implicit (row-scaled) partial pivoting; the
// index vector records the successive row interchanges, the parity their count.
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_lu_decomposition");

namespace tq_en_blas {

namespace {

using LuEntry = Result (*)(AM&, AM&, int&);

// Every row's largest magnitude must reach the smallest positive normal value of the floating
// types; an integer row must hold a non-zero element.
template <typename T>
bool Negligible(double big) {
  if constexpr (std::is_same_v<T, int>) {
    return big == 0.0;
  } else {
    return std::fabs(big - 0.0) < static_cast<double>(SElement<T>::kTINY);
  }
}

template <typename T>
Result luEntry(const char* name, AM& a, AM& indx, int& d) {
  TQ_TRACE_SCOPE(name);
  using P = typename SElement<T>::Pixel;
  Matrix<T> ma;
  IndexVector mi;
  if (auto exp = detail::Bind<T, P>(a, ma, ___ct); exp.isError()) return exp.error();
  if (auto exp = detail::Bind<unsigned int, tqacc::SPixelRGBA>(indx, mi, ___ct); exp.isError()) return exp.error();
  auto exp = luDecomposition<T>(ma, mi, d);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, LuEntry> luDecMap = {
    {"f32", [](AM& a, AM& i, int& d) { return luEntry<float>("luf32", a, i, d); }},
    {"f64", [](AM& a, AM& i, int& d) { return luEntry<double>("luf64", a, i, d); }},
    {"i32", [](AM& a, AM& i, int& d) { return luEntry<int>("lui32", a, i, d); }},
};

}  // namespace

template <typename T>
Result luDecomposition(Matrix<T>& a, IndexVector& indx, int& d) {
  TQ_TRACE_SCOPE("tq_en_blas::luDecomposition");
  using A = SArith<T>;
  const uint64_t n = a.nrows();
  // The rows are walked over n columns and indx over n elements: a caller's shape mistake is
  // an error here, before anything is written, not a range report in the middle.
  if (a.ncols() < n) return TQ_ERROR("Error, input images must be square");
  if (indx.ncols() < n) return TQ_ERROR("Error, index vector too short");
  d = 1;
  if (n == 0) return true;

  auto made = detail::ScratchImage(n, 1, tqacc::PixelTypeFor<typename SElement<T>::Pixel>(), ___ct);
  if (made.isError()) return made.error();
  Matrix<T> vv(made.get());
  auto vvRow = vv[0];

  // Every row is scaled before anything is written, so a singular matrix leaves all untouched.
  for (uint64_t i = 0; i < n; ++i) {
    const auto row = std::as_const(a)[i];
    double big = 0.0;
    for (uint64_t j = 0; j < n; ++j) {
      const double x = std::fabs(static_cast<double>(tqblas::PixelToElement<T>(row[j])));
      if (x > big) big = x;
    }
    if (Negligible<T>(big)) return TQ_ERROR("Singular matrix in LUdcmp");
    Set<T>(vvRow, i, static_cast<T>(1.0 / big));
  }

  auto idx = indx[0];
  for (uint64_t k = 0; k < n; ++k) {
    T big = T(0);
    uint64_t imax = k;
    for (uint64_t i = k; i < n; ++i) {
      const T temp = A::Mul(Get<T>(vvRow, i), A::Abs(Get<T>(a[i], k)));
      if (temp > big) {
        big = temp;
        imax = i;
      }
    }
    if (imax != k) {
      auto rowMax = a[imax];
      auto rowK = a[k];
      for (uint64_t j = 0; j < n; ++j) std::swap(rowMax[j], rowK[j]);
      d = -d;
      Set<T>(vvRow, imax, Get<T>(vvRow, k));
    }
    idx[k] = tqblas::ElementToPixel<unsigned int, tqacc::SPixelRGBA>(static_cast<unsigned int>(imax));
    auto rowK = a[k];
    if (Get<T>(rowK, k) == T(0)) Set<T>(rowK, k, SElement<T>::kTINY);
    const T pivot = Get<T>(rowK, k);
    for (uint64_t i = k + 1; i < n; ++i) {
      auto rowI = a[i];
      const T temp = A::Div(Get<T>(rowI, k), pivot);
      Set<T>(rowI, k, temp);
      for (uint64_t j = k + 1; j < n; ++j) Set<T>(rowI, j, A::Sub(Get<T>(rowI, j), A::Mul(temp, Get<T>(rowK, j))));
    }
  }
  return true;
}

template Result luDecomposition<double>(Matrix<double>&, IndexVector&, int&);
template Result luDecomposition<float>(Matrix<float>&, IndexVector&, int&);
template Result luDecomposition<int>(Matrix<int>&, IndexVector&, int&);

Result luDecSet(const std::string& key, AM& a, AM& indx, int& d) {
  TQ_TRACE_SCOPE("tq_en_blas::luDecSet");
  return detail::Dispatch(luDecMap, key, ___ct, a, indx, d);
}

void fastlet_lu_decomposition() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_lu_decomposition");
  const FnLU callable = [](const std::string& key, AM& a, AM& indx, int& d) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_lu_decomposition::<lambda>::operator()");
    return detail::Report(luDecSet(key, a, indx, d), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_LU, callable, ___ct);
}

void remove_fastlet_lu_decomposition() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_lu_decomposition");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_LU, "fsr.fastletRemove(TQ_FASTLET_BLAS_LU)", ___ct);
}

}  // namespace tq_en_blas
