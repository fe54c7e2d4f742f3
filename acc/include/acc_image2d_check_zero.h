#pragma once
// tqacc::CImage2DCheckZero<T, W> lists the zero pixels of a single-layer image of pixel record T
// (row-major pairs (column, row)); tqacc::CImage2DIsZero<T, W> tells whether every pixel of the
// image's view is zero, stopping at the first pixel that is not and keeping no list. A pixel is
// zero when its value read as float (W) is 0.0; an integer complex pixel when both its parts
// are 0 (its magnitude, narrowed to the component type, can wrap to 0). Report under the image
// utilities' trace module.
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

using ZeroList = std::vector<std::pair<uint64_t, uint64_t>>;

template <typename T, typename W>
inline bool IsZeroPixel(const T& p) {
  if constexpr (std::is_same_v<T, SPixelComplexI16> || std::is_same_v<T, SPixelComplexU16> ||
                std::is_same_v<T, SPixelComplexI32> || std::is_same_v<T, SPixelComplexU32>) {
    return 0 == p.vPx.m_v[0] && 0 == p.vPx.m_v[1];
  } else {
    return PixelToScalar<T, W>(p) == W(0);
  }
}

template <typename T, typename W>
class CImage2DCheckZero {
 public:
  // Appends the zero pixels to zeros and returns its length; a maxCount other than 0 stops the
  // scan once the list holds that many pairs.
  tqcore::CExpected<uint64_t> operator()(const CImage2D& image, ZeroList& zeros, uint64_t maxCount) const {
    static ::tqcore::CCoreTraceModule& ___cm = ::tqcore::Module("acc_image2d_utility");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DCheckZero", "operator()");
    if (image.info().type != PixelTypeFor<T>()) return TQ_ERROR("Bad pixel type in method");
    CImage2DPixelReader<T> reader(image);
    const uint64_t width = image.info().szWidthInPixel, height = image.info().szHeightInPixel;
    for (uint64_t y = 0; y < height; ++y) {
      tqcore::CExpected<const T*> row = reader.scanlineAt(0, y);
      if (row.isError()) return row.error();
      const T* p = row.get();
      for (uint64_t x = 0; x < width; ++x) {
        if (!IsZeroPixel<T, W>(p[x])) continue;
        zeros.emplace_back(x, y);
        if (0 != maxCount && zeros.size() >= maxCount) return static_cast<uint64_t>(zeros.size());
      }
    }
    return static_cast<uint64_t>(zeros.size());
  }
};

template <typename T, typename W>
class CImage2DIsZero {
 public:
  // A maxCount other than 0 below the pixel count answers false for a non-empty view, as a
  // list capped at maxCount could never cover every pixel.
  tqcore::CExpected<bool> operator()(const CImage2D& image, uint64_t maxCount) const {
    static ::tqcore::CCoreTraceModule& ___cm = ::tqcore::Module("acc_image2d_utility");
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DIsZero", "operator()");
    if (image.info().type != PixelTypeFor<T>()) return TQ_ERROR("Bad pixel type in method");
    CImage2DPixelReader<T> reader(image);
    const uint64_t width = image.info().szWidthInPixel, height = image.info().szHeightInPixel;
    if (0 != maxCount && maxCount < width * height) return false;
    for (uint64_t y = 0; y < height; ++y) {
      tqcore::CExpected<const T*> row = reader.scanlineAt(0, y);
      if (row.isError()) return row.error();
      const T* p = row.get();
      for (uint64_t x = 0; x < width; ++x)
        if (!IsZeroPixel<T, W>(p[x])) return false;
    }
    return true;
  }
};

}  // namespace tqacc
