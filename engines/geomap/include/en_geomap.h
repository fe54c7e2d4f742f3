#pragma once
// The world-map engine as its callers see it: the names of its two operations (module
// "en_geomap"), the callable types to look them up with (tqacc::CCSFastletRegistry::__fastlet)
// and the map file it reads from the configured `system.data` folder. Both operations give a new
// RGB24 crop of the world map with the footprint drawn on it (magenta fill, yellow guide lines).
#include <functional>
#include <vector>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_vec_inlines.h"

namespace tq_en_geomap {

inline constexpr const char* kMODULE = "en_geomap";
inline constexpr const char* TQ_FASTLET_GEOMAP_CREATEOVERLAY = "GEOMAP::GEOMAP_CREATEOVERLAY";
inline constexpr const char* TQ_FASTLET_GEOMAP_CREATEOVERLAY_NPOINTS = "GEOMAP::CREATEOVERLAY_NPOINTS";
inline constexpr const char* kWORLD_MAP = "world-topography-10800.jpg";
inline constexpr const char* kSIDE_COPY = "extracted.jpg";

using Result = tqcore::CExpected<bool, tqcore::CError>;
// (output, x0 longitude and y0 latitude of the top-left corner, x1 and y1 of the bottom-right
// corner, properties: "pixel_enlarge" u64 margin, 500 by default).
using FnCreateOverlay =
    std::function<Result(tqacc::CImage2D&, float, float, float, float, const tqcore::CProperties&)>;
// (output, points as (longitude, latitude), properties: "pixel_enlarge" u64 margin, 200 by
// default, "draw_line" bool, true by default).
using FnCreateOverlayNPoints =
    std::function<Result(tqacc::CImage2D&, const std::vector<tqmath::Vec<float, 2>>&, const tqcore::CProperties&)>;

}  // namespace tq_en_geomap
