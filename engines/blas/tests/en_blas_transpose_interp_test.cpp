// BLAS::TRANSPOSE over the fifteen one-layer pixel types (pixels copied bit for bit), its
// checks in order and the outputs it refuses; BLAS::INTERP_1D's tables, checks and Neville
// interpolation against numpy.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "en_blas_test.h"

using namespace tq_en_blas;
using tqblas::CVector;

namespace {

// Every byte of every pixel, row after row.
std::vector<unsigned char> Pixels(const tqacc::CImage2D& image) {
  std::vector<unsigned char> bytes;
  tqacc::CImage2DReader reader(image);
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    auto row = reader.scanlineAt(0, y);
    if (row.isError()) {
      ADD_FAILURE() << row.error().messageOnly();
      return bytes;
    }
    bytes.insert(bytes.end(), row.get(), row.get() + rowBytes);
  }
  return bytes;
}

void Fill(tqacc::CImage2D& image, std::mt19937& gen) {
  tqacc::CImage2DWriter writer(image);
  const uint64_t rowBytes = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    auto row = writer.scanlineAt(0, y);
    ASSERT_FALSE(row.isError());
    for (uint64_t i = 0; i < rowBytes; ++i) row.get()[i] = static_cast<unsigned char>(gen());
  }
}

const tqacc::PixelType kSupported[] = {tqacc::RGB16,  tqacc::GRAY8,  tqacc::GRAY16, tqacc::RGB24,  tqacc::BGR24,
                                       tqacc::RGBA,   tqacc::ABGR,   tqacc::REAL32, tqacc::CPXF32, tqacc::CPXI16,
                                       tqacc::CPXU16, tqacc::CPXI32, tqacc::CPXU32, tqacc::CPXF64, tqacc::REAL64};

}  // namespace

TEST_F(EnBlas, TransposeMovesEveryPixelWholeForEveryType) {
  auto transpose = fastlet<FnTranspose>(TQ_FASTLET_BLAS_TRANSPOSE);
  std::mt19937 gen(47203);
  for (const auto type : kSupported) {
    tqacc::CImage2D in = RamImage(5, 3, type), once = RamImage(3, 5, type), twice = RamImage(5, 3, type);
    Fill(in, gen);
    ASSERT_EQ("", ErrorText(transpose(in, once))) << int(type);
    ASSERT_EQ("", ErrorText(transpose(once, twice))) << int(type);
    const auto a = Pixels(in), b = Pixels(once);
    EXPECT_EQ(a, Pixels(twice)) << int(type);
    const uint64_t depth = in.depthInBytes();
    for (uint64_t y = 0; y < 3; ++y)
      for (uint64_t x = 0; x < 5; ++x)
        EXPECT_EQ(0, std::memcmp(&a[(y * 5 + x) * depth], &b[(x * 3 + y) * depth], depth)) << int(type);
    tqacc::CImage2D one = RamImage(1, 1, type), oneOut = RamImage(1, 1, type);
    Fill(one, gen);
    ASSERT_EQ("", ErrorText(transpose(one, oneOut)));
    EXPECT_EQ(Pixels(one), Pixels(oneOut));
  }
  // Non-finite reals and NaN payloads survive.
    M64 m = Make<M64>({{std::numeric_limits<double>::infinity(), std::nan("0x12345")}, {-0.0, 1}});
  M64 t = M64::Empty(2, 2, 0.0), back = M64::Empty(2, 2, 0.0);
  ASSERT_EQ("", ErrorText(transpose(m.image(), t.image())));
  ASSERT_EQ("", ErrorText(transpose(t.image(), back.image())));
  EXPECT_EQ(Pixels(m.image()), Pixels(back.image()));
}

TEST_F(EnBlas, TransposeChecksInOrderAndLeavesTheOutputAlone) {
  auto transpose = fastlet<FnTranspose>(TQ_FASTLET_BLAS_TRANSPOSE);
  tqacc::CImage2D nil, in = RamImage(4, 2, tqacc::REAL32), out = RamImage(2, 4, tqacc::REAL32);
  tqacc::CImage2D same = RamImage(4, 2, tqacc::REAL32), wide = RamImage(3, 4, tqacc::REAL32),
                  retyped = RamImage(2, 4, tqacc::REAL64), both = RamImage(4, 2, tqacc::REAL64);
  struct Case {
    const tqacc::CImage2D* in;
    tqacc::CImage2D* out;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&nil, &nil, "Input image is NIL."},
      {&nil, &out, "Input image is NIL."},
      {&in, &nil, "Output image is NIL."},
      {&in, &same, "Wrong output image height dimension."},
      {&in, &wide, "Wrong output image width dimension."},
      {&in, &retyped, "Wrong output image pixel type."},
      {&in, &both, "Wrong output image height dimension."},
  };
  for (const auto& k : cases) EXPECT_EQ(k.message, ErrorText(transpose(*k.in, *k.out)));
  for (const auto type : {tqacc::RGBF32, tqacc::CH4F32, tqacc::HSI}) {
    tqacc::CImage2D a = RamImage(3, 2, type), b = RamImage(2, 3, type);
    const auto before = Pixels(b);
    EXPECT_EQ("Unsupported pixel type", ErrorText(transpose(a, b))) << int(type);
    EXPECT_EQ(before, Pixels(b));
  }
}

TEST_F(EnBlas, TransposeRefusesReadOnlyOutputsAndSharedPixels) {
  auto transpose = fastlet<FnTranspose>(TQ_FASTLET_BLAS_TRANSPOSE);
  std::mt19937 gen(1);
  tqacc::CImage2D square = RamImage(3, 3, tqacc::GRAY8), out = RamImage(3, 3, tqacc::GRAY8);
  Fill(square, gen);
  const auto before = Pixels(square);
  tqacc::CImage2D readOnly = out;
  readOnly.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorText(transpose(square, readOnly)));
  readOnly.setReadOnly(false);
  EXPECT_EQ("Output image shares pixels with the input.", ErrorText(transpose(square, square)));
  EXPECT_EQ(before, Pixels(square));

  tqacc::CImage2D parent = RamImage(4, 4, tqacc::GRAY8);
  Fill(parent, gen);
  auto left = parent.subImage(0, 0, 2, 2), right = parent.subImage(2, 0, 2, 2), middle = parent.subImage(1, 1, 2, 2);
  ASSERT_FALSE(left.isError());
  ASSERT_FALSE(right.isError());
  ASSERT_FALSE(middle.isError());
  tqacc::CImage2D l = left.get(), r = right.get(), m = middle.get();
  EXPECT_EQ("Output image shares pixels with the input.", ErrorText(transpose(l, m)));
  // Windows of one parent side by side share no pixel: the transpose goes ahead.
  const auto lp = Pixels(l);
  ASSERT_EQ("", ErrorText(transpose(l, r)));
  const auto rp = Pixels(r);
  EXPECT_EQ((std::vector<unsigned char>{lp[0], lp[2], lp[1], lp[3]}), rp);
}

namespace {

CVector<double> Vec(const std::vector<double>& values) {
  CVector<double> v = CVector<double>::Empty(values.size(), 0.0);
  for (size_t i = 0; i < values.size(); ++i) v[i] = values[i];
  return v;
}

}  // namespace

TEST_F(EnBlas, InterpolationTables) {
  auto interp = fastlet<FnInterp1D>(TQ_FASTLET_BLAS_INTERP_1D);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  CVector<double> x = Vec({0, 1, 2}), y = Vec({0, 10, 20});
  CVector<double> xd = Vec({2, 1, 0}), yd = Vec({20, 10, 0});
  CVector<double> sq = Vec({0, 1, 2, 3}), sqy = Vec({0, 1, 4, 9});
  CVector<double> one = Vec({1}), empty;
  const tqcore::CAutoText<256> linear("linear"), neville("neville");
  struct Case {
    const CVector<double>*x, *y;
    double point;
    const tqcore::CAutoText<256>* method;
    int degree;
    double value;
  };
  const std::vector<Case> cases = {
      {&x, &y, 0.5, &linear, 0, 5},     {&x, &y, -1, &linear, -7, -10}, {&x, &y, 3, &linear, 1, 30},
      {&x, &y, 2, &linear, 1, 20},      {&xd, &yd, 0.5, &linear, 1, 5}, {&xd, &yd, -1, &linear, 1, -10},
      {&xd, &yd, 3, &linear, 1, 30},    {&xd, &yd, 2, &linear, 1, 20},  {&sq, &sqy, 1.5, &neville, 2, 2.25},
      {&sq, &sqy, 2.5, &neville, 3, 6.25}, {&x, &y, 1.5, &neville, 1, 15},
  };
  for (const auto& c : cases) {
    auto exp = interp(*c.x, *c.y, c.point, *c.method, c.degree);
    ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
    EXPECT_DOUBLE_EQ(c.value, exp.get()) << c.point << " " << c.method->cstring();
  }
  auto far = interp(x, y, inf, linear, 1);
  ASSERT_FALSE(far.isError());
  EXPECT_EQ(inf, far.get());

  struct Refusal {
    const CVector<double>*x, *y;
    double point;
    const char* method;
    int degree;
    const char* message;
  };
  const std::vector<Refusal> refusals = {
      {&x, &sqy, nan, "nearest", 0, "The dimensions of vector X and vector Y are different. Impossible interpolation."},
      {&x, &y, nan, "linear", 1, "Invalid point of interpolation. It's NAN "},
      {&x, &y, 1, "Linear", 1,
       "Invalid method of interpolation. The available method are: linear, or neville. NB: for neville case, it is "
       "usefull set the degree of polynomial interpolator "},
      {&x, &y, 1, "NEVILLE", 1,
       "Invalid method of interpolation. The available method are: linear, or neville. NB: for neville case, it is "
       "usefull set the degree of polynomial interpolator "},
      {&x, &y, 1, "neville", 0, "Invalid degree for neville interpolator. It must be >=1 "},
      {&x, &y, 1, "neville", -3, "Invalid degree for neville interpolator. It must be >=1 "},
      {&x, &y, 1, "neville", 3, "hunt size error"},
      {&x, &y, 1, "neville", std::numeric_limits<int>::max(), "hunt size error"},
      {&one, &one, 1, "linear", 1, "hunt size error"},
      {&empty, &empty, 1, "linear", 1, "hunt size error"},
      {&empty, &empty, 1, "neville", 1, "hunt size error"},
  };
  for (const auto& r : refusals) {
    CRecordingConsole console;
    EXPECT_EQ(r.message, ErrorText(interp(*r.x, *r.y, r.point, tqcore::CAutoText<256>(r.method), r.degree)));
    EXPECT_TRUE(tqtest::RegexMatch(console.errText,
                                   R"(E \[tq_en_blas::fastlet_interp_1d::<lambda>::operator\(\)\] @\d+ == )"
                                   R"(exp\.isError\(\) \(C=L=[^\n]*\)\n)"))
        << console.errText;
  }
  CVector<double> twice = Vec({0, 1, 1, 2}), twiceY = Vec({0, 1, 2, 3});
  CRecordingConsole console;
  EXPECT_EQ("Poly_interp error", ErrorText(interp(twice, twiceY, 1.2, neville, 3)));
}

TEST_F(EnBlas, NevilleEqualsTheNumpyPolynomialOfTheChosenBlock) {
  SKIP_WITHOUT_NUMPY();
  auto interp = fastlet<FnInterp1D>(TQ_FASTLET_BLAS_INTERP_1D);
  std::mt19937_64 gen(47202);
  std::uniform_real_distribution<double> step(0.2, 1.0), value(-5, 5), where(-1.5, 1.5);
  std::string input;
  std::vector<double> ours;
  const tqcore::CAutoText<256> neville("neville");
  for (int table = 0; table < 12; ++table) {
    const int n = 8 + table % 5, degree = 1 + table % 4;
    std::vector<double> xs(n), ys(n);
    double at = value(gen);
    for (int i = 0; i < n; ++i) {
      xs[i] = at;
      at += step(gen);
      ys[i] = value(gen);
    }
    if (table % 2) {
      std::reverse(xs.begin(), xs.end());
      std::reverse(ys.begin(), ys.end());
    }
    CVector<double> x = Vec(xs), y = Vec(ys);
    const double lo = std::min(xs.front(), xs.back()), hi = std::max(xs.front(), xs.back());
    for (int q = 0; q < 25; ++q) {
      const double point = lo + (hi - lo) * (q / 24.0) + where(gen) * (q % 6 == 0);
      auto exp = interp(x, y, point, neville, degree);
      ASSERT_FALSE(exp.isError());
      ours.push_back(exp.get());
      // The block of degree + 1 points the interpolator uses: around the bracketing interval.
      int j = 0;
      const bool ascending = xs.back() > xs.front();
      while (j < n - 2 && (ascending ? xs[j + 1] <= point : xs[j + 1] >= point)) ++j;
      const int m = degree + 1;
      const int s = std::max(0, std::min(n - m, j - (m - 2) / 2));
      std::vector<double> line = {double(degree), point};
      for (int i = s; i < s + m; ++i) line.push_back(xs[i]);
      for (int i = s; i < s + m; ++i) line.push_back(ys[i]);
      input += numpy::Line(line);
    }
  }
  const auto expected = numpy::Run(
      "import sys, numpy as np\n"
      "for line in sys.stdin:\n"
      "  v = [float(w) for w in line.split()]\n"
      "  d = int(v[0]); p = v[1]; m = d + 1\n"
      "  xs = np.array(v[2:2 + m]); ys = np.array(v[2 + m:2 + 2 * m])\n"
      "  # fitted about the point, which keeps the Vandermonde system well conditioned\n"
      "  print(repr(float(np.polyval(np.polyfit(xs - p, ys, d), 0.0))))\n",
      input);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_NEAR(expected[i], ours[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << i;
}
