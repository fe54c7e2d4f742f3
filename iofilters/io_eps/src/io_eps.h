#pragma once
// EPS page writer: an RGB image as an Encapsulated PostScript page (DSC header, the raster as
// ASCII-hex image data in a fixed box, an optional line of text over it).
#include <string>
#include <unordered_map>

#include "acc_image2d.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tqioeps {

// Geometry of a page header: two translations, the scale and the bounding box (points).
struct SPageFormat {
  double tx1, ty1;
  double tx2, ty2;
  double sx, sy;
  int32_t llx, lly, urx, ury;
};

// "A4", "A3", "A2", "A1", "A0": all the same portrait page.
const std::unordered_map<std::string, SPageFormat>& PageFormats();

// Writes the page (under a temporary name beside the target, renamed at the end).
tqcore::CExpected<bool> Save(const char* path, const tqacc::CImage2D& image, const tqcore::CProperties& properties);

// The overlay's position from "overlaid_text_pos", "overlaid_text", "overlaid_text_sz" and
// the bounding-box corners "overlaid_text_img_BB_0" and "overlaid_text_img_BB_1".
tqcore::CExpected<bool> OverlaidTextPos(const tqcore::CProperties& placement, tqmath::Vec<int, 2>& position);

}  // namespace tqioeps
