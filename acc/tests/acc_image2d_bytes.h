#pragma once
// Raw pixel bytes of whole RAM images, row after row, for the conversion and utility tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"

namespace tqacctest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const tqacc::CImage2D& image) {
  Bytes out;
  tqacc::CImage2DReader reader(image);
  const uint64_t row = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const unsigned char* p = reader.unsafeScanlineAt(0, y);
    out.insert(out.end(), p, p + row);
  }
  return out;
}

inline void WriteAll(tqacc::CImage2D& image, const Bytes& bytes) {
  tqacc::CImage2DWriter writer(image);
  const uint64_t row = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) std::memcpy(writer.unsafeScanlineAt(0, y), &bytes[y * row], row);
}

}  // namespace tqacctest
