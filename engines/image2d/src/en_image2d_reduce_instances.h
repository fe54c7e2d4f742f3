#pragma once
// The region walks of the reductions (improc_statistics.h), compiled once per pixel record in
// the plug-in's en_image2d_reduce_* modules; the dispatchers include this instead of compiling
// them again.
#include "improc_statistics.h"

TQ_IMPROC_SCALAR_RECORDS(TQ_IMPROC_REDUCTION_INSTANCES, extern)
