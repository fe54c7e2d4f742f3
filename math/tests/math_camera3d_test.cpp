#include <cmath>
#include <string>

#include "math_camera3d.h"
#include "tq_test.h"

using tqmath::CCamera3D;
using tqmath::CQuaternion;
using tqmath::Mat;
using tqmath::Vec;

namespace {

constexpr float kPi = 3.14159265358979f;

class CIdentifiedCamera : public CCamera3D {
 public:
  using CCamera3D::setID;
};

void ExpectVec3(const Vec<float, 3>& expected, const Vec<float, 3>& actual, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected.at(k), actual.at(k), 1e-6) << what << " [" << k << "]";
}

TEST(Camera3D, IdentifiersAndValidity) {
  CIdentifiedCamera camera;
  EXPECT_EQ(0u, camera.id());
  EXPECT_FALSE(CCamera3D::IsValid(camera.id()));
  struct Case {
    unsigned int id;
    bool valid;
  } cases[] = {{1, true}, {0x20000000u, true}, {0x10000000u, false}, {0x10000001u, false}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(c.valid, CCamera3D::IsValid(c.id)) << std::hex << c.id;
  camera.setID(42);
  EXPECT_EQ(42u, camera.id());
}

TEST(Camera3D, StartsAtOriginWithIdentity) {
  CCamera3D camera;
  ExpectVec3({0, 0, -1}, camera.forward(), "forward");
  ExpectVec3({1, 0, 0}, camera.right(), "right");
  ExpectVec3({0, 1, 0}, camera.up(), "up");
  ExpectVec3({0, 0, 0}, camera.translation(), "translation");
  EXPECT_TRUE(isequal(camera.toMatrix(), Mat<float, 4, 4>(), 1e-7f));
}

TEST(Camera3D, ViewMatrixCases) {
  struct Case {
    const char* what;
    void (*setUp)(CCamera3D&);
    Mat<float, 4, 4> expected;
  } cases[] = {
      {"translation only",
       [](CCamera3D& c) {
         c.setRotation(CQuaternion(1, 0, 0, 0));
         c.setTranslation(1, 2, 3);
       },
       Mat<float, 4, 4>().translate(-1, -2, -3)},
      {"quarter turn about z",
       [](CCamera3D& c) {
         c.setRotation(kPi / 2, 0, 0, 1);
         c.setTranslation(Vec<float, 3>{0, 0, 0});
       },
       Mat<float, 4, 4>().rotz(-90)},
      {"relative moves and turns",
       [](CCamera3D& c) {
         c.setTranslation(1, 0, 0);
         c.translate(0, 2, 0);
         c.translate(Vec<float, 3>{0, 0, 3});
         c.setRotation(kPi / 4, Vec<float, 3>{0, 0, 1});
         c.rotate(kPi / 4, 0, 0, 1);
       },
       Mat<float, 4, 4>().rotz(-90).translate(-1, -2, -3)},
  };
  for (const auto& c : cases) {
    CCamera3D camera;
    c.setUp(camera);
    const auto& m = camera.toMatrix();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(c.expected.m_a[k], m.m_a[k], 1e-6) << c.what << " at " << k;
  }
  CCamera3D translated;
  translated.setTranslation(1, 2, 3);
  const auto& m = translated.toMatrix();
  EXPECT_EQ(-1.0f, m.at(3, 0));
  EXPECT_EQ(-2.0f, m.at(3, 1));
  EXPECT_EQ(-3.0f, m.at(3, 2));
  EXPECT_EQ(1.0f, m.at(3, 3));
}

TEST(Camera3D, RotateComposesOnTheLeft) {
  CCamera3D camera;
  const CQuaternion first = CQuaternion::FromAxisAngle({1, 0, 0}, 0.4f);
  const CQuaternion second = CQuaternion::FromAxisAngle({0, 1, 0}, 0.9f);
  camera.setRotation(first);
  camera.rotate(second);
  const CQuaternion expected = second * first;
  EXPECT_NEAR(expected.w(), camera.rotation().w(), 1e-7);
  EXPECT_NEAR(expected.x(), camera.rotation().x(), 1e-7);
  EXPECT_NEAR(expected.y(), camera.rotation().y(), 1e-7);
  EXPECT_NEAR(expected.z(), camera.rotation().z(), 1e-7);
  ExpectVec3(expected.rotate({0, 0, -1}), camera.forward(), "forward follows the rotation");
}

TEST(Camera3D, CachedMatrixAndDirectWrites) {
  CCamera3D camera;
  camera.setTranslation(4, 5, 6);
  const Mat<float, 4, 4>* first = &camera.toMatrix();
  EXPECT_EQ(-4.0f, first->at(3, 0));
  camera.identity();  // written directly; the camera is not stale, so no rebuild
  EXPECT_EQ(first, &camera.toMatrix());
  EXPECT_EQ(0.0f, camera.toMatrix().at(3, 0));
  camera.lookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
  Mat<float, 4, 4> expected;
  expected.set(3, 2, -5.0f);
  EXPECT_TRUE(isequal(expected, camera.toMatrix(), 1e-6f));
  camera.translate(0, 0, 0);  // any setter marks stale: the next toMatrix replaces lookAt's result
  EXPECT_EQ(-4.0f, camera.toMatrix().at(3, 0));

  CCamera3D copy;
  copy = camera;
  EXPECT_TRUE(isequal(camera.toMatrix(), copy.toMatrix(), 0.0f + 1e-9f));
}

}  // namespace
