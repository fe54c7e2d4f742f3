#pragma once
// tqacc::CImage3D: a band stack of 2-D images under one registry id. Only the identity of a
// stack is defined so far (copies and moves carry the id), and the examination of a layered
// two-dimensional image (LYNU08, LYNU16, LYNF32) that the clearing operations need.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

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

  // The layer count of a layered image (bytes per pixel over the bytes of one layer sample),
  // its Info copied into info; an error for an image of another type or without pixels.
  TQACC_API static tqcore::CExpected<uint32_t> ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& info);

 private:
  uint32_t m_id = kINVALID_ID;
};

}  // namespace tqacc
