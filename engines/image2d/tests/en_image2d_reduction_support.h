#pragma once
// What the tests of the reductions share: the operations' signatures, a fixture that looks
// them up, images with a region-of-interest shape, position buffers and their records, and a
// numpy oracle over the raw pixels of a window.
#include <cstring>
#include <fstream>
#include <limits>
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

// The images of the numpy oracles, w x h: random pixels and, for float records, three copies
// with non-finite pixels: outside the window at (1, 1), then inside -inf, a NaN part and +inf in
// walk order; +inf then NaN at (5, 4), (6, 4); a NaN part then +inf there.
template <typename P>
std::vector<std::vector<P>> OracleVariants(std::mt19937_64& rng, uint32_t w, uint32_t h) {
  std::vector<std::vector<P>> variants = {RandomPixels<P>(rng, size_t(w) * h)};
  using C = tqacc::detail::Components<P>;
  if constexpr (C::kKind == tqacc::detail::EKind::kFLOAT) {
    using V = typename C::T;
    const V nan = std::numeric_limits<V>::quiet_NaN(), inf = std::numeric_limits<V>::infinity();
    std::vector<P> holes = variants[0];
    C::Set(holes[1 * w + 1], 0, nan);
    C::Set(holes[7 * w + 10], 0, -inf);
    C::Set(holes[9 * w + 4], C::kN - 1, nan);
    C::Set(holes[15 * w + 30], 0, inf);
    variants.push_back(holes);
    std::vector<P> infFirst = variants[0];
    C::Set(infFirst[4 * w + 5], 0, inf);
    C::Set(infFirst[4 * w + 6], 0, nan);
    variants.push_back(infFirst);
    std::vector<P> nanFirst = variants[0];
    C::Set(nanFirst[4 * w + 5], C::kN - 1, nan);
    C::Set(nanFirst[4 * w + 6], 0, inf);
    variants.push_back(nanFirst);
  }
  return variants;
}

// Runs the python program on the variants written to raw files, with the arguments dtype,
// components, w, h, x0, x1, y0, y1 and then the files.
template <typename P>
tqtest::SProcessResult RunOracle(const char* program, const char* dtype, int components, uint32_t w, uint32_t h,
                                 SWin window, const std::vector<std::vector<P>>& variants) {
  std::vector<std::string> args = {"/usr/bin/python3", "-c", program, dtype, std::to_string(components),
                                   std::to_string(w), std::to_string(h), std::to_string(window.x0),
                                   std::to_string(window.x1), std::to_string(window.y0), std::to_string(window.y1)};
  for (size_t v = 0; v < variants.size(); ++v) {
    const std::string path = tqtest::TempDir() + "/pixels" + std::to_string(v) + ".raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(variants[v].data()), std::streamsize(variants[v].size() * sizeof(P)));
    args.push_back(path);
  }
  return tqtest::RunProcess(args);
}

}  // namespace en_image2d_test
