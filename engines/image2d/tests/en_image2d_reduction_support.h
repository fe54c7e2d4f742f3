#pragma once
// What the tests of the reductions share: the operations' signatures, a fixture that looks
// them up, images with a region-of-interest shape, position buffers and their records, and a
// numpy oracle over the raw pixels of a window.
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "acc_pixel_components.h"
#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_property_io.h"
#include "en_image2d_arithmetic_support.h"

namespace en_image2d_test {

template <typename T>
using ReduceOp = CExpected<T>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&, const uint64_t&,
                              const bool&);
using ExtremeOp = CExpected<bool>(const CImage2D&, const uint64_t&, const uint64_t&, const uint64_t&,
                                  const uint64_t&, CProperties&, tqcore::CBuffer&);

struct SWin {
  uint64_t x0, x1, y0, y1;
};
inline SWin WholeOf(const CImage2D& image) { return {0, image.widthInPixel() - 1, 0, image.heightInPixel() - 1}; }

// A heap buffer of n bytes, every byte 0xAB, count n (so a call that leaves it shows it).
inline tqcore::CHeapBuffer Buffer(uint64_t n) {
  tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(n, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter w(b);
  std::memset(w.unsafeBytePtrAt(0), 0xAB, n);
  w.nopWrite(n);
  return b;
}
// The buffer's whole capacity.
inline std::vector<uint8_t> Capacity(const tqcore::CBuffer& b) {
  tqcore::CBuffer copy = b;
  tqcore::CUnsafeBufferWriter w(copy);
  const uint8_t* p = w.unsafeBytePtrAt(0);
  return std::vector<uint8_t>(p, p + w.capacityInBytes());
}
inline uint64_t Count(const tqcore::CBuffer& b) { return b.countInBytes(); }
// The position records held (count / 16).
inline std::vector<std::pair<uint64_t, uint64_t>> Records(const tqcore::CBuffer& b) {
  const std::vector<uint8_t> bytes = Capacity(b);
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (uint64_t i = 0; i + 16 <= b.countInBytes(); i += 16) {
    uint64_t xy[2];
    std::memcpy(xy, bytes.data() + i, 16);
    out.emplace_back(xy[0], xy[1]);
  }
  return out;
}
// Every byte from the end of the records to the capacity is zero.
inline bool ZeroAfterRecords(const tqcore::CBuffer& b) {
  const std::vector<uint8_t> bytes = Capacity(b);
  for (uint64_t i = b.countInBytes(); i < bytes.size(); ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// The image's own region-of-interest properties: "is_roi" 1, the outline as "shape", and the
// origin "x", "y" when given.
inline void MakeRoi(CImage2D& image, const tqacc::CShape::GeometryImage2D& outline) {
  tqacc::CShape shape;
  shape.setGeometryImage2D(outline, 129);
  CProperties& p = image.properties();
  ASSERT_FALSE(tqcore::PSet<unsigned int>(p, "is_roi", 1u).isError());
  ASSERT_FALSE(tqcore::PSet<tqacc::CShape>(p, "shape", shape).isError());
}

// The L outline made of two convex pieces, in the grid of the image it was drawn on: the
// rows 0..2 of columns 0..6 and the columns 0..2 of rows 0..6, moved by (dx, dy).
inline tqacc::CShape::GeometryImage2D LOutline(uint64_t dx, uint64_t dy) {
  return {{dx, dy}, {dx + 6, dy}, {dx + 6, dy + 2}, {dx + 2, dy + 2}, {dx + 2, dy + 6}, {dx, dy + 6}};
}
inline bool InL(uint64_t x, uint64_t y) { return (x <= 6 && y <= 2) || (x <= 2 && y <= 6); }

// Random pixels of P; floating records draw from [-1000, 1000], integer ones over their range.
template <typename P>
std::vector<P> RandomPixels(std::mt19937_64& rng, size_t n) {
  std::vector<P> out(n);
  using C = tqacc::detail::Components<P>;
  std::uniform_real_distribution<double> real(-1000.0, 1000.0);
  for (P& p : out) {
    uint8_t bytes[sizeof(P)];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    std::memcpy(&p, bytes, sizeof(P));
    if constexpr (C::kKind == tqacc::detail::EKind::kFLOAT) {
      for (int i = 0; i < C::kN; ++i) tqacc::detail::Components<P>::Set(p, i, static_cast<typename C::T>(real(rng)));
    }
  }
  return out;
}

}  // namespace en_image2d_test
