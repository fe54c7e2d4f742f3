#include <cmath>
#include <random>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "math_quaternion.h"
#include "tq_test.h"

using tqmath::CQuaternion;
using tqmath::Vec;

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectQuat(const CQuaternion& expected, const CQuaternion& actual, float tolerance, const std::string& what) {
  EXPECT_NEAR(expected.w(), actual.w(), tolerance) << what;
  EXPECT_NEAR(expected.x(), actual.x(), tolerance) << what;
  EXPECT_NEAR(expected.y(), actual.y(), tolerance) << what;
  EXPECT_NEAR(expected.z(), actual.z(), tolerance) << what;
}
void ExpectQuat(const glm::quat& expected, const CQuaternion& actual, float tolerance, const std::string& what) {
  ExpectQuat(CQuaternion(expected.w, expected.x, expected.y, expected.z), actual, tolerance, what);
}
void ExpectVec3(const Vec<float, 3>& expected, const Vec<float, 3>& actual, float tolerance, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected.at(k), actual.at(k), tolerance) << what << " [" << k << "]";
}
glm::quat ToGlm(const CQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

TEST(Quaternion, DefaultIsIdentity) {
  const CQuaternion q;
  ExpectQuat(CQuaternion(1, 0, 0, 0), q, 0.0f, "default");
}

TEST(Quaternion, EulerConstructorsAndAngles) {
  const CQuaternion a(Vec<float, 3>{0.3f, -0.7f, 1.1f});
  const CQuaternion b(1.1f, -0.7f, 0.3f);
  ExpectQuat(a, b, 0.0f, "vector and three-float forms");
  ExpectVec3({0.3f, -0.7f, 1.1f}, a.eulerAngles(false), 1e-5f, "roll, pitch, yaw");
  ExpectVec3({1.1f, -0.7f, 0.3f}, a.eulerAngles(true), 1e-5f, "yaw, pitch, roll");
}

TEST(QuaternionGlm, EulerConversionRotateAndProductsMatchGlm) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (int n = 0; n < 200; ++n) {
    const Vec<float, 3> angles{u(rng), u(rng), u(rng)};
    const CQuaternion q(angles);
    const glm::quat g(glm::vec3(angles.x(), angles.y(), angles.z()));
    ExpectQuat(g, q, 1e-6f, "euler " + std::to_string(n));

    const tqmath::Mat<float, 3, 3> m = q;
    const glm::mat3 gm = glm::mat3_cast(g);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(gm[c][r], m.at(r, c), 1e-6) << n << " (" << r << "," << c << ")";

    const Vec<float, 3> v{u(rng), u(rng), u(rng)};
    const glm::vec3 gv = g * glm::vec3(v.x(), v.y(), v.z());
    ExpectVec3({gv.x, gv.y, gv.z}, q.rotate(v), 1e-5f, "rotate " + std::to_string(n));

    const CQuaternion p(Vec<float, 3>{u(rng), u(rng), u(rng)});
    ExpectQuat(g * ToGlm(p), q * p, 1e-6f, "product " + std::to_string(n));
    if (HasFailure()) break;
  }
}

TEST(QuaternionGlm, SlerpMatchesGlm) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  int compared = 0;
  while (compared < 200) {
    const CQuaternion a(Vec<float, 3>{u(rng), u(rng), u(rng)});
    const CQuaternion b(Vec<float, 3>{u(rng), u(rng), u(rng)});
    if (std::fabs(CQuaternion::Dot(a, b)) >= 0.95f) continue;  // both blend linearly there, differently
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
      ExpectQuat(glm::slerp(ToGlm(a), ToGlm(b), t), CQuaternion::Slerp(a, b, t), 1e-6f,
                 "slerp " + std::to_string(compared) + " t=" + std::to_string(t));
    ++compared;
    if (HasFailure()) break;
  }
}

TEST(Quaternion, AxisAngleAndRotation) {
  const CQuaternion q = CQuaternion::FromAxisAngle({0, 0, 1}, kPi / 2);
  ExpectVec3({0, 1, 0}, q.rotate({1, 0, 0}), 1e-6f, "rotate");
  const tqmath::Mat<float, 3, 3> m = q;
  const Vec<float, 3> mapped{m.at(0, 0), m.at(1, 0), m.at(2, 0)};  // m × (1, 0, 0)
  ExpectVec3({0, 1, 0}, mapped, 1e-6f, "matrix");
  Vec<float, 3> axis;
  float angle = 0;
  q.toAxisAngle(axis, angle);
  EXPECT_NEAR(kPi / 2, angle, 1e-6);
  ExpectVec3({0, 0, 1}, axis, 1e-6f, "axis");
}

TEST(Quaternion, IdentityLogExp) {
  const CQuaternion id(1, 0, 0, 0);
  Vec<float, 3> axis{9, 9, 9};
  float angle = 9;
  id.toAxisAngle(axis, angle);
  EXPECT_EQ(0.0f, angle);
  ExpectVec3({0, 0, 0}, axis, 0.0f, "zero axis");
  ExpectQuat(CQuaternion(0, 0, 0, 0), id.log(), 0.0f, "log");
  ExpectQuat(CQuaternion(1, 0, 0, 0), CQuaternion(0, 0, 0, 0).exp(), 0.0f, "exp");
  const CQuaternion q = CQuaternion::FromAxisAngle({0, 1, 0}, 0.8f);
  ExpectQuat(q, q.log().exp(), 1e-6f, "exp(log q)");
}

TEST(Quaternion, LeftMultiplicationMatrix) {
  const CQuaternion q(Vec<float, 3>{0.2f, 0.4f, -0.6f});
  const CQuaternion p(0.5f, -1.0f, 2.0f, 0.25f);
  const tqmath::Mat<float, 4, 4> m = q;
  const auto r = m * Vec<float, 4>{p.w(), p.x(), p.y(), p.z()};
  const CQuaternion qp = q * p;
  ExpectQuat(qp, CQuaternion(r.at(0), r.at(1), r.at(2), r.at(3)), 1e-6f, "q × p");
}

TEST(Quaternion, InverseDivisionAndCompoundOperators) {
  const CQuaternion q(2.0f, 1.0f, -1.0f, 0.5f);
  CQuaternion inv = q;
  inv.invert();
  ExpectQuat(CQuaternion(1, 0, 0, 0), q * inv, 1e-6f, "q × q⁻¹");
  ExpectQuat(CQuaternion(1, 0, 0, 0), q / q, 1e-6f, "q / q");
  CQuaternion c = q;
  c *= 2.0f;
  c += q;
  c -= q;
  c /= 2.0f;
  ExpectQuat(q, c, 1e-6f, "compound");
  c *= inv;
  ExpectQuat(CQuaternion(1, 0, 0, 0), c, 1e-6f, "*= quaternion");
  ExpectQuat(CQuaternion(-2.0f, -1.0f, 1.0f, -0.5f), -q, 0.0f, "negation");
  EXPECT_NEAR(std::sqrt(6.25f), q.norm(), 1e-6);
  EXPECT_NEAR(1.0f, q.normalized().norm(), 1e-6);
}

TEST(Quaternion, MisuseReports) {
  tqtest::ClearReports();
  tqmath::Mat<float, 3, 3> m;
  {
    tqtest::CReturningHandler returning;
    m = CQuaternion(2, 0, 0, 0);
  }
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_EQ("(fN <= 0.9999) || (fN >= 1.0001)", tqtest::Reports()[0].condition);
  EXPECT_EQ("Not normalized", tqtest::Reports()[0].message);
  EXPECT_EQ("tqmath::CQuaternion::operator struct tqmath::Mat<float,3,3>", tqtest::Reports()[0].function);
  EXPECT_EQ("math_quaternion", tqtest::Reports()[0].module);
  EXPECT_EQ(1.0f, m.at(0, 0));  // still built from the unnormalised quaternion
  EXPECT_EQ(0.0f, m.at(0, 1));

  EXPECT_NO_REPORT({ m = CQuaternion(1, 0, 0, 0); });
  CQuaternion zero(0, 0, 0, 0);
  EXPECT_REPORT(zero.normalize(), "Division by 0");
}

TEST(Quaternion, SlerpFamilyBranches) {
  const CQuaternion a(1, 0, 0, 0);
  // Dot = -0.5: interpolates towards -b along the shorter arc.
  const CQuaternion b(-0.5f, std::sqrt(0.75f), 0, 0);
  const CQuaternion half = CQuaternion::Slerp(a, b, 0.5f);
  ExpectQuat(CQuaternion::SlerpNoInvert(a, -b, 0.5f), half, 1e-6f, "towards -b");
  EXPECT_NEAR(std::sqrt(0.75f), half.w(), 1e-6);  // 30 degrees from a; towards b it would be 60
  // Dot = 0.97: the normalised linear blend.
  const CQuaternion c(0.97f, std::sqrt(1 - 0.97f * 0.97f), 0, 0);
  ExpectQuat(CQuaternion::Lerp(a, c, 0.3f), CQuaternion::Slerp(a, c, 0.3f), 0.0f, "lerp branch");
  // SlerpNoInvert with Dot = -0.97: the linear blend towards b itself.
  const CQuaternion d(-0.97f, std::sqrt(1 - 0.97f * 0.97f), 0, 0);
  ExpectQuat(CQuaternion::Lerp(a, d, 0.3f), CQuaternion::SlerpNoInvert(a, d, 0.3f), 0.0f, "no invert");

  const CQuaternion q1 = CQuaternion::FromAxisAngle({0, 0, 1}, 0.3f);
  const CQuaternion q2 = CQuaternion::FromAxisAngle({0, 1, 0}, 1.2f);
  const CQuaternion s1 = CQuaternion::FromAxisAngle({1, 0, 0}, 0.7f);
  const CQuaternion s2 = CQuaternion::FromAxisAngle({1, 1, 0}, -0.4f);
  ExpectQuat(q1, CQuaternion::Squad(q1, q2, s1, s2, 0.0f), 1e-6f, "squad 0");
  ExpectQuat(q2, CQuaternion::Squad(q1, q2, s1, s2, 1.0f), 1e-6f, "squad 1");
  ExpectQuat(q1, CQuaternion::Bezier(q1, q2, s1, s2, 0.0f), 1e-6f, "bezier 0");
  ExpectQuat(q2, CQuaternion::Bezier(q1, q2, s1, s2, 1.0f), 1e-5f, "bezier 1");
  ExpectQuat(q1, CQuaternion::Spline(q1, q1, q1), 1e-6f, "spline of equal neighbours");
}

}  // namespace
