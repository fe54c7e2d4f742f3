#pragma once
// What the tests of the whole-pixel operators share: their signatures, images of random bytes,
// read-only and sub-image helpers and the console capture.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_utility.h"
#include "en_image2d_test_support.h"
#include "math_vec_inlines.h"

namespace en_image2d_test {

using Shift2 = tqmath::Vec<int64_t, 2>;
using CircularShift = CExpected<bool>(const CImage2D&, CImage2D&, const Shift2&);
using Flip = CExpected<uint64_t>(const CImage2D&, CImage2D&);
using Append = CExpected<uint64_t>(const CImage2D&, const CImage2D&, CImage2D&);

// The fifteen single-layer pixel types.
inline const std::vector<tqacc::PixelType>& SingleLayerTypes() {
  static const std::vector<tqacc::PixelType> types = {
      tqacc::RGB16,  tqacc::GRAY8,  tqacc::GRAY16, tqacc::RGB24,  tqacc::BGR24,  tqacc::RGBA,   tqacc::ABGR,  tqacc::REAL32,
      tqacc::CPXF32, tqacc::CPXI16, tqacc::CPXU16, tqacc::CPXI32, tqacc::CPXU32, tqacc::CPXF64, tqacc::REAL64};
  return types;
}

// An in-memory image of random bytes (NaN payloads and all).
inline CImage2D RandomImage(uint32_t w, uint32_t h, tqacc::PixelType type, uint32_t seed) {
  CImage2D image = InRAM(w, h, type);
  std::mt19937 random(seed);
  std::string bytes(uint64_t(w) * h * image.depthInBytes(), '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  Fill(image, bytes.data());
  return image;
}

// An image of the given bytes, one byte per pixel.
inline CImage2D Gray8(uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels) {
  CImage2D image = InRAM(w, h, tqacc::GRAY8);
  Fill(image, pixels.data());
  return image;
}
inline std::vector<uint8_t> Gray8Of(const CImage2D& image) {
  const std::string bytes = Bytes(image);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline CImage2D Real32(uint32_t w, uint32_t h, std::vector<float> pixels) {
  CImage2D image = InRAM(w, h, tqacc::REAL32);
  Fill(image, pixels.data());
  return image;
}
inline std::vector<float> FloatsOf(const CImage2D& image) {
  const std::string bytes = Bytes(image);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

inline CImage2D Window(const CImage2D& parent, uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  return ValueOf(parent.subImage(x, y, w, h));
}

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

}  // namespace en_image2d_test
