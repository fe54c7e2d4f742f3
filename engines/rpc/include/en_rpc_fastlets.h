#pragma once
// The operations of the RPC engine as callers look them up: names and exact callable types
// (the registry compares the type texts).
#include <functional>

#include "blas_abstract_matrix.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"

#define TQ_FASTLET_RPC_WARP1 "RPC::WARP1"

namespace tq_en_rpc {

// (latitude, longitude, height, 80 x 1 REAL64 coefficients [line num, line den, sample num,
// sample den], ground normalisation {X,Y,Z}_{Off,Sca}, image normalisation {c,r}_{Off,Sca},
// row out, column out).
using SigWarp1 = tqcore::CExpected<bool, tqcore::CError>(double, double, double, const tqblas::CAbstractMatrix&,
                                                         const tqcore::CProperties&, const tqcore::CProperties&,
                                                         double&, double&);

}  // namespace tq_en_rpc
