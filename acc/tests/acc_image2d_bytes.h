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

// ceil(a / b): the side of an image reduced by an integer factor.
inline uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + ((a % b) ? 1 : 0); }

// The bytes of count copies of one pixel record.
template <typename P>
Bytes Uniform(const P& px, size_t count) {
  Bytes b;
  const auto* p = reinterpret_cast<const uint8_t*>(&px);
  for (size_t i = 0; i < count; ++i) b.insert(b.end(), p, p + sizeof(P));
  return b;
}

}  // namespace tqacctest
