// Covariance images: numpy oracle, symmetry, the perturbation, refusals and their console lines.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "improc_histogram_fixture.h"
#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

TEST(ImageCovariance, MatchesFloat32NumpyAndIsSymmetric) {
  const uint32_t n = 16;
  const std::vector<float> a = RandomFloats(n * n, 11, std::normal_distribution<float>(0.0f, 100.0f));
  WriteRaw(tqtest::TempDir() + "/a.f32", a);
  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "a=np.fromfile(d+'/a.f32',dtype=np.float32).reshape(16,16)\n"
      "((a@a.T+np.float32(80000))/np.float32(255)).astype(np.float32).tofile(d+'/c.f32')\n");
  const std::vector<float> expected = ReadRaw<float>(tqtest::TempDir() + "/c.f32");
  const tqacc::CImage2D A = Real32(n, n, a);
  CConsoleCapture console;
  const std::vector<float> got = Real32Pixels(ValueOf(ImageCovariance(A)));
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(expected[i], got[i], 1e-4 * std::fabs(expected[i])) << i;
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t c = 0; c < n; ++c) EXPECT_EQ(got[r * n + c], got[c * n + r]) << r << "," << c;
  EXPECT_EQ(
      "ImageCovariance A=16x16-REAL32\n"
      "*** COVARIANCE PERTURBATION IS ENABLED (VALUE 80000.000000).\n",
      console.outText);

  // The same matrix twice is the covariance, bit for bit.
  const std::vector<float> cross = Real32Pixels(ValueOf(ImageCrossCovariance(A, A)));
  ASSERT_EQ(got.size(), cross.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(0, std::memcmp(&got[i], &cross[i], sizeof(float))) << i;
  EXPECT_EQ(a, Real32Pixels(A));
}

TEST(ImageCovariance, CrossProductUsesTheLinesOfB) {
  // A x Bt: result (r, c) = sum_k A(r, k) B(c, k), not symmetric.
  const tqacc::CImage2D A = Real32(2, 2, {1, 2, 3, 4});
  const tqacc::CImage2D B = Real32(2, 2, {1, 0, 1, 1});
  CConsoleCapture console;
  const std::vector<float> got = Real32Pixels(ValueOf(ImageCrossCovariance(A, B)));
  const float d = 3.0f;
  EXPECT_EQ((std::vector<float>{80001 / d, 80003 / d, 80003 / d, 80007 / d}), got);
  EXPECT_EQ(
      "ImageCrossCovariance A=2x2-REAL32 B=2x2-REAL32\n"
      "*** COVARIANCE PERTURBATION IS ENABLED (VALUE 80000.000000).\n",
      console.outText);
}

TEST(ImageCovariance, ZeroMatricesGiveThePerturbationAlone) {
  for (uint32_t n : {2u, 3u, 7u}) {
    const tqacc::CImage2D zero = Real32(n, n, std::vector<float>(n * n, 0.0f));
    const float expected = 80000.0f / float(n * n - 1);
    CConsoleCapture console;
    for (float v : Real32Pixels(ValueOf(ImageCovariance(zero)))) EXPECT_EQ(expected, v) << n;
    for (float v : Real32Pixels(ValueOf(ImageCrossCovariance(zero, zero)))) EXPECT_EQ(expected, v) << n;
  }
  // One pixel: a divisor of 0.
  CConsoleCapture console;
  EXPECT_EQ(std::numeric_limits<float>::infinity(), Real32Pixels(ValueOf(ImageCovariance(Real32(1, 1, {3}))))[0]);
}

TEST(ImageCovariance, RefusalsAfterBothConsoleLines) {
  using tqacc::CImage2D;
  const CImage2D nil;
  const CImage2D r34 = improctest::NewImage(3, 4, tqacc::REAL32);
  const CImage2D r33 = improctest::NewImage(3, 3, tqacc::REAL32);
  const CImage2D r22 = improctest::NewImage(2, 2, tqacc::REAL32);
  const CImage2D g33 = improctest::NewImage(3, 3, tqacc::GRAY16);
  struct Single {
    CImage2D a;
    const char* error;
  } singles[] = {{nil, "A is NIL"}, {r34, "A must be square"}, {g33, "A not REAL32"}};
  for (const Single& c : singles) {
    CConsoleCapture console;
    EXPECT_EQ(c.error, ErrorOf(ImageCovariance(c.a)));
    EXPECT_EQ("ImageCovariance A=" + std::to_string(c.a.widthInPixel()) + "x" + std::to_string(c.a.heightInPixel()) +
                  "-" + tqacc::PixelTypeToString(c.a.info().type) +
                  "\n*** COVARIANCE PERTURBATION IS ENABLED (VALUE 80000.000000).\n",
              console.outText);
  }
  struct Pair {
    CImage2D a, b;
    const char* error;
  } pairs[] = {{nil, r33, "A is NIL"},          {r33, nil, "B is NIL"},
               {r34, r33, "A must be square"},  {r33, r34, "B must be square"},
               {r33, r22, "A and B must have same size"}, {g33, r33, "A not REAL32"},
               {r33, g33, "B not REAL32"}};
  for (const Pair& c : pairs) {
    CConsoleCapture console;
    EXPECT_EQ(c.error, ErrorOf(ImageCrossCovariance(c.a, c.b)));
    EXPECT_NE(std::string::npos, console.outText.find("*** COVARIANCE PERTURBATION IS ENABLED")) << c.error;
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

class ImageVariance : public CCountingHistogram {};

TEST_F(ImageVariance, FillsTheImageWithThePerturbedVariance) {
  const std::vector<float> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  CConsoleCapture console;
  const std::vector<float> got = Real32Pixels(ValueOf(ImageStdDevSquaredAsImage(Real32(3, 3, a))));
  float sum = 0.0f;
  for (float v : a) sum += (v - 5.0f) * (v - 5.0f);
  const float expected = float(double(sum) + 80000.0) / 8.0f;
  EXPECT_EQ(std::vector<float>(9, expected), got);
  EXPECT_EQ(
      "ImageStdDevSquaredAsImage A=3x3-REAL32\n"
      "*** COVARIANCE PERTURBATION IS ENABLED (VALUE 80000.000000).\n"
      "   Computing statistics...\n"
      "   MIN:1.000000 MAX:9.000000 AVG:5.000000\n"
      "   SIGMA-SQUARED:" + std::to_string(expected) + " PERTURBED\n",
      console.outText);
  // A constant (here all-zero) image: the perturbation alone.
  const std::vector<float> flat = Real32Pixels(ValueOf(ImageStdDevSquaredAsImage(Real32(4, 4, std::vector<float>(16, 0)))));
  EXPECT_EQ(std::vector<float>(16, 80000.0f / 15.0f), flat);
  EXPECT_EQ("A must be square", ErrorOf(ImageStdDevSquaredAsImage(improctest::NewImage(3, 4, tqacc::REAL32))));
  EXPECT_EQ("A not REAL32", ErrorOf(ImageStdDevSquaredAsImage(improctest::NewImage(2, 2, tqacc::GRAY16))));
  EXPECT_EQ("A is NIL", ErrorOf(ImageStdDevSquaredAsImage(tqacc::CImage2D())));
}

}  // namespace
