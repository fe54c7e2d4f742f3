// QR factorisation: reconstruction and orthogonality on random matrices, the documented
// special matrices, plane rotations and the rank-one update against a new factorisation.
#include <cmath>
#include <random>

#include "blas_qrdcmp.h"
#include "blas_test_services.h"

namespace {

using tqblas::CVector;
using tqblas::QRdcmp;
using Matrix = tqblas::CMatrix<double, tqacc::SPixelF64>;

class QRdcmpTest : public BlasServices {
 protected:
  static Matrix Make(const std::vector<std::vector<double>>& rows) {
    Matrix m = Matrix::Empty(rows.size(), rows.size(), 0.0);
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < rows.size(); ++j) m[i][j].f8Px = rows[i][j];
    return m;
  }
  static Matrix Random(std::mt19937_64& gen, int n) {
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    for (auto& row : rows)
      for (auto& v : row) v = d(gen);
    return Make(rows);
  }
  static CVector<double> Vector(const std::vector<double>& values) {
    CVector<double> v = CVector<double>::Empty(values.size(), 0.0);
    for (size_t i = 0; i < values.size(); ++i) v[i] = values[i];
    return v;
  }
  static double Get(const Matrix& m, int i, int j) { return m[i][j].f8Px; }
  // (Qᵀ)ᵀ·R equals a, Qᵀ is orthogonal and R upper triangular, all within tol.
  static void ExpectFactorisationOf(QRdcmp& qr, const std::function<double(int, int)>& a, double tol) {
    const int n = qr.n;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double qr_ij = 0.0, qqt = 0.0;
        for (int k = 0; k < n; ++k) {
          qr_ij += Get(qr.qt, k, i) * Get(qr.r, k, j);
          qqt += Get(qr.qt, i, k) * Get(qr.qt, j, k);
        }
        EXPECT_NEAR(a(i, j), qr_ij, tol) << i << "," << j;
        EXPECT_NEAR(i == j ? 1.0 : 0.0, qqt, tol) << i << "," << j;
        if (j < i) {
          EXPECT_NEAR(0.0, Get(qr.r, i, j), tol) << i << "," << j;
        }
      }
    }
  }
};

TEST_F(QRdcmpTest, RandomMatricesAreReconstructed) {
  std::mt19937_64 gen(42);
  for (int n : {1, 2, 3, 5, 8}) {
    for (int rep = 0; rep < 5; ++rep) {
      Matrix a = Random(gen, n);
      QRdcmp qr(a);
      EXPECT_FALSE(qr.sing);
      EXPECT_EQ(n, qr.n);
      ExpectFactorisationOf(qr, [&](int i, int j) { return Get(a, i, j); }, 1e-12);
      // Below the diagonal R is exactly 0 after construction.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) EXPECT_EQ(0.0, Get(qr.r, i, j));
    }
  }
}

TEST_F(QRdcmpTest, SpecialMatrices) {
  {
    QRdcmp qr(Make({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_FALSE(qr.sing);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double d = i == j ? (i == 2 ? 1.0 : -1.0) : 0.0;
        EXPECT_EQ(d, Get(qr.qt, i, j));
        EXPECT_EQ(d, Get(qr.r, i, j));
      }
  }
  {
    QRdcmp qr(Make({{0, 0}, {0, 0}}));
    EXPECT_TRUE(qr.sing);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(i == j ? 1.0 : 0.0, Get(qr.qt, i, j));
        EXPECT_EQ(0.0, Get(qr.r, i, j));
      }
  }
  {
    // A zero first column flags the factorisation; the later steps still run.
    QRdcmp qr(Make({{0, 1, 2}, {0, 3, 4}, {0, 5, 7}}));
    EXPECT_TRUE(qr.sing);
    ExpectFactorisationOf(qr, [](int i, int j) { return std::vector<std::vector<double>>{{0, 1, 2}, {0, 3, 4}, {0, 5, 7}}[i][j]; }, 1e-12);
  }
  for (double a : {3.5, -2.0, 0.0}) {
    QRdcmp qr(Make({{a}}));
    EXPECT_EQ(1.0, Get(qr.qt, 0, 0));
    EXPECT_EQ(a, Get(qr.r, 0, 0));
    EXPECT_EQ(a == 0.0, qr.sing);
  }
}

TEST_F(QRdcmpTest, RsolveBackSubstitutesInPlace) {
  QRdcmp qr(Make({{4, 1}, {2, 3}}));
  // R·x = b with b and x one vector.
  CVector<double> b = Vector({1.0, 2.0});
  const double r00 = Get(qr.r, 0, 0), r01 = Get(qr.r, 0, 1), r11 = Get(qr.r, 1, 1);
  qr.rsolve(b, b);
  EXPECT_NEAR(2.0, r11 * b[1], 1e-14);
  EXPECT_NEAR(1.0, r00 * b[0] + r01 * b[1], 1e-14);
  // A singular factorisation still writes every element (division by its zero pivot).
  QRdcmp sing(Make({{1, 2}, {0, 0}}));
  ASSERT_TRUE(sing.sing);
  CVector<double> x = Vector({7.0, 7.0});
  sing.rsolve(Vector({1.0, 1.0}), x);
  EXPECT_FALSE(std::isfinite(x[1]));
}

TEST_F(QRdcmpTest, PlaneRotationSigns) {
  // From the identity's factorisation (Qᵀ = diag(-1, 1)), planerot(0, 0, b) has c = 0 and
  // s = +1 for b >= 0 (-0.0 included), -1 below: row 0 becomes -s·row 1, row 1 becomes s·row 0.
  for (double b : {2.0, 0.0, -0.0, -3.0}) {
    QRdcmp qr(Make({{1, 0}, {0, 1}}));
    const double s = b < 0.0 ? -1.0 : 1.0;
    qr.planerot(0, 0.0, b);
    EXPECT_EQ(0.0, Get(qr.qt, 0, 0)) << b;
    EXPECT_EQ(-s, Get(qr.qt, 0, 1)) << b;
    EXPECT_EQ(-s, Get(qr.qt, 1, 0)) << b;
    EXPECT_EQ(0.0, Get(qr.qt, 1, 1)) << b;
  }
}

TEST_F(QRdcmpTest, RankOneUpdateEqualsANewFactorisation) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> d(-3.0, 3.0);
  for (int n : {2, 3, 4, 6}) {
    for (int rep = 0; rep < 4; ++rep) {
      Matrix a = Random(gen, n);
      std::vector<double> u(n), v(n);
      for (auto& e : u) e = d(gen);
      for (auto& e : v) e = d(gen);
      if (rep == 3) u[n - 1] = 0.0;  // the last nonzero element of u is not the last one
      QRdcmp qr(a);
      // The update works on R: Q·(R + t·vᵀ) = A + u·vᵀ for t = Qᵀ·u.
      CVector<double> t = CVector<double>::Empty(n, 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) t[i] += Get(qr.qt, i, j) * u[j];
      qr.rank1update(t, Vector(v));
      auto updated = [&](int i, int j) { return Get(a, i, j) + u[i] * v[j]; };
      ExpectFactorisationOf(qr, updated, 1e-11);
      // A QR factorisation is unique up to the signs of R's rows and Qᵀ's rows.
      Matrix b = Matrix::Empty(n, n, 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b[i][j].f8Px = updated(i, j);
      QRdcmp fresh(b);
      for (int i = 0; i < n; ++i) {
        const double sign = (Get(qr.r, i, i) < 0) == (Get(fresh.r, i, i) < 0) ? 1.0 : -1.0;
        for (int j = 0; j < n; ++j) {
          EXPECT_NEAR(sign * Get(fresh.r, i, j), Get(qr.r, i, j), 1e-10) << n << " " << i << "," << j;
          EXPECT_NEAR(sign * Get(fresh.qt, i, j), Get(qr.qt, i, j), 1e-10) << n << " " << i << "," << j;
        }
      }
    }
  }
}

TEST_F(QRdcmpTest, RankOneUpdateWithZeroUChangesNothing) {
  QRdcmp qr(Make({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}));
  std::vector<double> r0, q0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r0.push_back(Get(qr.r, i, j)), q0.push_back(Get(qr.qt, i, j));
  qr.rank1update(Vector({0, 0, 0}), Vector({5, 6, 7}));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(r0[i * 3 + j], Get(qr.r, i, j));
      EXPECT_EQ(q0[i * 3 + j], Get(qr.qt, i, j));
    }
  EXPECT_FALSE(qr.sing);
}

}  // namespace
