// BLAS::COND: the 2-norm condition number σmax/σmin through BLAS::SVD, and the worker it shares
// with BLAS::NORM2, which yields the largest singular value in the same pass.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "blas_matrix_utilities.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_cond");

namespace tq_en_blas {

namespace {

// A singular value as a double; the integer elements are read as unsigned 32-bit values.
template <typename T>
double AsDouble(T value) {
  if constexpr (std::is_same_v<T, int>) {
    return static_cast<double>(static_cast<uint32_t>(value));
  } else {
    return static_cast<double>(value);
  }
}

template <typename T>
tqcore::CExpected<Matrix<T>*> Scratch(Matrix<T>& m, uint64_t width, uint64_t height, const tqcore::CCoreTrace& ___ct) {
  auto made = detail::ScratchImage(width, height, tqacc::PixelTypeFor<typename SElement<T>::Pixel>(), ___ct);
  if (made.isError()) return made.error();
  m = Matrix<T>(made.get());
  return &m;
}

}  // namespace

template <typename T>
Result condition_normp2(Matrix<T>& a, double& cond, double& norm, const std::string& key) {
  static tqcore::CCoreTraceModule ___cm("en_blas_fastlet_cond_normp2", nullptr);
  TQ_TRACE_SCOPE("tq_en_blas::condition_normp2");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const uint64_t m = a.nrows(), n = a.ncols();
  if (a.isNIL() || m == 0 || n == 0) return TQ_ERROR("Empty matrix");
  Matrix<T> copy, u, v, w;
  if (auto exp = Scratch(copy, n, m, ___ct); exp.isError()) return exp.error();
  if (auto exp = tqblas::CMatrixUtilities::Copy(copy, std::as_const(a)); exp.isError()) return exp.error();
  // U no wider than A: the decomposition leaves the left singular vectors in an m x n block.
  if (auto exp = Scratch(u, std::min(m, n), m, ___ct); exp.isError()) return exp.error();
  if (auto exp = Scratch(v, n, n, ___ct); exp.isError()) return exp.error();
  if (auto exp = Scratch(w, std::max(m, n), 1, ___ct); exp.isError()) return exp.error();
  // The values beyond n are not written by the decomposition.
  {
    auto row = w[0];
    for (uint64_t i = 0; i < row.size(); ++i) Set<T>(row, i, T(0));
  }
  const FnSVD decomposition = fsr.__fastlet<FnSVD>(TQ_FASTLET_BLAS_SVD, ___ct);
  auto exp = decomposition(key, copy, u, w, v);
  if (exp.isError()) return exp.error();
  const auto values = std::as_const(w)[0];
  norm = AsDouble(Get<T>(values, 0));
  cond = norm / AsDouble(Get<T>(values, std::min(m, n) - 1));
  return true;
}

template Result condition_normp2<double>(Matrix<double>&, double&, double&, const std::string&);
template Result condition_normp2<float>(Matrix<float>&, double&, double&, const std::string&);
template Result condition_normp2<int>(Matrix<int>&, double&, double&, const std::string&);

namespace {

template <typename T>
Result condition(Matrix<T>& a, double& cond, const std::string& key) {
  static tqcore::CCoreTraceModule ___cm("en_blas_fstlet_cond", nullptr);
  TQ_TRACE_SCOPE("tq_en_blas::condition");
  double norm = 0.0;
  return condition_normp2<T>(a, cond, norm, key);
}

using CondEntry = Result (*)(AM&, double&);

template <typename T>
Result condEntry(const char* name, AM& a, double& cond) {
  TQ_TRACE_SCOPE(name);
  Matrix<T> ma;
  if (auto exp = detail::Bind<T, typename SElement<T>::Pixel>(a, ma, ___ct); exp.isError()) return exp.error();
  auto exp = condition<T>(ma, cond, SElement<T>::kKEY);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, CondEntry> condMap = {
    {"f32", [](AM& a, double& c) { return condEntry<float>("condf32", a, c); }},
    {"f64", [](AM& a, double& c) { return condEntry<double>("condf64", a, c); }},
    {"i32", [](AM& a, double& c) { return condEntry<int>("condi32", a, c); }},
};

}  // namespace

Result condSet(const std::string& key, AM& a, double& cond) {
  TQ_TRACE_SCOPE("tq_en_blas::condSet");
  return detail::Dispatch(condMap, key, ___ct, a, cond);
}

void fastlet_cond() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_cond");
  const FnCond callable = [](const std::string& key, AM& a, double& cond) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_cond::<lambda>::operator()");
    return detail::Report(condSet(key, a, cond), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_COND, callable, ___ct);
}

void remove_fastlet_cond() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_cond");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_COND, "fsr.fastletRemove(TQ_FASTLET_BLAS_COND)", ___ct);
}

}  // namespace tq_en_blas
