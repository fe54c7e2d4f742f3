#pragma once
// tqacc::CImage3D: a band stack of 2-D images under one registry id. Only the identity of a
// stack is defined so far; copies and moves carry the id.
#include <cstdint>

namespace tqacc {

class CImage3D {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CImage3D() = default;
  CImage3D(const CImage3D&) = default;
  CImage3D(CImage3D&&) noexcept = default;
  CImage3D& operator=(const CImage3D&) = default;
  CImage3D& operator=(CImage3D&&) noexcept = default;
  ~CImage3D() = default;

  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 private:
  uint32_t m_id = kINVALID_ID;
};

}  // namespace tqacc
