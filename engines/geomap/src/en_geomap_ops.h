#pragma once
// What the engine's source modules share: registrars, removers, the operations and the map
// helpers (loading, map coordinates, clipped marks).
#include <cstdint>

#include "acc_image2d_painter.h"
#include "core_trace.h"
#include "en_geomap.h"

namespace tq_en_geomap {

void fastlet_createoverlay();
void remove_fastlet_createoverlay();
void fastlet_createoverlay_npoints();
void remove_fastlet_createoverlay_npoints();

Result CreateOverlay(tqacc::CImage2D& output, float x0, float y0, float x1, float y1,
                     const tqcore::CProperties& properties);
Result CreateOverlayNPoints(tqacc::CImage2D& output, const std::vector<tqmath::Vec<float, 2>>& points,
                            const tqcore::CProperties& properties);

namespace detail {

// A result whose error is not needed (marked inspected, so it is not reported).
template <typename T>
inline void Ignore(tqcore::CExpected<T>&& result) {
  if (result.isError()) (void)result.error();
}

using Painter = tqacc::CPainter<tqacc::SPixelRGB24, uint8_t, uint64_t>;

// The world map from the `system.data` folder ("Missing geo-map file (%s)", at most 127
// characters, when it cannot be loaded).
Result LoadMap(tqacc::CImage2D& map, const tqcore::CCoreTrace& ___ct);
// Column and row of a longitude and a latitude on a w x h plate carrée map, each step in single
// precision: floor(((lon + 180) (w - 1)) / 360) and floor(((lat - 90) (1 - h)) / 180).
uint64_t Column(float lon, uint64_t w);
uint64_t Row(float lat, uint64_t h);
// The first of the four range checks that fails, in their order (top-left longitude, top-left
// latitude, bottom-right longitude, bottom-right latitude); empty when all pass.
const char* RangeError(float lonTL, float latTL, float lonBR, float latBR);
// The w x h rectangle at (x, y), cut to the image (nothing when nothing is left).
void FillClipped(Painter& painter, uint64_t width, uint64_t height, int64_t x, int64_t y, int64_t w, int64_t h);
// A full-height line at column x and a full-width line at row y, left out when outside.
void VLineClipped(Painter& painter, uint64_t width, uint64_t height, int64_t x);
void HLineClipped(Painter& painter, uint64_t width, uint64_t height, int64_t y);
// The crop of the map at (left, top) of w x h pixels, copied into a new image of its own.
Result CopyCrop(const tqacc::CImage2D& map, uint64_t left, uint64_t top, uint64_t w, uint64_t h,
                tqacc::CImage2D& out);

inline constexpr tqacc::CGenericColor<uint8_t> kMAGENTA{255, 0, 255, 255};  // 0xFFFF00FF
inline constexpr tqacc::CGenericColor<uint8_t> kYELLOW{255, 255, 0, 255};   // 0xFF00FFFF

}  // namespace detail

}  // namespace tq_en_geomap
