#pragma once
// The operation of the advanced linear-algebra engine as callers look it up.
#include "acc_geographic_image2d.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_vec_inlines.h"

#define TQ_FASTLET_BLAS__ADV_ROWCOL2LLH_PRECISE_BROYDEN "BLAS::ROWCOL2LLH_PRECISE_BROYDEN"

namespace tq_en_blas_adv {

// (satellite position, satellite velocity, slant range, DEM, "CSG" converter properties, guess
// (lat, lon, h), result (lat, lon, h) out).
using SigRowCol2LlhPreciseBroyden = tqcore::CExpected<bool, tqcore::CError>(
    const tqmath::Vec<double, 3>&, const tqmath::Vec<double, 3>&, const double&, const tqacc::CGeographicImage2D&,
    const tqcore::CProperties&, const tqmath::Vec<double, 3>&, tqmath::Vec<double, 3>&);

}  // namespace tq_en_blas_adv
