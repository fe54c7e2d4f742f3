#pragma once
// tqmath::CQuaternion: single-precision rotation quaternion (w, x, y, z); angles in radians.
// Nothing keeps it at unit length; only the conversion to a 3x3 matrix checks it.
#include "math_export.h"
#include "math_mat_inlines.h"
#include "math_vec_inlines.h"

namespace tqmath {

class TQMATH_API CQuaternion {
 public:
  // The identity rotation (1, 0, 0, 0).
  CQuaternion();
  // Euler angles: angles.x roll about x, angles.y pitch about y, angles.z yaw about z; the
  // rotation is yaw × pitch × roll.
  explicit CQuaternion(const Vec<float, 3>& angles);
  // The same rotation with the angles in the order yaw, pitch, roll.
  CQuaternion(float yaw, float pitch, float roll);
  CQuaternion(float w, const Vec<float, 3>& v);
  CQuaternion(float w, float x, float y, float z);
  CQuaternion(const CQuaternion&) = default;
  CQuaternion& operator=(const CQuaternion& other);

  float w() const { return m_w; }
  const Vec<float, 3>& v() const { return m_v; }
  float x() const { return m_v.m_v[0]; }
  float y() const { return m_v.m_v[1]; }
  float z() const { return m_v.m_v[2]; }

  // Rotation matrix (row-major); reports "Not normalized" unless 0.9999 < norm < 1.0001.
  operator Mat<float, 3, 3>() const;
  // Matrix of left multiplication: times the column (p.w, p.x, p.y, p.z) gives this × p.
  operator Mat<float, 4, 4>() const;

  CQuaternion operator*(const CQuaternion& q) const;  // Hamilton product, this on the left
  CQuaternion operator*(float s) const;
  CQuaternion operator/(float s) const;
  CQuaternion operator+(const CQuaternion& q) const;
  CQuaternion operator-(const CQuaternion& q) const;
  CQuaternion operator-() const;
  CQuaternion operator/(const CQuaternion& q) const;  // this times the inverse of q

  const CQuaternion& operator*=(const CQuaternion& q);
  const CQuaternion& operator*=(float s);
  const CQuaternion& operator+=(const CQuaternion& q);
  const CQuaternion& operator-=(const CQuaternion& q);
  const CQuaternion& operator/=(float s);

  static float Dot(const CQuaternion& a, const CQuaternion& b);
  // (cos(angle/2), axis × sin(angle/2)); the axis is used as given.
  static CQuaternion FromAxisAngle(const Vec<float, 3>& axis, float angle);
  static CQuaternion Lerp(const CQuaternion& a, const CQuaternion& b, float t);
  static CQuaternion Slerp(const CQuaternion& a, const CQuaternion& b, float t);
  static CQuaternion SlerpNoInvert(const CQuaternion& a, const CQuaternion& b, float t);
  static CQuaternion Bezier(const CQuaternion& q1, const CQuaternion& q2, const CQuaternion& a,
                            const CQuaternion& b, float t);
  static CQuaternion Squad(const CQuaternion& q1, const CQuaternion& q2, const CQuaternion& a,
                           const CQuaternion& b, float t);
  static CQuaternion Spline(const CQuaternion& q0, const CQuaternion& q1, const CQuaternion& q2);

  void conjugate();
  void invert();
  void normalize();
  CQuaternion normalized() const;
  float norm() const;
  float normSquared() const;
  CQuaternion exp() const;
  CQuaternion log() const;
  // false: (roll, pitch, yaw), inverting the vector constructor; true: (yaw, pitch, roll),
  // inverting the three-float constructor.
  Vec<float, 3> eulerAngles(bool yawFirst) const;
  Vec<float, 3> rotate(const Vec<float, 3>& v) const;
  void toAxisAngle(Vec<float, 3>& axis, float& angle) const;

 private:
  float m_w;
  Vec<float, 3> m_v;
};

}  // namespace tqmath
