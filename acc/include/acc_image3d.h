#pragma once
// tqacc::CImage3D: a band stack of 2-D images under one registry id, with a property
// collection. Copies share the layers and the properties. So far a stack is made from a
// layered two-dimensional image (LYNU08, LYNU16, LYNF32), whose examination the clearing
// operations need too.
#include <cstdint>
#include <memory>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"
#include "core_properties.h"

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
  // True without layers.
  bool isNIL() const { return nullptr == m_pData || m_pData->layers.empty(); }
  const std::vector<CImage2D>& layers() const;
  TQACC_API tqcore::CProperties& properties();

  // One single-layer image per layer of a layered image (its pixels copied), in layer order.
  TQACC_API static tqcore::CExpected<CImage3D> CreateFromLayeredImage2D(const CImage2D& image);

  // The layer count of a layered image (bytes per pixel over the bytes of one layer sample),
  // its Info copied into info; an error for an image of another type or without pixels.
  TQACC_API static tqcore::CExpected<uint32_t> ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& info);

 private:
  struct SData {
    std::vector<CImage2D> layers;
    tqcore::CProperties properties;
  };
  std::shared_ptr<SData> m_pData;
  uint32_t m_id = kINVALID_ID;
};

inline const std::vector<CImage2D>& CImage3D::layers() const {
  static const std::vector<CImage2D> none;
  return nullptr == m_pData ? none : m_pData->layers;
}

}  // namespace tqacc
