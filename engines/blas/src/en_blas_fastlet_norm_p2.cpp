// BLAS::NORM2: the spectral norm, the largest singular value, from the worker of BLAS::COND.
#include <string>
#include <unordered_map>

#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_norm_p2");

namespace tq_en_blas {

namespace {

template <typename T>
Result matNorm_p2(Matrix<T>& a, double& norm, const std::string& key) {
  TQ_TRACE_SCOPE("tq_en_blas::matNorm_p2");
  double cond = 0.0;
  return condition_normp2<T>(a, cond, norm, key);
}

using NormEntry = Result (*)(AM&, double&);

template <typename T>
Result norm2Entry(const char* name, AM& a, double& norm) {
  TQ_TRACE_SCOPE(name);
  Matrix<T> ma;
  if (auto exp = detail::Bind<T, typename SElement<T>::Pixel>(a, ma, ___ct); exp.isError()) return exp.error();
  auto exp = matNorm_p2<T>(ma, norm, SElement<T>::kKEY);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, NormEntry> norm2Map = {
    {"norm2f32", [](AM& a, double& r) { return norm2Entry<float>("norm2f32", a, r); }},
    {"norm2f64", [](AM& a, double& r) { return norm2Entry<double>("norm2f64", a, r); }},
    {"norm2i32", [](AM& a, double& r) { return norm2Entry<int>("norm2i32", a, r); }},
};

}  // namespace

Result norm2Set(const std::string& key, AM& a, double& norm) {
  TQ_TRACE_SCOPE("tq_en_blas::norm2Set");
  return detail::Dispatch(norm2Map, key, ___ct, a, norm);
}

void fastlet_norm_p2() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_norm_p2");
  const FnCond callable = [](const std::string& key, AM& a, double& norm) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_norm_p2::<lambda>::operator()");
    return detail::Report(norm2Set(key, a, norm), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_NORM2, callable, ___ct);
}

void remove_fastlet_norm_p2() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_norm_p2");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_NORM2, "fsr.fastletRemove(TQ_FASTLET_BLAS_NORM2)", ___ct);
}

}  // namespace tq_en_blas
