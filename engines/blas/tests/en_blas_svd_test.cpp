// The singular value decomposition (the routine and BLAS::SVD), BLAS::COND and BLAS::NORM2:
// the routine's table, numpy as oracle for values, rebuilt matrices, the ordering and sign rule,
// and the refusals.
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "en_blas_fastlet.h"
#include "en_blas_test.h"

using namespace tq_en_blas;

namespace {

std::vector<std::vector<double>> RandomRows(std::mt19937_64& gen, int rows, int cols) {
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
  for (auto& row : a)
    for (auto& x : row) x = dist(gen);
  return a;
}

}  // namespace

TEST_F(EnBlas, DecomposeTable) {
  struct Case {
    Elements<M64> a, u;
    std::vector<double> w;
    Elements<M64> v;
  };
  const std::vector<Case> cases = {
      {{{2}}, {{-1}}, {2}, {{-1}}},
      {{{-2}}, {{-1}}, {2}, {{1}}},
      {{{0}}, {{1}}, {0}, {{1}}},
      {{{1, 0}, {0, 2}}, {{-1, 0}, {0, -1}}, {1, 2}, {{-1, 0}, {0, -1}}},
  };
  for (const auto& c : cases) {
    const uint64_t n = c.w.size();
    M64 a = Make<M64>(c.a), v = M64::Empty(n, n, 9.0), w = M64::Empty(1, n, 9.0);
    ASSERT_EQ("", ErrorText(decompose<double>(c.a.size(), a, v, w, 2.220446049250313e-16)));
    EXPECT_EQ(c.u, Read(a));
    EXPECT_EQ(c.w, Read(w)[0]);
    EXPECT_EQ(c.v, Read(v));
  }
  M64 ones = Make<M64>({{1, 1}, {1, 1}}), v = M64::Empty(2, 2, 0.0), w = M64::Empty(1, 2, 0.0);
  ASSERT_EQ("", ErrorText(decompose<double>(2, ones, v, w, 2.220446049250313e-16)));
  EXPECT_DOUBLE_EQ(2.0, Read(w)[0][0]);
  EXPECT_EQ(0.0, Read(w)[0][1]);
}

TEST_F(EnBlas, SvdEqualsNumpyAndRebuildsTheMatrix) {
  SKIP_WITHOUT_NUMPY();
  auto svd = fastlet<FnSVD>(TQ_FASTLET_BLAS_SVD);
  std::mt19937_64 gen(47201);
  const int shapes[][2] = {{6, 4}, {4, 6}, {5, 5}, {6, 4}, {4, 6}, {5, 5}};
  std::string input;
  std::vector<std::vector<double>> values;
  for (const auto& shape : shapes) {
    const int m = shape[0], n = shape[1];
    const auto rows = RandomRows(gen, m, n);
    input += std::to_string(m) + " " + std::to_string(n) + "\n";
    for (const auto& row : rows) input += numpy::Line(row);
    M64 a = Make<M64>(rows), u = M64::Empty(m, n, 0.0), w = M64::Empty(1, n, 0.0), v = M64::Empty(n, n, 0.0);
    ASSERT_EQ("", ErrorText(svd("f64", a, u, w, v)));
    const auto U = Read(u), V = Read(v);
    const auto W = Read(w)[0];
    values.push_back(W);
    for (int k = 1; k < n; ++k) EXPECT_GE(W[k - 1], W[k]);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        double sum = 0;
        for (int k = 0; k < n; ++k) sum += U[i][k] * W[k] * V[j][k];
        EXPECT_NEAR(rows[i][j], sum, 1e-12) << m << "x" << n;
      }
    for (int k = 0; k < n; ++k) {
      int negative = 0;
      for (int i = 0; i < m; ++i) negative += U[i][k] < 0;
      for (int i = 0; i < n; ++i) negative += V[i][k] < 0;
      EXPECT_LE(negative, (m + n) / 2) << k;
    }
  }
  const auto expected = numpy::Run(numpy::BlockScript("  s = list(np.linalg.svd(a, compute_uv=False)) + [0.0] * (n - min(m, n))\n"
                                                     "  print(' '.join(repr(float(x)) for x in s))\n"),
                                  input);
  std::vector<double> ours;
  for (const auto& w : values) ours.insert(ours.end(), w.begin(), w.end());
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(expected[i], ours[i], 1e-12 * std::max(1.0, expected[i])) << i;
}

TEST_F(EnBlas, ReorderSortsWithTheColumnsAndAppliesTheSignRule) {
  // 3 x 2: half = 2. Column 0 pairs 3 negatives (negated), column 1 exactly 2 (kept).
  M64 u = Make<M64>({{-1, -1}, {-1, 1}, {1, 1}}), v = Make<M64>({{-1, -1}, {1, 1}});
  M64 w = Make<M64>({{3, 5}});
  ASSERT_EQ("", ErrorText(reorder<double>(3, 2, u, v, w)));
  // Sorted first: w (5, 3) with the columns swapped, then the signs.
  EXPECT_EQ((Elements<M64>{{5, 3}}), Read(w));
  EXPECT_EQ((Elements<M64>{{-1, 1}, {1, 1}, {1, -1}}), Read(u));
  EXPECT_EQ((Elements<M64>{{-1, 1}, {1, -1}}), Read(v));
  // One column: no sorting, the sign rule alone (a NaN is not negative).
  const double nan = std::nan("");
  M64 u1 = Make<M64>({{-1}, {nan}}), v1 = Make<M64>({{-1}}), w1 = Make<M64>({{2}});
  ASSERT_EQ("", ErrorText(reorder<double>(2, 1, u1, v1, w1)));
  EXPECT_EQ(1.0, Read(u1)[0][0]);
  EXPECT_EQ(1.0, Read(v1)[0][0]);
  EXPECT_TRUE(std::isnan(Read(u1)[1][0]));
}

TEST_F(EnBlas, SvdRefusalsLeaveEverythingAlone) {
  auto svd = fastlet<FnSVD>(TQ_FASTLET_BLAS_SVD);
  M64 a = Make<M64>({{1, 2}, {3, 4}, {5, 6}});
  M64 u = M64::Empty(3, 2, 7.0), w = M64::Empty(1, 2, 7.0), v = M64::Empty(2, 2, 7.0);
  M64 wide = M64::Empty(3, 3, 7.0), tall = M64::Empty(4, 2, 7.0), shortW = M64::Empty(1, 1, 7.0),
      smallV = M64::Empty(2, 1, 7.0), nil;
  M32 u32 = M32::Empty(3, 2, 7.0f);
  struct Case {
    const char* key;
    AM *a, *u, *w, *v;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"F64", &a, &u, &w, &v, "Unmapped operation type."},
      {"svdf64", &a, &u, &w, &v, "Unmapped operation type."},
      {"", &a, &u, &w, &v, "Unmapped operation type."},
      {"f64", &a, &wide, &w, &v, "Matrix sizes do not match the decomposition."},
      {"f64", &a, &tall, &w, &v, "Matrix sizes do not match the decomposition."},
      {"f64", &a, &u, &shortW, &v, "Matrix sizes do not match the decomposition."},
      {"f64", &a, &u, &w, &smallV, "Matrix sizes do not match the decomposition."},
      {"f64", &a, &u32, &w, &v, "Matrix pixel type does not match the operation type."},
      {"f64", &nil, &u, &w, &v, "Empty matrix"},
  };
  for (const auto& c : cases) {
    CRecordingConsole console;
    EXPECT_EQ(c.message, ErrorText(svd(c.key, *c.a, *c.u, *c.w, *c.v))) << c.key;
    EXPECT_NE(std::string::npos, console.errText.find(c.message));
  }
  EXPECT_EQ((Elements<M64>{{1, 2}, {3, 4}, {5, 6}}), Read(a));
  for (M64* m : {&u, &w, &v, &wide, &tall, &shortW, &smallV})
    for (const auto& row : Read(*m))
      for (double x : row) EXPECT_EQ(7.0, x);
}

TEST_F(EnBlas, SvdInIntegersEndsOnOverflowOrAZeroDivisor) {
  auto svd = fastlet<FnSVD>(TQ_FASTLET_BLAS_SVD);
  const std::string kFault = "Integer overflow or division by zero in svdcmp";
  MI32 big = Make<MI32>({{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}}), ones = Make<MI32>({{1, 1}, {1, 1}});
  MI32 u = MI32::Empty(2, 2, 0), w = MI32::Empty(1, 2, 0), v = MI32::Empty(2, 2, 0);
  CRecordingConsole console;
  EXPECT_EQ(kFault, ErrorText(svd("i32", big, u, w, v)));
  EXPECT_EQ(kFault, ErrorText(svd("i32", ones, u, w, v)));
  MI32 diag = Make<MI32>({{3, 0}, {0, 5}});
  ASSERT_EQ("", ErrorText(svd("i32", diag, u, w, v)));
  const auto values = Read(w)[0];
  EXPECT_GE(values[0], values[1]);
}

TEST_F(EnBlas, ConditionNumberAndNorm) {
  auto cond = fastlet<FnCond>(TQ_FASTLET_BLAS_COND);
  auto norm2 = fastlet<FnCond>(TQ_FASTLET_BLAS_NORM2);
  struct Case {
    Elements<M64> a;
    double cond, norm;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {{{1, 2}, {3, 4}}, 14.933034373659268, 5.464985704219043},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1},
      {{{1, 0}, {0, 2}}, 2, 2},
      {{{-2}}, 1, 2},
      {{{1, 0}, {0, 0}}, inf, 1},
      {{{1, 1}, {1, 1}}, inf, 2},
  };
  for (const auto& c : cases) {
    M64 a = Make<M64>(c.a);
    double result = -1, norm = -1;
    ASSERT_EQ("", ErrorText(cond("f64", a, result)));
    ASSERT_EQ("", ErrorText(norm2("norm2f64", a, norm)));
    if (std::isinf(c.cond)) {
      EXPECT_EQ(c.cond, result);
    } else {
      EXPECT_NEAR(c.cond, result, 1e-12 * c.cond);
    }
    EXPECT_NEAR(c.norm, norm, 1e-14 * c.norm);
    EXPECT_EQ(c.a, Read(a));
  }
  M64 zeros = M64::Empty(2, 2, 0.0);
  double result = 0, norm = -1;
  ASSERT_EQ("", ErrorText(cond("f64", zeros, result)));
  EXPECT_TRUE(std::isnan(result));
  ASSERT_EQ("", ErrorText(norm2("norm2f64", zeros, norm)));
  EXPECT_EQ(0.0, norm);

  M32 a32 = Make<M32>({{1, 2}, {3, 4}});
  ASSERT_EQ("", ErrorText(cond("f32", a32, result)));
  EXPECT_NEAR(14.933034373659268, result, 1e-4);

  CRecordingConsole console;
  M64 a = Make<M64>({{1, 2}, {3, 4}}), nil;
  result = 3;
  EXPECT_EQ("Unmapped operation type.", ErrorText(cond("condf64", a, result)));
  EXPECT_EQ("Unmapped operation type.", ErrorText(cond("norm2f64", a, result)));
  EXPECT_EQ("Unmapped operation type.", ErrorText(norm2("f64", a, result)));
  EXPECT_EQ("Empty matrix", ErrorText(cond("f64", nil, result)));
  EXPECT_EQ("Empty matrix", ErrorText(norm2("norm2f64", nil, result)));
  EXPECT_EQ("Matrix pixel type does not match the operation type.", ErrorText(cond("f32", a, result)));
  EXPECT_EQ(3.0, result);
}

TEST_F(EnBlas, ConditionNumberOfRectangularMatricesEqualsNumpy) {
  SKIP_WITHOUT_NUMPY();
  auto cond = fastlet<FnCond>(TQ_FASTLET_BLAS_COND);
  std::mt19937_64 gen(47110);
  std::string input;
  std::vector<double> ours;
  for (const auto& shape : {std::pair{5, 3}, std::pair{3, 5}, std::pair{6, 2}, std::pair{2, 6}}) {
    const auto rows = RandomRows(gen, shape.first, shape.second);
    input += std::to_string(shape.first) + " " + std::to_string(shape.second) + "\n";
    for (const auto& row : rows) input += numpy::Line(row);
    M64 a = Make<M64>(rows);
    double result = 0;
    ASSERT_EQ("", ErrorText(cond("f64", a, result)));
    ours.push_back(result);
  }
  const auto expected = numpy::Run(numpy::BlockScript("  print(repr(float(np.linalg.cond(a))))\n"), input);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(expected[i], ours[i], 1e-10 * expected[i]) << i;
}
