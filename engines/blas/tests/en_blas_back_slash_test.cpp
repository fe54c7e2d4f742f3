// BLAS::BACKSLASH: square, least-squares and minimum-norm solves against numpy, the diagonal
// loading of badly conditioned systems, the float variant, and the refusals.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "en_blas_test.h"

using namespace tq_en_blas;

namespace {

// (rows of A, b): numpy's least-squares (minimum-norm) solution, or the loaded one when asked.
const std::string kScript = numpy::BlockScript(
    "  load = head[2]\n"
    "  b = np.array([float(x) for x in lines[i].split()]); i += 1\n"
    "  if load:\n"
    "    x = a.T @ np.linalg.solve(a @ a.T + 0.0002 * np.eye(m), b)\n"
    "  else:\n"
    "    x = np.linalg.lstsq(a, b, rcond=None)[0]\n"
    "  print(' '.join(repr(float(v)) for v in x))\n");

M64 Column(const std::vector<double>& values) {
  Elements<M64> rows;
  for (double v : values) rows.push_back({v});
  return Make<M64>(rows);
}

}  // namespace

TEST_F(EnBlas, BackslashEqualsNumpy) {
  SKIP_WITHOUT_NUMPY();
  auto solve = fastlet<FnBackslash>(TQ_FASTLET_BLAS_BACKSLASH);
  std::mt19937_64 gen(47102);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  struct Case {
    int m, n, load;
  };
  const Case cases[] = {{3, 3, 0}, {5, 2, 0}, {2, 4, 0}, {4, 4, 0}, {6, 3, 0}, {2, 4, 1}};
  std::string input;
  std::vector<double> ours;
  for (const auto& c : cases) {
    Elements<M64> rows(c.m, std::vector<double>(c.n));
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) rows[i][j] = dist(gen) + (i == j ? 2.0 : 0.0);
    if (c.load) {
      // Nearly parallel rows: the Gram matrix's condition number passes 1e6.
      for (int j = 0; j < c.n; ++j) rows[1][j] = rows[0][j] * (1.0 + 1e-5 * j);
    }
    std::vector<double> b(c.m);
    for (auto& v : b) v = dist(gen);
    input += std::to_string(c.m) + " " + std::to_string(c.n) + " " + std::to_string(c.load) + "\n";
    for (const auto& row : rows) input += numpy::Line(row);
    input += numpy::Line(b);
    M64 a = Make<M64>(rows), bm = Column(b), x = M64::Empty(c.n, 1, 0.0);
    ASSERT_EQ("", ErrorText(solve("f64", a, bm, x)));
    for (const auto& row : Read(x)) ours.push_back(row[0]);
    EXPECT_EQ(rows, Read(a));
  }
  const auto expected = numpy::Run(kScript, input);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(expected[i], ours[i], 1e-9) << i;
}

TEST_F(EnBlas, BackslashInFloatIsTheDoubleSolutionRounded) {
  auto solve = fastlet<FnBackslash>(TQ_FASTLET_BLAS_BACKSLASH);
  const Elements<M64> rows = {{2, 1, 0.5f}, {1, 3, 0.25f}, {0.125f, 1, 4}, {1, 1, 1}};
  M64 a = Make<M64>(rows), b = Column({1, 2, 3, 4}), x = M64::Empty(3, 1, 0.0);
  ASSERT_EQ("", ErrorText(solve("f64", a, b, x)));
  Elements<M32> rows32;
  for (const auto& row : rows) rows32.push_back({float(row[0]), float(row[1]), float(row[2])});
  M32 a32 = Make<M32>(rows32), b32 = Make<M32>({{1}, {2}, {3}, {4}}), x32 = M32::Empty(1, 3, 0.0f);
  ASSERT_EQ("", ErrorText(solve("f32", a32, b32, x32)));
  const auto expected = Read(x);
  EXPECT_EQ((Elements<M32>{{float(expected[0][0]), float(expected[1][0]), float(expected[2][0])}}), Read(x32));
}

TEST_F(EnBlas, BackslashRefusals) {
  auto solve = fastlet<FnBackslash>(TQ_FASTLET_BLAS_BACKSLASH);
  M64 nil, a = Make<M64>({{1, 0, 0}, {2, 0, 1}, {3, 0, 2}}), b3 = Column({1, 2, 3}), x = Make<M64>({{7}, {7}, {7}});
  M64 a4 = M64::Empty(4, 2, 1.0), b4 = M64::Empty(3, 1, 1.0), wideB = M64::Empty(3, 2, 1.0), shortX = M64::Empty(1, 2, 0.0);
  M32 x32 = M32::Empty(3, 1, 0.0f);
  struct Case {
    const char* key;
    AM *a, *b, *x;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"f64", &nil, &nil, &x, "Error. The input image is NIL"},
      {"f64", &a, &nil, &x, "Error. The input buffer is NIL"},
      {"f64", &a, &b3, &nil, "Error. The output buffer is NIL"},
      {"f64", &a4, &b4, &x, "Incompatible input size from input matrix and constant terms"},
      {"f64", &a, &wideB, &x, "Incompatible input size from input matrix and constant terms"},
      {"f64", &a, &b3, &shortX, "Incompatible output size from input matrix and solution"},
      {"f64", &a, &b3, &x32, "Matrix pixel type does not match the operation type."},
      {"F64", &a, &b3, &x, "Unmapped operation type."},
      // A zero column makes At·A singular.
      {"f64", &a, &b3, &x, "Singular matrix in LUdcmp"},
  };
  for (const auto& c : cases) {
    CRecordingConsole console;
    EXPECT_EQ(c.message, ErrorText(solve(c.key, *c.a, *c.b, *c.x)));
    EXPECT_EQ((Elements<M64>{{7}, {7}, {7}}), Read(x));
  }
  MI32 ai = Make<MI32>({{1, 0}, {0, 1}}), bi = Make<MI32>({{1}, {1}}), xi = MI32::Empty(2, 1, 5);
  CRecordingConsole console;
  EXPECT_EQ("unsupported pixel type", ErrorText(solve("i32", ai, bi, xi)));
  EXPECT_EQ((Elements<MI32>{{5}, {5}}), Read(xi));
}
