#pragma once
// The operations of the default coordinate-conversion engine as its callers look them up: the
// registered names and the exact callable types. The registry compares the type texts, so a
// caller must use these types to the letter (const references and the 64-bit zone included).
// The engine itself is never linked; this header only spells its contract.
#include <cstdint>
#include <functional>

#include "core_error.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

#define TQ_FASTLET_COORD_CONV_DEFAULT_ENCODE_EPSG "COORD_CONV_DEFAULT::ENCODE_EPSG"
#define TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD "COORD_CONV_DEFAULT::UTMUPSFORWARD"
#define TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX "COORD_CONV_DEFAULT::UTMUPSFORWARDEX"
#define TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE "COORD_CONV_DEFAULT::UTMUPSREVERSE"
#define TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM "COORD_CONV_DEFAULT::LATLONH2UTM"
#define TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX "COORD_CONV_DEFAULT::LATLONH2UTMEX"
#define TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH "COORD_CONV_DEFAULT::UTM2LATLONH"
#define TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH "COORD_CONV_DEFAULT::CARTESIAN2LATLONH"
#define TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN "COORD_CONV_DEFAULT::LATLONH2CARTESIAN"
#define TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE "COORD_CONV_DEFAULT::INCIDENCE_ANGLE"
#define TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE "COORD_CONV_DEFAULT::LOOK_ANGLE"
#define TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT "COORD_CONV_DEFAULT::LATLONSHIFT"

namespace tq_en_coordconv_default {

// (zone, northern) -> EPSG code.
using SigEncodeEpsg = tqcore::CExpected<int, tqcore::CError>(const int&, const bool&);
// (latitude, longitude, zone out, northern out, easting out, northing out).
using SigUtmupsForward = tqcore::CExpected<bool, tqcore::CError>(double, double, int&, bool&, double&, double&);
// ... plus meridian convergence out, scale out, zone selector, MGRS limits.
using SigUtmupsForwardEx = tqcore::CExpected<bool, tqcore::CError>(double, double, int&, bool&, double&, double&,
                                                                   double&, double&, int, bool);
// (zone, northern, easting, northing, latitude out, longitude out).
using SigUtmupsReverse = tqcore::CExpected<bool, tqcore::CError>(int, bool, double, double, double&, double&);
// (latitude, longitude, height) -> (easting, northing, zone, northern flag).
using SigLatLonH2Utm = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec3d&, tqmath::Vec4d&);
// ... plus meridian convergence out, scale out, zone (0 UPS, 1..60), MGRS limits.
using SigLatLonH2UtmEx = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec3d&, tqmath::Vec4d&, double&,
                                                                 double&, int64_t, bool);
// (easting, northing, zone, false northing) -> (latitude, longitude, 0).
using SigUtm2LatLonH = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec4d&, tqmath::Vec3d&);
// (X, Y, Z) <-> (latitude, longitude, height) on WGS84.
using SigCartesian2LatLonH = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec3d&, tqmath::Vec3d&);
using SigLatLonH2Cartesian = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec3d&, tqmath::Vec3d&);
// (satellite X, Y, Z; target latitude, longitude, height; angle out in degrees).
using SigIncidenceAngle = tqcore::CExpected<bool, tqcore::CError>(const tqmath::Vec3d&, const tqmath::Vec3d&, double&);
using SigLookAngle = SigIncidenceAngle;
// (longitude, latitude) shifted by (dlon, dlat), each folded once.
using SigLatLonShift = tqcore::CExpected<tqmath::Vec2d, tqcore::CError>(const tqmath::Vec2d&, const tqmath::Vec2d&);

}  // namespace tq_en_coordconv_default
