#pragma once
// The operations of the VAVERU coordinate-conversion engine as callers look them up: the
// registered names and the exact callable types (the registry compares the type texts).
#include <functional>

#include "acc_hd_loader_ref.h"
#include "core_error.h"
#include "core_expected.h"

#define TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD "COORD_CONV_VAVERU::LOOK_ANGLE_BY_HD"
#define TQ_FASTLET_COORD_CONV_VAVERU_LOOK_VIEW_ANGLES "COORD_CONV_VAVERU::LOOK_VIEW_ANGLES"
#define TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES "COORD_CONV_VAVERU::SUN_ANGLES"

namespace tq_en_coordconv_vaveru {

// Product -> look angle (degrees) at the scene centre.
using SigLookAngleByHD = tqcore::CExpected<double, tqcore::CError>(const tqacc::CHDLoaderRef&);
// Product -> look angle, incidence angle, view azimuth (degrees) at the scene centre.
using SigLookViewAngles = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CHDLoaderRef&, double&, double&, double&);
// Product -> sun zenith and sun azimuth (degrees) at the scene centre.
using SigSunAngles = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CHDLoaderRef&, float&, float&);

}  // namespace tq_en_coordconv_vaveru
