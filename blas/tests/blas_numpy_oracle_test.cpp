// Matrix arithmetic and interpolation against numpy (Debian's /usr/bin/python3). The tests skip
// when that interpreter or numpy is missing.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blas_dynamic_matrix.h"
#include "blas_interp_1d.h"
#include "blas_test_matrix.h"
#include "blas_test_services.h"

using namespace tqblas;
using BlasNumpy = BlasServices;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool NumpyAvailable() {
  if (0 != ::access(kPython, X_OK)) return false;
  return 0 == tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode;
}

#define SKIP_WITHOUT_NUMPY() \
  if (!NumpyAvailable()) GTEST_SKIP() << kPython << " with numpy is not available"

// Numbers as exact text (17 significant digits), one list per line.
std::string Line(const std::vector<double>& values) {
  std::string line;
  char text[64];
  for (double v : values) {
    std::snprintf(text, sizeof(text), "%.17g ", v);
    line += text;
  }
  return line + "\n";
}

// Runs the script with the input on stdin and reads every number it prints.
std::vector<double> RunNumpy(const std::string& script, const std::string& input) {
  auto result = tqtest::RunProcess({kPython, "-c", script}, {}, input);
  EXPECT_EQ(0, result.exitCode) << result.err;
  std::vector<double> numbers;
  std::istringstream in(result.out);
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

template <typename M>
std::vector<double> Flat(const M& m) {
  std::vector<double> values;
  for (const auto& row : Read(m))
    for (auto v : row) values.push_back(static_cast<double>(v));
  return values;
}

// Rows of a matrix from the generator, as the matrix and as one input line per row.
template <typename M, typename Gen>
M Random(uint64_t rows, uint64_t cols, Gen gen, std::string& text) {
  M m = M::Empty(rows, cols, typename M::Element(0));
  for (uint64_t i = 0; i < rows; ++i) {
    std::vector<double> line;
    for (uint64_t j = 0; j < cols; ++j) {
      const auto v = static_cast<typename M::Element>(gen());
      m[i][j] = ElementToPixel<typename M::Element, typename M::Pixel>(v);
      line.push_back(static_cast<double>(v));
    }
    text += Line(line);
  }
  return m;
}

// Reads a (rows x inner) then b (inner x cols) and prints a·b, a+a and 3·a.
const char* kMatrixScript = R"(
import sys, numpy as np
rows = [list(map(float, l.split())) for l in sys.stdin.read().splitlines()]
r, k, c = (int(v) for v in rows[0])
a = np.array(rows[1:1 + r]); b = np.array(rows[1 + r:1 + r + k])
print(' '.join(repr(float(v)) for v in np.dot(a, b).ravel()))
print(' '.join(repr(float(v)) for v in (a + a).ravel()))
print(' '.join(repr(float(v)) for v in (3 * a).ravel()))
)";

template <typename M, typename Gen>
void CompareWithNumpy(uint64_t r, uint64_t k, uint64_t c, Gen gen, double tolerance) {
  std::string input = Line({double(r), double(k), double(c)});
  M a = Random<M>(r, k, gen, input);
  M b = Random<M>(k, c, gen, input);
  std::vector<double> ours = Flat(a * b);
  for (double v : Flat(a + a)) ours.push_back(v);
  for (double v : Flat(3.0 * a)) ours.push_back(v);
  const std::vector<double> numpy = RunNumpy(kMatrixScript, input);
  ASSERT_EQ(numpy.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(numpy[i], ours[i], tolerance) << i;
}

}  // namespace

TEST_F(BlasNumpy, MatrixArithmetic) {
  SKIP_WITHOUT_NUMPY();
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> real(-10.0, 10.0);
  std::uniform_int_distribution<int> small(-9, 9), natural(0, 9);
  CompareWithNumpy<CMatrix<double, tqacc::SPixelF64>>(
      2, 3, 4, [&] { return real(rng); }, 1e-12);
  // Small integers: every result is exact in each of these element types.
  CompareWithNumpy<CMatrix<float, tqacc::SPixelF32>>(
      3, 4, 2, [&] { return small(rng); }, 0.0);
  CompareWithNumpy<CMatrix<int, tqacc::SPixelRGBA>>(
      3, 4, 2, [&] { return small(rng); }, 0.0);
  CompareWithNumpy<CMatrix<unsigned int, tqacc::SPixelRGBA>>(
      3, 4, 2, [&] { return natural(rng); }, 0.0);
  CompareWithNumpy<CMatrix<short, tqacc::SPixelGray16>>(
      2, 5, 3, [&] { return small(rng); }, 0.0);
}

// Reads x, y, then queries and the block size; prints numpy.interp of every query, then for
// every query and its block start (from us) the polynomial through that block.
const char* kInterpScript = R"(
import sys, numpy as np
lines = sys.stdin.read().splitlines()
x = np.array(list(map(float, lines[0].split()))); y = np.array(list(map(float, lines[1].split())))
q = np.array(list(map(float, lines[2].split()))); jlo = [int(float(v)) for v in lines[3].split()]
mm = int(float(lines[4]))
print(' '.join(repr(float(v)) for v in np.interp(q, x, y)))
out = []
for qi, j in zip(q, jlo):
    coef = np.polyfit(x[j:j + mm], y[j:j + mm], mm - 1)
    out.append(repr(float(np.polyval(coef, qi))))
print(' '.join(out))
)";

TEST_F(BlasNumpy, InterpolationOnRandomTables) {
  SKIP_WITHOUT_NUMPY();
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> step(0.2, 1.0), value(-5.0, 5.0);
  for (int mm : {2, 3, 4, 5}) {
    const int n = 25;
    std::vector<double> xs, ys;
    double at = -3.0;
    for (int i = 0; i < n; ++i) {
      at += step(rng);
      xs.push_back(at);
      ys.push_back(value(rng));
    }
    std::uniform_real_distribution<double> inside(xs.front(), xs.back());
    std::vector<double> queries;
    for (int i = 0; i < 200; ++i) queries.push_back(inside(rng));
    queries.push_back(xs.front());
    queries.push_back(xs.back());
    queries.push_back(xs[n / 2]);

    CVector<double> x = CVector<double>::Empty(n, 0.0), y = CVector<double>::Empty(n, 0.0);
    for (int i = 0; i < n; ++i) x[i] = xs[i], y[i] = ys[i];
    Linear_interp linear(x, y);
    Poly_interp poly(x, y, mm);
    Poly_interp blocks(x, y, mm);
    std::vector<double> ourLinear, ourPoly, starts;
    for (double q : queries) {
      auto l = linear.interp(q);
      auto p = poly.interp(q);
      auto j = blocks.locate(q);
      ASSERT_FALSE(l.isError() || p.isError() || j.isError());
      ourLinear.push_back(l.get());
      ourPoly.push_back(p.get());
      starts.push_back(j.get());
    }
    const std::string input = Line(xs) + Line(ys) + Line(queries) + Line(starts) + Line({double(mm)});
    const std::vector<double> numpy = RunNumpy(kInterpScript, input);
    ASSERT_EQ(2 * queries.size(), numpy.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      const double expectLinear = numpy[i], expectPoly = numpy[queries.size() + i];
      EXPECT_NEAR(expectLinear, ourLinear[i], 1e-9 * std::max(1.0, std::fabs(expectLinear))) << mm << " " << queries[i];
      EXPECT_NEAR(expectPoly, ourPoly[i], 1e-9 * std::max(1.0, std::fabs(expectPoly))) << mm << " " << queries[i];
    }
  }
}
