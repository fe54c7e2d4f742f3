#include <cmath>
#include <functional>
#include <random>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "math_mat_inlines.h"
#include "tq_test.h"

using namespace tqmath;

namespace {

using Mat4f = Mat<float, 4, 4>;
using Mat4d = Mat<double, 4, 4>;
using Mat3f = Mat<float, 3, 3>;

// Our storage and GLM's column-major storage hold the same transform element by element.
template <typename M, typename G>
void ExpectSameStorage(const M& ours, const G& glmMatrix, double tolerance, const std::string& what) {
  const auto* g = glm::value_ptr(glmMatrix);
  for (std::size_t k = 0; k < 16; ++k)
    EXPECT_NEAR(static_cast<double>(g[k]), static_cast<double>(ours.m_a[k]), tolerance) << what << " at " << k;
}

TEST(Mat, NewMatrixIsIdentity) {
  static_assert(sizeof(Mat4f) == 16 * sizeof(float));
  static_assert(std::is_trivially_copyable_v<Mat4d>);
  static_assert(Mat3f::szN == 9 && Mat4f::szN == 16);
  const Mat4f m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, m.at(r, c));
  EXPECT_EQ(3u, Mat3f::rowCount());
  EXPECT_EQ(4u, Mat4f::columnCount());
}

TEST(Mat, CheckedAccessAndPositionAccessors) {
  Mat4f m;
  for (int k = 0; k < 16; ++k) m.m_a[k] = static_cast<float>(k);
  EXPECT_EQ(m.at(1, 2), m.yz());
  EXPECT_EQ(15.0f, m.ww());
  EXPECT_EQ(4.0f, m.yx());
  m.set(3, 3, 99.0f);
  EXPECT_EQ(99.0f, m.data()[15]);

  struct Case {
    std::function<float()> op;
    const char* condition;
    const char* message;
    const char* function;
  } cases[] = {
      {[&] { return m.at(4, 0); }, "true", "Matrix row/col overflow", "tqmath::Mat<float,4,4>::at"},
      {[&] { return m.at(0, 4); }, "true", "Matrix row/col overflow", "tqmath::Mat<float,4,4>::at"},
      {[&] { m.set(0, 4, 1.0f); return 0.0f; }, "true", "Matrix row/col overflow", "tqmath::Mat<float,4,4>::set"},
      {[] { return Mat3f().zz(); }, "szN <= 10", "Safety check failed", "tqmath::Mat<float,3,3>::zz"},
      {[] { return Mat3f().zy(); }, "szN <= 9", "Safety check failed", "tqmath::Mat<float,3,3>::zy"},
      {[] { return Mat3f().ww(); }, "szN <= 15", "Safety check failed", "tqmath::Mat<float,3,3>::ww"},
      {[] { return static_cast<float>(Mat<double, 3, 3>().at(3, 3)); }, "true", "Matrix row/col overflow",
       "tqmath::Mat<double,3,3>::at"},
  };
  for (const auto& c : cases) {
    tqtest::ClearReports();
    float result = -1.0f;
    {
      tqtest::CReturningHandler returning;
      result = c.op();
    }
    EXPECT_EQ(0.0f, result) << c.function;
    ASSERT_EQ(1u, tqtest::Reports().size()) << c.function;
    EXPECT_EQ(c.condition, tqtest::Reports()[0].condition);
    EXPECT_EQ(c.message, tqtest::Reports()[0].message);
    EXPECT_EQ(c.function, tqtest::Reports()[0].function);
    EXPECT_EQ(0u, tqtest::Reports()[0].module.rfind("math_mat_inlines", 0)) << tqtest::Reports()[0].module;
  }
  EXPECT_EQ(99.0f, m.ww());  // the failed set stored nothing

  // On a 3x3 matrix the accessors read storage positions, not rows and columns.
  Mat3f t;
  for (int k = 0; k < 9; ++k) t.m_a[k] = static_cast<float>(k);
  EXPECT_EQ(6.0f, t.yz());
  EXPECT_EQ(t.at(2, 0), t.yz());
  EXPECT_EQ(8.0f, t.zx());
}

TEST(Mat, ProductSumDifferenceAndTranspose) {
  Mat3f a, b;
  for (int k = 0; k < 9; ++k) {
    a.m_a[k] = static_cast<float>(k + 1);
    b.m_a[k] = static_cast<float>(9 - k);
  }
  const Mat3f p = a * b;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a.at(i, k) * b.at(k, j);
      EXPECT_EQ(s, p.at(i, j));
    }
  const Mat3f sum = a + b, diff = a - b;
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(10.0f, sum.m_a[k]);
    EXPECT_EQ(a.m_a[k] - b.m_a[k], diff.m_a[k]);
  }
  Mat4d c, d;
  for (int k = 0; k < 16; ++k) {
    c.m_a[k] = k;
    d.m_a[k] = 2 * k;
  }
  EXPECT_EQ(45.0, (c + d).m_a[15]);
  EXPECT_EQ(-15.0, (c - d).m_a[15]);
  c.transpose();
  EXPECT_EQ(4.0, c.at(0, 1));
  EXPECT_EQ(1.0, c.at(1, 0));
  EXPECT_EQ(14.0, c.at(2, 3));
}

TEST(Mat, IsEqualIsStrictAndSymmetric) {
  Mat4d a, b;
  b.m_a[6] = 0.1;
  EXPECT_FALSE(isequal(a, b, 0.1));
  EXPECT_FALSE(isequal(b, a, 0.1));
  EXPECT_TRUE(isequal(a, b, 0.11));
  EXPECT_TRUE(isequal(b, a, 0.11));
}

TEST(Mat, InvertAndNearSingular) {
  Mat4f m;
  m.invert();
  EXPECT_TRUE(isequal(m, Mat4f(), 1e-7f));
  Mat4d small;
  small.set(0, 0, 1e-6);
  small.set(0, 1, 5.0);
  small.invert();
  EXPECT_TRUE(isequal(small, Mat4d(), 1e-12));  // |det| <= 1e-5 gives the identity
  Mat4d enough;
  enough.set(0, 0, 2e-5);
  EXPECT_NEAR(2e-5, enough.det(), 1e-20);
  enough.invert();
  EXPECT_NEAR(50000.0, enough.at(0, 0), 1e-6);
  // cof reads only its arguments.
  EXPECT_EQ(-3.0f, Mat4f().cof(1, 2, 3, 4, 5, 6, 7, 8, 10));
}

TEST(Mat, TransformsApplyAfterTranspose) {
  Mat4f t;
  t.identity().translate(1, 2, 3);
  EXPECT_EQ(1.0f, t.m_a[12]);
  EXPECT_EQ(2.0f, t.m_a[13]);
  EXPECT_EQ(3.0f, t.m_a[14]);
  t.transpose();
  const auto p = t * Vec<float, 4>{0, 0, 0, 1};
  EXPECT_EQ(1.0f, p.x());
  EXPECT_EQ(2.0f, p.y());
  EXPECT_EQ(3.0f, p.z());
  EXPECT_EQ(1.0f, p.w());

  Mat4f r;
  r.identity().rotz(90).transpose();
  const auto q = r * Vec<float, 4>{1, 0, 0, 1};
  EXPECT_NEAR(0.0f, q.x(), 1e-6);
  EXPECT_NEAR(1.0f, q.y(), 1e-6);
  EXPECT_NEAR(0.0f, q.z(), 1e-6);
  EXPECT_NEAR(1.0f, q.w(), 1e-6);
}

TEST(Mat, PerspectiveIsFrustumOfFieldOfView) {
  Mat4d p, f;
  p.perspective(90, 1, 1, 10);
  f.frustum(-1, 1, -1, 1, 1, 10);
  EXPECT_TRUE(isequal(p, f, 1e-12));
  EXPECT_NEAR(1.0, p.at(0, 0), 1e-12);
  EXPECT_NEAR(1.0, p.at(1, 1), 1e-12);
  EXPECT_NEAR(-11.0 / 9.0, p.at(2, 2), 1e-12);
  EXPECT_EQ(-1.0, p.at(2, 3));
  EXPECT_NEAR(-20.0 / 9.0, p.at(3, 2), 1e-12);
  EXPECT_EQ(0.0, p.at(3, 3));
}

TEST(MatGlm, BuildersOnIdentityMatchGlm) {
  const glm::dmat4 id(1.0);
  for (double angle : {-170.0, -30.0, 0.0, 12.5, 90.0, 233.0}) {
    ExpectSameStorage(Mat4d().rotz(angle), glm::rotate(id, glm::radians(angle), glm::dvec3(0, 0, 1)), 1e-6, "rotz");
    ExpectSameStorage(Mat4d().rotx(angle), glm::rotate(id, glm::radians(angle), glm::dvec3(1, 0, 0)), 1e-6, "rotx");
    ExpectSameStorage(Mat4d().roty(angle), glm::rotate(id, glm::radians(angle), glm::dvec3(0, 1, 0)), 1e-6, "roty");
    const glm::dvec3 axis = glm::normalize(glm::dvec3(1, -2, 0.5));
    ExpectSameStorage(Mat4d().rotate(angle, axis.x, axis.y, axis.z), glm::rotate(id, glm::radians(angle), axis), 1e-6,
                      "rotate");
    ExpectSameStorage(Mat4f().rotate(static_cast<float>(angle), axis.x, axis.y, axis.z),
                      glm::rotate(glm::mat4(1.0f), glm::radians(static_cast<float>(angle)), glm::vec3(axis)), 1e-6,
                      "rotate float");
  }
  ExpectSameStorage(Mat4d().translate(1.5, -2, 3), glm::translate(id, glm::dvec3(1.5, -2, 3)), 1e-6, "translate");
  ExpectSameStorage(Mat4d().scale(2, -3, 0.5), glm::scale(id, glm::dvec3(2, -3, 0.5)), 1e-6, "scale");
  ExpectSameStorage(Mat4d().ortho(-2, 3, -1, 4, 0.5, 100), glm::ortho(-2.0, 3.0, -1.0, 4.0, 0.5, 100.0), 1e-6,
                    "ortho");
  ExpectSameStorage(Mat4d().frustum(-1, 2, -0.5, 1.5, 1, 50), glm::frustum(-1.0, 2.0, -0.5, 1.5, 1.0, 50.0), 1e-6,
                    "frustum");
  ExpectSameStorage(Mat4d().perspective(60, 1.5, 0.1, 100), glm::perspective(glm::radians(60.0), 1.5, 0.1, 100.0),
                    1e-6, "perspective");
  ExpectSameStorage(Mat4f().perspective(45, 16.0f / 9.0f, 1, 10),
                    glm::perspective(glm::radians(45.0f), 16.0f / 9.0f, 1.0f, 10.0f), 1e-6, "perspective float");
}

TEST(MatGlm, ChainsComposeInRowVectorOrder) {
  // Each builder post-multiplies in row-vector form, which is GLM's chain read backwards.
  Mat4d ours;
  ours.translate(1, 2, 3).rotz(30).scale(2, 2, 2);
  const glm::dmat4 id(1.0);
  const glm::dmat4 g = glm::scale(id, glm::dvec3(2)) * glm::rotate(id, glm::radians(30.0), glm::dvec3(0, 0, 1)) *
                       glm::translate(id, glm::dvec3(1, 2, 3));
  ExpectSameStorage(ours, g, 1e-9, "chain");
}

TEST(MatGlm, DeterminantAndInverseOfRandomMatrices) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 0; n < 1000; ++n) {
    Mat4d m;
    glm::dmat4 g;
    for (int k = 0; k < 16; ++k) {
      // Diagonally dominant, hence well conditioned.
      const double v = u(rng) + ((k % 5 == 0) ? 4.0 * (u(rng) < 0 ? -1.0 : 1.0) : 0.0);
      m.m_a[k] = v;
      glm::value_ptr(g)[k] = v;
    }
    const double det = glm::determinant(g);
    ASSERT_NEAR(det, m.det(), 1e-6 * std::max(1.0, std::fabs(det))) << n;
    m.invert();
    ExpectSameStorage(m, glm::inverse(g), 1e-6, "inverse " + std::to_string(n));
    if (HasFailure()) break;
  }
}

}  // namespace
