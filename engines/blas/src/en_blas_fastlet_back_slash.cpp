// BLAS::BACKSLASH: x = A\b, the least-squares solution (At·A)⁻¹·At·b for A with at least as many
// rows as columns, the minimum-norm solution At·(A·At)⁻¹·b otherwise, with a small diagonal
// loading of A·At when it is badly conditioned. Built from the engine's other operations,
// called by name.
//
// "f32" runs the "f64" steps on double working copies of A and b and stores x rounded to
// float: the products give double results for float images, so a float chain cannot be
// formed. "i32" keeps the integer chain, which the products refuse ("unsupported pixel type"):
// an integer least-squares solve has no meaning.
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_image2d_creator.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet_back_slash");

namespace tq_en_blas {

namespace {

// The element type the steps run in.
template <typename T>
using Work = std::conditional_t<std::is_same_v<T, float>, double, T>;

template <typename W>
tqcore::CExpected<tqacc::CImage2D> Image(uint64_t width, uint64_t height, const tqcore::CCoreTrace& ___ct) {
  return detail::ScratchImage(width, height, tqacc::PixelTypeFor<typename SElement<W>::Pixel>(), ___ct);
}

}  // namespace

template <typename T>
Result back_slash(Matrix<T>& a, Matrix<T>& b, Matrix<T>& x) {
  TQ_TRACE_SCOPE("tq_en_blas::back_slash");
  using W = Work<T>;
  const std::string key = SElement<W>::kKEY;
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const FnTranspose transpose = fsr.__fastlet<FnTranspose>(TQ_FASTLET_BLAS_TRANSPOSE, ___ct);
  const FnProduct product = fsr.__fastlet<FnProduct>(TQ_FASTLET_BLAS_MATRIX_PRODUCT, ___ct);
  const FnInv inverse = fsr.__fastlet<FnInv>(TQ_FASTLET_BLAS_INV, ___ct);
  const FnMatVec matVec = fsr.__fastlet<FnMatVec>(TQ_FASTLET_BLAS_MAT_VEC_PROD, ___ct);
  const FnCond cond = fsr.__fastlet<FnCond>(TQ_FASTLET_BLAS_COND, ___ct);

  if (a.isNIL()) return TQ_ERROR("Error. The input image is NIL");
  if (b.isNIL()) return TQ_ERROR("Error. The input buffer is NIL");
  if (x.isNIL()) return TQ_ERROR("Error. The output buffer is NIL");
  const uint64_t m = a.nrows(), n = a.ncols();
  // b is read as a column of m elements and x receives n elements: nothing beyond either.
  if (b.nrows() != m || b.ncols() != 1) return TQ_ERROR("Incompatible input size from input matrix and constant terms");
  if (x.nrows() * x.ncols() < n) return TQ_ERROR("Incompatible output size from input matrix and solution");
  if (x.image().isReadOnly()) return TQ_ERROR("Output image is read-only.");

  // The system in the working type: A itself, or its double copy.
  tqacc::CImage2D workA = a.image();
  if constexpr (!std::is_same_v<W, T>) {
    auto made = Image<W>(n, m, ___ct);
    if (made.isError()) return made.error();
    Matrix<W> copy(made.get());
    for (uint64_t i = 0; i < m; ++i) {
      const auto from = std::as_const(a)[i];
      auto to = copy[i];
      for (uint64_t j = 0; j < n; ++j) Set<W>(to, j, static_cast<W>(Get<T>(from, j)));
    }
    workA = copy.image();
  }
  std::vector<W> valuesB(m), valuesX(n);
  for (uint64_t i = 0; i < m; ++i) valuesB[i] = static_cast<W>(Get<T>(std::as_const(b)[i], 0));
  tqcore::CBuffer bufB = tqcore::CBuffer::AssumeMutableInside(valuesB.data(), m * sizeof(W), m * sizeof(W));
  tqcore::CBuffer bufX = tqcore::CBuffer::AssumeMutableInside(valuesX.data(), n * sizeof(W), 0);

  auto madeAt = Image<W>(m, n, ___ct);
  if (madeAt.isError()) return madeAt.error();
  tqacc::CImage2D at = madeAt.get();
  if (auto exp = transpose(workA, at); exp.isError()) return exp.error();

  if (m >= n) {
    auto madeG = Image<W>(n, n, ___ct);
    if (madeG.isError()) return madeG.error();
    tqacc::CImage2D g = madeG.get();
    if (auto exp = product(at, workA, g); exp.isError()) return exp.error();
    auto madeGinv = Image<W>(n, n, ___ct);
    if (madeGinv.isError()) return madeGinv.error();
    Matrix<W> gView(g), ginvView(madeGinv.get());
    if (auto exp = inverse(key, gView, ginvView); exp.isError()) return exp.error();
    std::vector<W> valuesP(n);
    tqcore::CBuffer p = tqcore::CBuffer::AssumeMutableInside(valuesP.data(), n * sizeof(W), 0);
    if (auto exp = matVec(at, bufB, false, p); exp.isError()) return exp.error();
    if (auto exp = matVec(ginvView.image(), p, false, bufX); exp.isError()) return exp.error();
  } else {
    auto madeG = Image<W>(m, m, ___ct);
    if (madeG.isError()) return madeG.error();
    Matrix<W> gView(madeG.get());
    if (auto exp = product(workA, at, gView.image()); exp.isError()) return exp.error();
    double c = 0.0;
    if (auto exp = cond(key, gView, c); exp.isError()) return exp.error();
    if (c > 1000000.0) {
      for (uint64_t i = 0; i < m; ++i) {
        auto row = gView[i];
        Set<W>(row, i, static_cast<W>(Get<W>(row, i) + static_cast<W>(0.0002)));
      }
    }
    auto madeGinv = Image<W>(m, m, ___ct);
    if (madeGinv.isError()) return madeGinv.error();
    Matrix<W> ginvView(madeGinv.get());
    if (auto exp = inverse(key, gView, ginvView); exp.isError()) return exp.error();
    auto madeM = Image<W>(m, n, ___ct);
    if (madeM.isError()) return madeM.error();
    tqacc::CImage2D mm = madeM.get();
    if (auto exp = product(at, ginvView.image(), mm); exp.isError()) return exp.error();
    if (auto exp = matVec(mm, bufB, false, bufX); exp.isError()) return exp.error();
  }
  // x's elements in row order, as n consecutive elements from its first pixel.
  for (uint64_t k = 0; k < n; ++k) Set<T>(x[k / x.ncols()], k % x.ncols(), static_cast<T>(valuesX[k]));
  return true;
}

template Result back_slash<double>(Matrix<double>&, Matrix<double>&, Matrix<double>&);
template Result back_slash<float>(Matrix<float>&, Matrix<float>&, Matrix<float>&);
template Result back_slash<int>(Matrix<int>&, Matrix<int>&, Matrix<int>&);

namespace {

using BkslEntry = Result (*)(const AM&, const AM&, AM&);

template <typename T>
Result bkslEntry(const char* name, const AM& a, const AM& b, AM& x) {
  TQ_TRACE_SCOPE(name);
  using P = typename SElement<T>::Pixel;
  Matrix<T> ma, mb, mx;
  if (auto exp = detail::Bind<T, P>(a, ma, ___ct); exp.isError()) return exp.error();
  if (auto exp = detail::Bind<T, P>(b, mb, ___ct); exp.isError()) return exp.error();
  if (auto exp = detail::Bind<T, P>(x, mx, ___ct); exp.isError()) return exp.error();
  auto exp = back_slash<T>(ma, mb, mx);
  if (exp.isError()) return exp.error();
  return true;
}

const std::unordered_map<std::string, BkslEntry> bkslMap = {
    {"f32", [](const AM& a, const AM& b, AM& x) { return bkslEntry<float>("bkslf32", a, b, x); }},
    {"f64", [](const AM& a, const AM& b, AM& x) { return bkslEntry<double>("bkslf64", a, b, x); }},
    {"i32", [](const AM& a, const AM& b, AM& x) { return bkslEntry<int>("bksli32", a, b, x); }},
};

}  // namespace

Result bkslSet(const std::string& key, const AM& a, const AM& b, AM& x) {
  TQ_TRACE_SCOPE("tq_en_blas::bkslSet");
  return detail::Dispatch(bkslMap, key, ___ct, a, b, x);
}

void fastlet_back_slash() {
  TQ_TRACE_SCOPE("tq_en_blas::fastlet_back_slash");
  const FnBackslash callable = [](const std::string& key, const AM& a, const AM& b, AM& x) -> Result {
    TQ_TRACE_SCOPE("tq_en_blas::fastlet_back_slash::<lambda>::operator()");
    return detail::Report(bkslSet(key, a, b, x), ___ct, __LINE__);
  };
  detail::AddFastlet(TQ_FASTLET_BLAS_BACKSLASH, callable, ___ct);
}

void remove_fastlet_back_slash() {
  TQ_TRACE_SCOPE("tq_en_blas::remove_fastlet_back_slash");
  detail::RemoveFastlet(TQ_FASTLET_BLAS_BACKSLASH, "fsr.fastletRemove(TQ_FASTLET_BLAS_BACKSLASH)", ___ct);
}

}  // namespace tq_en_blas
