// Householder QR with explicit Qᵀ and R, back substitution and rank-one update.
#include "blas_qrdcmp.h"

#include <cmath>

#include "blas_utilities.h"
#include "core_trace.h"

TQ_TRACE_MODULE("blas_qrdcmp");

namespace tqblas {
namespace {

using Matrix = CMatrix<double, tqacc::SPixelF64>;

// Element (i, j) for reading and writing.
inline double& At(Matrix& m, int i, int j) { return m[static_cast<uint64_t>(i)][static_cast<uint64_t>(j)].f8Px; }
inline double At(const Matrix& m, int i, int j) {
  return m[static_cast<uint64_t>(i)][static_cast<uint64_t>(j)].f8Px;
}

}  // namespace

QRdcmp::QRdcmp(const Matrix& a)
    : n(static_cast<int32_t>(a.nrows())), qt(Matrix::Empty(a.nrows(), a.nrows(), 0.0)), r(Matrix::From(a)) {
  TQ_TRACE_SCOPE("tqblas::QRdcmp::QRdcmp");
  if (n <= 0) {
    sing = true;
    return;
  }
  CVector<double> beta = CVector<double>::Empty(static_cast<uint64_t>(n), 0.0);
  CVector<double> delta = CVector<double>::Empty(static_cast<uint64_t>(n), 0.0);
  for (int k = 0; k < n - 1; ++k) {
    double scale = 0.0;
    for (int i = k; i < n; ++i) scale = std::max(scale, std::fabs(At(r, i, k)));
    if (scale == 0.0) {
      sing = true;
      beta[k] = delta[k] = 0.0;
      continue;
    }
    for (int i = k; i < n; ++i) At(r, i, k) /= scale;
    double sum = 0.0;
    for (int i = k; i < n; ++i) sum += At(r, i, k) * At(r, i, k);
    const double sigma = BlasExUtilities::tqSIGN(std::sqrt(sum), At(r, k, k));
    At(r, k, k) += sigma;
    beta[k] = sigma * At(r, k, k);
    delta[k] = -scale * sigma;
    for (int j = k + 1; j < n; ++j) {
      sum = 0.0;
      for (int i = k; i < n; ++i) sum += At(r, i, k) * At(r, i, j);
      const double tau = sum / beta[k];
      for (int i = k; i < n; ++i) At(r, i, j) -= tau * At(r, i, k);
    }
  }
  delta[n - 1] = At(r, n - 1, n - 1);
  if (delta[n - 1] == 0.0) sing = true;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) At(qt, i, j) = 0.0;
    At(qt, i, i) = 1.0;
  }
  for (int k = 0; k < n - 1; ++k) {
    if (beta[k] == 0.0) continue;
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int i = k; i < n; ++i) sum += At(r, i, k) * At(qt, i, j);
      sum /= beta[k];
      for (int i = k; i < n; ++i) At(qt, i, j) -= sum * At(r, i, k);
    }
  }
  for (int i = 0; i < n; ++i) {
    At(r, i, i) = delta[i];
    for (int j = 0; j < i; ++j) At(r, i, j) = 0.0;
  }
}

void QRdcmp::rsolve(const CVector<double>& b, CVector<double>& x) {
  TQ_TRACE_SCOPE("tqblas::QRdcmp::rsolve");
  if (sing) ___ct.logN(nullptr, "attempting solve in a singular QR");
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= At(r, i, j) * x[j];
    x[i] = sum / At(r, i, i);
  }
}

void QRdcmp::planerot(int i, double a, double b) {
  double c = 0.0;
  double s = 0.0;
  if (a == 0.0) {
    c = 0.0;
    s = b >= 0.0 ? 1.0 : -1.0;
  } else if (std::fabs(a) > std::fabs(b)) {
    const double f = b / a;
    c = BlasExUtilities::tqSIGN(1.0 / std::sqrt(1.0 + f * f), a);
    s = f * c;
  } else {
    const double f = a / b;
    s = BlasExUtilities::tqSIGN(1.0 / std::sqrt(1.0 + f * f), b);
    c = f * s;
  }
  for (int j = i; j < n; ++j) {
    const double y = At(r, i, j);
    const double w = At(r, i + 1, j);
    At(r, i, j) = c * y - s * w;
    At(r, i + 1, j) = s * y + c * w;
  }
  for (int j = 0; j < n; ++j) {
    const double y = At(qt, i, j);
    const double w = At(qt, i + 1, j);
    At(qt, i, j) = c * y - s * w;
    At(qt, i + 1, j) = s * y + c * w;
  }
}

void QRdcmp::rank1update(const CVector<double>& u, const CVector<double>& v) {
  CVector<double> w = CVector<double>::From(u);
  int k = n - 1;
  while (k >= 0 && w[k] == 0.0) --k;
  if (k < 0) k = 0;
  for (int i = k - 1; i >= 0; --i) {
    planerot(i, w[i], -w[i + 1]);
    if (w[i] == 0.0)
      w[i] = std::fabs(w[i + 1]);
    else if (std::fabs(w[i]) > std::fabs(w[i + 1]))
      w[i] = std::fabs(w[i]) * std::sqrt(1.0 + (w[i + 1] / w[i]) * (w[i + 1] / w[i]));
    else
      w[i] = std::fabs(w[i + 1]) * std::sqrt(1.0 + (w[i] / w[i + 1]) * (w[i] / w[i + 1]));
  }
  for (int j = 0; j < n; ++j) At(r, 0, j) += w[0] * v[j];
  for (int i = 0; i < k; ++i) planerot(i, At(r, i, i), -At(r, i + 1, i));
  for (int i = 0; i < n; ++i)
    if (At(r, i, i) == 0.0) sing = true;
}

}  // namespace tqblas
