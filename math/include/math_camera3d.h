#pragma once
// tqmath::CCamera3D: identifier, position, orientation and a cached 4x4 view matrix that is
// rebuilt lazily when position or orientation change. Angles in radians.
#include <cstdint>

#include "math_export.h"
#include "math_mat_inlines.h"
#include "math_quaternion.h"
#include "math_vec_inlines.h"

namespace tqmath {

class TQMATH_API CCamera3D {
 public:
  static constexpr uint32_t kINVALID_ID = 0;
  static const Vec<float, 3> kV3D_LOCAL_FORWARD;  // (0, 0, -1)
  static const Vec<float, 3> kV3D_LOCAL_RIGHT;    // (1, 0, 0)
  static const Vec<float, 3> kV3D_LOCAL_UP;       // (0, 1, 0)

  // Invalid identifier, stale; at the origin with the identity rotation and view matrix.
  CCamera3D();
  ~CCamera3D();
  CCamera3D(const CCamera3D&) = default;
  CCamera3D& operator=(const CCamera3D&) = default;
  CCamera3D& operator=(CCamera3D&&) = default;

  // Not kINVALID_ID and bit 28 clear.
  static bool IsValid(const unsigned int& id);
  uint32_t id() const { return m_id; }

  const Vec<float, 3>& translation() const { return m_translation; }
  const CQuaternion& rotation() const { return m_rotation; }

  void setTranslation(const Vec<float, 3>& t);
  void setTranslation(float x, float y, float z);
  void translate(const Vec<float, 3>& d);
  void translate(float x, float y, float z);
  void setRotation(const CQuaternion& q);
  void setRotation(float angle, const Vec<float, 3>& axis);
  void setRotation(float angle, float x, float y, float z);
  // rotation ← q × rotation
  void rotate(const CQuaternion& q);
  void rotate(float angle, const Vec<float, 3>& axis);
  void rotate(float angle, float x, float y, float z);

  Vec<float, 3> forward() const;
  Vec<float, 3> right() const;
  Vec<float, 3> up() const;

  // Writes the view matrix directly; the stale flag is left as it is.
  void identity();
  void lookAt(const Vec<float, 3>& eye, const Vec<float, 3>& target, const Vec<float, 3>& up);
  // Rebuilds the view matrix when stale, then returns it.
  const Mat<float, 4, 4>& toMatrix();

 protected:
  void setID(const unsigned int& id) { m_id = id; }

 private:
  uint32_t m_id;
  bool m_stale;
  Vec<float, 3> m_translation;
  CQuaternion m_rotation;
  Mat<float, 4, 4> m_view;
};

}  // namespace tqmath
