#pragma once
// RAM images of the image benchmarks: side x side pixels of one type, row y filled with the
// byte fill + y * rowStep (a NIL image when creation fails).
#include <cstdint>
#include <cstring>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_trace.h"

namespace tqaccbench {

inline tqacc::CImage2D MakeImage(tqacc::PixelType type, uint32_t side, uint8_t fill, uint8_t rowStep) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = side;
  info.szHeightInPixel = side;
  info.type = type;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (exp.isError()) {
    (void)exp.error();
    return tqacc::CImage2D();
  }
  tqacc::CImage2D image = exp.get();
  tqacc::CImage2DWriter writer(image);
  for (uint32_t y = 0; y < side; ++y)
    std::memset(writer.unsafeScanlineAt(0, y), uint8_t(fill + y * rowStep), side * image.depthInBytes());
  return image;
}

}  // namespace tqaccbench
