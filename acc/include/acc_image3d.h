#pragma once
// tqacc::CImage3D: the layered-image side of the image model. For now only the examination of
// a layered two-dimensional image (LYNU08, LYNU16, LYNF32), which the clearing operations need.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqacc {

class TQACC_API CImage3D {
 public:
  // The layer count of a layered image (bytes per pixel over the bytes of one layer sample),
  // its Info copied into info; an error for an image of another type or without pixels.
  static tqcore::CExpected<uint32_t> ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& info);
};

}  // namespace tqacc
