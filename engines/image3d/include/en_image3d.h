#pragma once
// The image-3D engine as its callers see it: the names of its three operations (owner module
// "en_image3d") and the callable types to look them up with
// (tqacc::CCSFastletRegistry::__fastlet).
//
// IMAGE3D::SPECTRALGET: the samples of every band of a layered image (LYNU08, LYNU16, LYNF32 of
// 1-, 2- or 4-byte samples) at column x, row y, as a new B x 1 image of the band type.
// IMAGE3D::EXTRACTBAND: one band of a layered image as a new image of the band type.
// IMAGE3D::DUMP: a placeholder that prints that dumping a band stack is not implemented.
#include <cstdint>
#include <functional>

#include "acc_image2d.h"
#include "acc_image3d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tq_en_image3d {

inline constexpr const char* TQ_FASTLET_IMAGE3D_SPECTRALGET = "IMAGE3D::SPECTRALGET";
inline constexpr const char* TQ_FASTLET_IMAGE3D_EXTRACTBAND = "IMAGE3D::EXTRACTBAND";
inline constexpr const char* TQ_FASTLET_IMAGE3D_DUMP = "IMAGE3D::DUMP";
inline constexpr const char* kMODULE = "en_image3d";

using Result = tqcore::CExpected<bool, tqcore::CError>;
// (input, output, x, y): output becomes the profile of pixel (x, y).
using FnSpectralGet = std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&, uint64_t, uint64_t)>;
// (input, output, band): output becomes band number band (0 first).
using FnExtractBand = std::function<Result(const tqacc::CImage2D&, tqacc::CImage2D&, uint64_t)>;
// (band stack, properties "dump" and "consoleErr", both bool, default true).
using FnDump = std::function<void(const tqacc::CImage3D&, tqcore::CProperties&)>;

}  // namespace tq_en_image3d
