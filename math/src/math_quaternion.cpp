#include "math_quaternion.h"

#include <cmath>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("math_quaternion");

namespace tqmath {

CQuaternion::CQuaternion() : m_w(1.0f), m_v{0.0f, 0.0f, 0.0f} {}

CQuaternion::CQuaternion(float yaw, float pitch, float roll) : CQuaternion(Vec<float, 3>{roll, pitch, yaw}) {}

CQuaternion::CQuaternion(const Vec<float, 3>& angles) {
  const float cx = std::cos(angles.m_v[0] * 0.5f), sx = std::sin(angles.m_v[0] * 0.5f);
  const float cy = std::cos(angles.m_v[1] * 0.5f), sy = std::sin(angles.m_v[1] * 0.5f);
  const float cz = std::cos(angles.m_v[2] * 0.5f), sz = std::sin(angles.m_v[2] * 0.5f);
  m_w = cx * cy * cz + sx * sy * sz;
  m_v = Vec<float, 3>{sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz};
}

CQuaternion::CQuaternion(float w, const Vec<float, 3>& v) : m_w(w), m_v(v) {}

CQuaternion::CQuaternion(float w, float x, float y, float z) : m_w(w), m_v{x, y, z} {}

CQuaternion& CQuaternion::operator=(const CQuaternion& other) {
  m_w = other.m_w;
  m_v = other.m_v;
  return *this;
}

CQuaternion::operator Mat<float, 3, 3>() const {
  TQ_TRACE_SCOPE("tqmath::CQuaternion::operator struct tqmath::Mat<float,3,3>");
  const float fN = norm();
  TQ_BUG_IF((fN <= 0.9999) || (fN >= 1.0001), "Not normalized");
  const float w = m_w, x = m_v.m_v[0], y = m_v.m_v[1], z = m_v.m_v[2];
  Mat<float, 3, 3> m;
  m.m_a[0] = 1.0f - 2.0f * (y * y + z * z);
  m.m_a[1] = 2.0f * (x * y - w * z);
  m.m_a[2] = 2.0f * (x * z + w * y);
  m.m_a[3] = 2.0f * (x * y + w * z);
  m.m_a[4] = 1.0f - 2.0f * (x * x + z * z);
  m.m_a[5] = 2.0f * (y * z - w * x);
  m.m_a[6] = 2.0f * (x * z - w * y);
  m.m_a[7] = 2.0f * (y * z + w * x);
  m.m_a[8] = 1.0f - 2.0f * (x * x + y * y);
  return m;
}

CQuaternion::operator Mat<float, 4, 4>() const {
  const float w = m_w, x = m_v.m_v[0], y = m_v.m_v[1], z = m_v.m_v[2];
  Mat<float, 4, 4> m;
  const float rows[16] = {w, -x, -y, -z, x, w, -z, y, y, z, w, -x, z, -y, x, w};
  for (int k = 0; k < 16; ++k) m.m_a[k] = rows[k];
  return m;
}

CQuaternion CQuaternion::operator*(const CQuaternion& q) const {
  return CQuaternion(m_w * q.m_w - dot(m_v, q.m_v), q.m_v * m_w + m_v * q.m_w + cross(m_v, q.m_v));
}

CQuaternion CQuaternion::operator*(float s) const { return CQuaternion(m_w * s, m_v * s); }

CQuaternion CQuaternion::operator/(float s) const { return CQuaternion(m_w / s, m_v / s); }

CQuaternion CQuaternion::operator+(const CQuaternion& q) const { return CQuaternion(m_w + q.m_w, m_v + q.m_v); }

CQuaternion CQuaternion::operator-(const CQuaternion& q) const { return CQuaternion(m_w - q.m_w, m_v - q.m_v); }

CQuaternion CQuaternion::operator-() const { return CQuaternion(-m_w, -m_v); }

CQuaternion CQuaternion::operator/(const CQuaternion& q) const {
  CQuaternion inverse(q);
  inverse.invert();
  return *this * inverse;
}

const CQuaternion& CQuaternion::operator*=(const CQuaternion& q) {
  *this = *this * q;
  return *this;
}

const CQuaternion& CQuaternion::operator*=(float s) {
  m_w *= s;
  m_v *= s;
  return *this;
}

const CQuaternion& CQuaternion::operator+=(const CQuaternion& q) {
  m_w += q.m_w;
  m_v += q.m_v;
  return *this;
}

const CQuaternion& CQuaternion::operator-=(const CQuaternion& q) {
  m_w -= q.m_w;
  m_v -= q.m_v;
  return *this;
}

const CQuaternion& CQuaternion::operator/=(float s) {
  m_w /= s;
  m_v /= s;
  return *this;
}

float CQuaternion::Dot(const CQuaternion& a, const CQuaternion& b) {
  return a.m_w * b.m_w + a.m_v.m_v[0] * b.m_v.m_v[0] + a.m_v.m_v[1] * b.m_v.m_v[1] + a.m_v.m_v[2] * b.m_v.m_v[2];
}

CQuaternion CQuaternion::FromAxisAngle(const Vec<float, 3>& axis, float angle) {
  return CQuaternion(std::cos(angle * 0.5f), axis * std::sin(angle * 0.5f));
}

CQuaternion CQuaternion::Lerp(const CQuaternion& a, const CQuaternion& b, float t) {
  return (a * (1.0f - t) + b * t).normalized();
}

namespace {

// (a × sin((1 − t)θ) + b × sin(tθ)) / sin θ with θ = acos(d).
CQuaternion SphericalBlend(const CQuaternion& a, const CQuaternion& b, float d, float t) {
  const float theta = std::acos(d);
  return (a * std::sin((1.0f - t) * theta) + b * std::sin(t * theta)) / std::sin(theta);
}

}  // namespace

CQuaternion CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, float t) {
  CQuaternion c = b;
  float d = Dot(a, b);
  if (d < 0.0f) {
    c = -b;
    d = -d;
  }
  if (d < 0.95f) return SphericalBlend(a, c, d, t);
  return Lerp(a, c, t);
}

CQuaternion CQuaternion::SlerpNoInvert(const CQuaternion& a, const CQuaternion& b, float t) {
  const float d = Dot(a, b);
  if (d > -0.95f && d < 0.95f) return SphericalBlend(a, b, d, t);
  return Lerp(a, b, t);
}

CQuaternion CQuaternion::Bezier(const CQuaternion& q1, const CQuaternion& q2, const CQuaternion& a,
                                const CQuaternion& b, float t) {
  const CQuaternion p1 = SlerpNoInvert(q1, a, t);
  const CQuaternion p2 = SlerpNoInvert(a, b, t);
  const CQuaternion p3 = SlerpNoInvert(b, q2, t);
  return SlerpNoInvert(SlerpNoInvert(p1, p2, t), SlerpNoInvert(p2, p3, t), t);
}

CQuaternion CQuaternion::Squad(const CQuaternion& q1, const CQuaternion& q2, const CQuaternion& a,
                               const CQuaternion& b, float t) {
  return SlerpNoInvert(SlerpNoInvert(q1, q2, t), SlerpNoInvert(a, b, t), 2.0f * t * (1.0f - t));
}

CQuaternion CQuaternion::Spline(const CQuaternion& q0, const CQuaternion& q1, const CQuaternion& q2) {
  CQuaternion c = q1;
  c.conjugate();
  return q1 * (((c * q0).log() + (c * q2).log()) / -4.0f).exp();
}

void CQuaternion::conjugate() { m_v = -m_v; }

void CQuaternion::invert() {
  conjugate();
  const float n = normSquared();
  m_w /= n;
  m_v /= n;
}

void CQuaternion::normalize() {
  const float n = norm();
  m_w /= n;
  m_v /= n;
}

CQuaternion CQuaternion::normalized() const { return *this / norm(); }

float CQuaternion::norm() const { return std::sqrt(normSquared()); }

float CQuaternion::normSquared() const {
  return m_w * m_w + m_v.m_v[0] * m_v.m_v[0] + m_v.m_v[1] * m_v.m_v[1] + m_v.m_v[2] * m_v.m_v[2];
}

CQuaternion CQuaternion::exp() const {
  const float theta = m_v.norm();
  if (theta > 0.0f) return CQuaternion(std::cos(theta), m_v * (std::sin(theta) / theta));
  return CQuaternion(std::cos(theta), 0.0f, 0.0f, 0.0f);
}

CQuaternion CQuaternion::log() const {
  const float theta = std::acos(m_w);
  const float s = std::sin(theta);
  if (s > 0.0f) return CQuaternion(0.0f, m_v * (theta / s));
  return CQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
}

Vec<float, 3> CQuaternion::eulerAngles(bool yawFirst) const {
  const float w = m_w, x = m_v.m_v[0], y = m_v.m_v[1], z = m_v.m_v[2];
  const float pitch = std::asin(-2.0f * (x * z - w * y));
  if (!yawFirst) {
    const float roll = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
    const float yaw = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
    return Vec<float, 3>{roll, pitch, yaw};
  }
  const float yaw = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
  const float roll = std::atan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
  return Vec<float, 3>{yaw, pitch, roll};
}

Vec<float, 3> CQuaternion::rotate(const Vec<float, 3>& v) const {
  CQuaternion c = *this;
  c.conjugate();
  return (*this * CQuaternion(0.0f, v) * c).m_v;
}

void CQuaternion::toAxisAngle(Vec<float, 3>& axis, float& angle) const {
  const float theta = std::acos(m_w);
  angle = 2.0f * theta;
  const float s = std::sin(theta);
  axis = s > 0.0f ? m_v * (1.0f / s) : Vec<float, 3>{0.0f, 0.0f, 0.0f};
}

}  // namespace tqmath
