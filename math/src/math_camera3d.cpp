#include "math_camera3d.h"

#include "core_trace.h"

TQ_TRACE_MODULE("math_camera3d");

namespace tqmath {

const Vec<float, 3> CCamera3D::kV3D_LOCAL_FORWARD{0.0f, 0.0f, -1.0f};
const Vec<float, 3> CCamera3D::kV3D_LOCAL_RIGHT{1.0f, 0.0f, 0.0f};
const Vec<float, 3> CCamera3D::kV3D_LOCAL_UP{0.0f, 1.0f, 0.0f};

CCamera3D::CCamera3D() : m_id(kINVALID_ID), m_stale(true), m_translation{0.0f, 0.0f, 0.0f} {}

CCamera3D::~CCamera3D() {}

bool CCamera3D::IsValid(const unsigned int& id) { return id != kINVALID_ID && (id & 0x10000000u) == 0; }

void CCamera3D::setTranslation(const Vec<float, 3>& t) {
  m_translation = t;
  m_stale = true;
}

void CCamera3D::setTranslation(float x, float y, float z) { setTranslation(Vec<float, 3>{x, y, z}); }

void CCamera3D::translate(const Vec<float, 3>& d) {
  m_translation += d;
  m_stale = true;
}

void CCamera3D::translate(float x, float y, float z) { translate(Vec<float, 3>{x, y, z}); }

void CCamera3D::setRotation(const CQuaternion& q) {
  m_rotation = q;
  m_stale = true;
}

void CCamera3D::setRotation(float angle, const Vec<float, 3>& axis) {
  setRotation(CQuaternion::FromAxisAngle(axis, angle));
}

void CCamera3D::setRotation(float angle, float x, float y, float z) { setRotation(angle, Vec<float, 3>{x, y, z}); }

void CCamera3D::rotate(const CQuaternion& q) {
  m_rotation = q * m_rotation;
  m_stale = true;
}

void CCamera3D::rotate(float angle, const Vec<float, 3>& axis) { rotate(CQuaternion::FromAxisAngle(axis, angle)); }

void CCamera3D::rotate(float angle, float x, float y, float z) { rotate(angle, Vec<float, 3>{x, y, z}); }

Vec<float, 3> CCamera3D::forward() const { return m_rotation.rotate(kV3D_LOCAL_FORWARD); }

Vec<float, 3> CCamera3D::right() const { return m_rotation.rotate(kV3D_LOCAL_RIGHT); }

Vec<float, 3> CCamera3D::up() const { return m_rotation.rotate(kV3D_LOCAL_UP); }

void CCamera3D::identity() { m_view.identity(); }

void CCamera3D::lookAt(const Vec<float, 3>& eye, const Vec<float, 3>& target, const Vec<float, 3>& up) {
  Vec<float, 3> f = target - eye;
  f.normalized();
  Vec<float, 3> s = cross(f, up);
  s.normalized();
  Mat<float, 4, 4> l;  // identity; columns 0 to 2 become s, up and -f
  for (int r = 0; r < 3; ++r) {
    l.m_a[r * 4 + 0] = s.m_v[r];
    l.m_a[r * 4 + 1] = up.m_v[r];
    l.m_a[r * 4 + 2] = -f.m_v[r];
  }
  m_view = m_view * l;
  m_view.translate(-eye.m_v[0], -eye.m_v[1], -eye.m_v[2]);
}

const Mat<float, 4, 4>& CCamera3D::toMatrix() {
  if (!m_stale) return m_view;
  m_stale = false;
  CQuaternion c = m_rotation;
  c.conjugate();
  Vec<float, 3> axis;
  float angle = 0.0f;
  c.toAxisAngle(axis, angle);
  m_view.identity();
  m_view.rotate(static_cast<float>(angle * 180.0 / detail::kPi), axis.m_v[0], axis.m_v[1], axis.m_v[2]);
  m_view.translate(-m_translation.m_v[0], -m_translation.m_v[1], -m_translation.m_v[2]);
  return m_view;
}

}  // namespace tqmath
