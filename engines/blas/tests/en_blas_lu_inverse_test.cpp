// BLAS::LU and BLAS::INV: factors rebuilt into the input, the interchange record and parity,
// singular inputs, integer arithmetic, the shape checks, and inverses against numpy.
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "en_blas_fastlet.h"
#include "en_blas_test.h"

using namespace tq_en_blas;

namespace {

std::vector<std::vector<double>> RandomRows(std::mt19937_64& gen, int rows, int cols, double diagonal) {
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) a[i][j] = dist(gen) + (i == j ? diagonal : 0.0);
  return a;
}

// P·A from the record of successive interchanges, and L·U from the packed factors.
std::vector<std::vector<double>> Interchanged(std::vector<std::vector<double>> a, const std::vector<unsigned>& indx) {
  for (size_t k = 0; k < indx.size(); ++k) std::swap(a[k], a[indx[k]]);
  return a;
}
std::vector<std::vector<double>> Rebuilt(const std::vector<std::vector<double>>& lu) {
  const size_t n = lu.size();
  std::vector<std::vector<double>> out(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k <= std::min(i, j); ++k) out[i][j] += (k == i ? 1.0 : lu[i][k]) * lu[k][j];
  return out;
}

}  // namespace

TEST_F(EnBlas, LuFactorsRebuildTheInterchangedInput) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  std::mt19937_64 gen(47103);
  for (int round = 0; round < 20; ++round) {
    const auto rows = RandomRows(gen, 6, 6, 0.0);
    M64 a = Make<M64>(rows);
    MIdx indx = MIdx::Empty(1, 6, 99u);
    int d = 0;
    ASSERT_EQ("", ErrorText(lu("f64", a, indx, d)));
    const std::vector<unsigned> record = Read(indx)[0];
    int parity = 1;
    for (unsigned k = 0; k < record.size(); ++k) {
      ASSERT_GE(record[k], k);
      ASSERT_LT(record[k], 6u);
      if (record[k] != k) parity = -parity;
    }
    EXPECT_EQ(parity, d);
    const auto expected = Interchanged(rows, record);
    const auto rebuilt = Rebuilt(Read(a));
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) EXPECT_NEAR(expected[i][j], rebuilt[i][j], 1e-12) << round << " " << i << "," << j;
  }
}

TEST_F(EnBlas, LuEdgeCasesOfTheFloatingTypes) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  struct Case {
    Elements<M64> in, out;
    std::vector<unsigned> indx;
    int d;
  };
  const double tiny = 2.2250738585072014e-308;
  const std::vector<Case> cases = {
      {{{0, 1}, {2, 3}}, {{2, 3}, {0, 1}}, {1, 1}, -1},                // zero leading element
      {{{1, 2}, {1, 2}}, {{1, 2}, {1, tiny}}, {0, 1}, 1},              // tie: the first row, zero pivot
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2}, 1},
      {{{1, 2, 9}, {3, 4, 9}}, {{3, 4, 9}, {1.0 / 3, 2 - 4.0 / 3, 9}}, {1, 1}, -1},  // wider than tall
  };
  for (const auto& c : cases) {
    M64 a = Make<M64>(c.in);
    MIdx indx = MIdx::Empty(1, c.indx.size(), 99u);
    int d = 0;
    ASSERT_EQ("", ErrorText(lu("f64", a, indx, d)));
    EXPECT_EQ(c.out, Read(a));
    EXPECT_EQ(c.indx, Read(indx)[0]);
    EXPECT_EQ(c.d, d);
  }
  // No rows: nothing to do.
  M64 none;
  MIdx noIndex;
  int d = 0;
  EXPECT_EQ("", ErrorText(lu("f64", none, noIndex, d)));
  EXPECT_EQ(1, d);
  // Single precision factors the same matrix to float accuracy.
  M32 a32 = Make<M32>({{0, 1, 2}, {2, 3, 1}, {4, 1, 5}});
  M64 a64 = Make<M64>({{0, 1, 2}, {2, 3, 1}, {4, 1, 5}});
  MIdx i32 = MIdx::Empty(1, 3, 0u), i64 = MIdx::Empty(1, 3, 0u);
  int d32 = 0, d64 = 0;
  ASSERT_EQ("", ErrorText(lu("f32", a32, i32, d32)));
  ASSERT_EQ("", ErrorText(lu("f64", a64, i64, d64)));
  EXPECT_EQ(Read(i64), Read(i32));
  EXPECT_EQ(d64, d32);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Read(a64)[i][j], Read(a32)[i][j], 1e-6);
}

TEST_F(EnBlas, LuRefusesSingularRowsAndBrokenShapesWithoutWriting) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  const double nan = std::nan("");
  struct Case {
    const char* key;
    Elements<M64> in;
    uint64_t indxLength;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"f64", {{1, 2}, {0, 0}}, 2, "Singular matrix in LUdcmp"},
      {"f64", {{1, 2}, {nan, nan}}, 2, "Singular matrix in LUdcmp"},
      {"f64", {{1, 2}, {1e-310, 0}}, 2, "Singular matrix in LUdcmp"},
      {"f64", {{1, 2}, {3, 4}, {5, 6}}, 3, "Error, input images must be square"},
      {"f64", {{1, 2}, {3, 4}}, 1, "Error, index vector too short"},
  };
  for (const auto& c : cases) {
    M64 a = Make<M64>(c.in);
    MIdx indx = MIdx::Empty(1, c.indxLength, 77u);
    int d = 5;
    CRecordingConsole console;
    EXPECT_EQ(c.message, ErrorText(lu(c.key, a, indx, d)));
    EXPECT_NE(std::string::npos, console.errText.find(c.message));
    const auto after = Read(a);
    for (size_t i = 0; i < c.in.size(); ++i)
      for (size_t j = 0; j < c.in[i].size(); ++j)
        EXPECT_TRUE(after[i][j] == c.in[i][j] || (std::isnan(after[i][j]) && std::isnan(c.in[i][j])));
    EXPECT_EQ(std::vector<unsigned>(c.indxLength, 77u), Read(indx)[0]);
  }
  // f32: a row below the smallest normal float is singular.
  M32 a32 = Make<M32>({{1, 2}, {1e-39f, 0}});
  MIdx indx = MIdx::Empty(1, 2, 0u);
  int d = 0;
  CRecordingConsole console;
  EXPECT_EQ("Singular matrix in LUdcmp", ErrorText(lu("f32", a32, indx, d)));
  EXPECT_EQ(1, d);
}

TEST_F(EnBlas, LuInIntegersWrapsAndTruncates) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  struct Case {
    Elements<MI32> in, out;
    std::vector<unsigned> indx;
    int d;
  };
  const std::vector<Case> cases = {
      // Rows whose largest magnitude exceeds 1 get the scale 0: no interchange, truncating quotients.
      {{{4, 2}, {2, 4}}, {{4, 2}, {0, 4}}, {0, 1}, 1},
      {{{2, 4}, {6, 3}}, {{2, 4}, {3, -9}}, {0, 1}, 1},
      // A zero pivot becomes the most negative integer.
      {{{0, 2}, {3, 4}}, {{INT_MIN, 2}, {0, 4}}, {0, 1}, 1},
      // Rows of magnitude 1 keep the scale 1 and pivot.
      {{{0, 1}, {1, 0}}, {{1, 0}, {0, 1}}, {1, 1}, -1},
      // INT_MIN / -1 wraps to INT_MIN instead of trapping.
      {{{-1, 0}, {INT_MIN, 1}}, {{-1, 0}, {INT_MIN, 1}}, {0, 1}, 1},
  };
  for (const auto& c : cases) {
    MI32 a = Make<MI32>(c.in);
    MIdx indx = MIdx::Empty(1, 2, 99u);
    int d = 0;
    ASSERT_EQ("", ErrorText(lu("i32", a, indx, d)));
    EXPECT_EQ(c.out, Read(a));
    EXPECT_EQ(c.indx, Read(indx)[0]);
    EXPECT_EQ(c.d, d);
  }
  MI32 zero = Make<MI32>({{1, 2}, {0, 0}});
  MIdx indx = MIdx::Empty(1, 2, 0u);
  int d = 0;
  CRecordingConsole console;
  EXPECT_EQ("Singular matrix in LUdcmp", ErrorText(lu("i32", zero, indx, d)));
}

TEST_F(EnBlas, InverseEqualsNumpy) {
  SKIP_WITHOUT_NUMPY();
  auto inverse = fastlet<FnInv>(TQ_FASTLET_BLAS_INV);
  std::mt19937_64 gen(47104);
  std::string input;
  std::vector<std::vector<std::vector<double>>> results;
  for (int round = 0; round < 6; ++round) {
    const auto rows = RandomRows(gen, 5, 5, round % 2 ? 3.0 : 0.5);
    for (const auto& row : rows) input += numpy::Line(row);
    M64 a = Make<M64>(rows);
    M64 y = M64::Empty(5, 5, -1.0);
    ASSERT_EQ("", ErrorText(inverse("f64", a, y)));
    results.push_back(Read(y));
  }
  const auto expected = numpy::Run(
      "import sys, numpy as np\n"
      "v = np.array(sys.stdin.read().split(), dtype=float).reshape(-1, 5, 5)\n"
      "for m in v:\n"
      "  print(' '.join(repr(float(x)) for x in np.linalg.inv(m).ravel()))\n",
      input);
  ASSERT_EQ(6u * 25u, expected.size());
  for (int round = 0; round < 6; ++round)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(expected[round * 25 + i * 5 + j], results[round][i][j], 1e-10) << round << " " << i << "," << j;
}

TEST_F(EnBlas, InverseTableOfSmallCases) {
  auto inverse = fastlet<FnInv>(TQ_FASTLET_BLAS_INV);
  M64 identity = Make<M64>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  M64 y = M64::Empty(3, 3, 5.0);
  ASSERT_EQ("", ErrorText(inverse("f64", identity, y)));
  EXPECT_EQ(Read(identity), Read(y));
  EXPECT_EQ((Elements<M64>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Read(identity));

  M64 swapped = Make<M64>({{0, 1}, {2, 3}});
  M64 y2 = M64::Empty(2, 2, 0.0);
  ASSERT_EQ("", ErrorText(inverse("f64", swapped, y2)));
  EXPECT_EQ((Elements<M64>{{-1.5, 0.5}, {1, 0}}), Read(y2));

  M32 f = Make<M32>({{0, 1}, {2, 3}});
  M32 yf = M32::Empty(2, 2, 0.0f);
  ASSERT_EQ("", ErrorText(inverse("f32", f, yf)));
  EXPECT_EQ((Elements<M32>{{-1.5f, 0.5f}, {1, 0}}), Read(yf));

  MI32 twice = Make<MI32>({{2, 0}, {0, 2}});
  MI32 yi = MI32::Empty(2, 2, 9);
  ASSERT_EQ("", ErrorText(inverse("i32", twice, yi)));
  EXPECT_EQ((Elements<MI32>{{0, 0}, {0, 0}}), Read(yi));
  MI32 mirror = Make<MI32>({{1, 0}, {0, -1}});
  ASSERT_EQ("", ErrorText(inverse("i32", mirror, yi)));
  EXPECT_EQ((Elements<MI32>{{1, 0}, {0, -1}}), Read(yi));
}

TEST_F(EnBlas, InverseShapeChecksInOrderAndSingularInputsLeaveBothAlone) {
  auto inverse = fastlet<FnInv>(TQ_FASTLET_BLAS_INV);
  M64 nil, a33 = M64::Empty(3, 3, 1.0), a23 = M64::Empty(2, 3, 1.0), a32 = M64::Empty(3, 2, 1.0),
           a22 = M64::Empty(2, 2, 1.0);
  struct Case {
    M64* a;
    M64* y;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&nil, &nil, "Error, input image is NIL"},
      {&a33, &nil, "Error, input image is NIL"},
      {&nil, &a33, "Error, input image is NIL"},
      {&a33, &a22, "Error, incompatible input images (different columns)"},
      {&a33, &a32, "Error, incompatible input images (different columns)"},
      {&a33, &a23, "Error, incompatible input images (different rows)"},
      {&a22, &a32, "Error, incompatible input images (different rows)"},
      {&a23, &a23, "Error, input images must be square"},
  };
  CRecordingConsole console;
  for (const auto& c : cases) EXPECT_EQ(c.message, ErrorText(inverse("f64", *c.a, *c.y)));

  // A read-only output is refused before the input is consumed.
  M64 regular = Make<M64>({{1, 2}, {3, 4}}), fixed = M64::Empty(2, 2, 7.0);
  tqacc::CImage2D readOnly = fixed.image();
  readOnly.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorText(inverse("f64", regular, fixed)));
  readOnly.setReadOnly(false);
  EXPECT_EQ((Elements<M64>{{1, 2}, {3, 4}}), Read(regular));

  M64 singular = Make<M64>({{1, 2}, {0, 0}});
  M64 y = Make<M64>({{7, 7}, {7, 7}});
  console.errText.clear();
  EXPECT_EQ("Singular matrix in LUdcmp", ErrorText(inverse("f64", singular, y)));
  EXPECT_EQ((Elements<M64>{{1, 2}, {0, 0}}), Read(singular));
  EXPECT_EQ((Elements<M64>{{7, 7}, {7, 7}}), Read(y));
  std::vector<std::string> groups;
  EXPECT_TRUE(tqtest::RegexMatch(console.errText,
                                 R"(E \[tq_en_blas::fastlet_lu_decomposition::<lambda>::operator\(\)\] [^\n]*\n)"
                                 R"(E \[tq_en_blas::fastlet_inverse::<lambda>::operator\(\)\] [^\n]*Singular[^\n]*\n)"))
      << console.errText;
}

TEST_F(EnBlas, SolveRoutinesCheckTheirSizes) {
  M64 lu = Make<M64>({{2, 0}, {0, 4}});
  MIdx indx = Make<MIdx>({{0, 1}});
  M64 b = Make<M64>({{2, 8}});
  M64 x = M64::Empty(1, 2, 0.0);
  ASSERT_EQ("", ErrorText(solveVec<double>(b, x, indx, lu)));
  EXPECT_EQ((Elements<M64>{{1, 2}}), Read(x));
  M64 shortX = M64::Empty(1, 1, 0.0);
  EXPECT_EQ("LUdcmp::solve bad sizes", ErrorText(solveVec<double>(b, shortX, indx, lu)));
  M64 column = Make<M64>({{2}, {8}});
  M64 wrong = M64::Empty(3, 1, 0.0);
  EXPECT_EQ("LUdcmp::solve bad sizes", ErrorText(solveMat<double>(column, wrong, indx, lu)));
  ASSERT_EQ("", ErrorText(solveMat<double>(column, column, indx, lu)));
  EXPECT_EQ((Elements<M64>{{1}, {2}}), Read(column));
  MI32 zeroPivot = Make<MI32>({{0, 0}, {0, 1}});
  MI32 bi = Make<MI32>({{1, 1}});
  EXPECT_EQ("Integer division by zero in LUdcmp::solve", ErrorText(solveVec<int>(bi, bi, indx, zeroPivot)));
}
