#pragma once
// The mean and deviation walks (improc_statistics_mean.h), compiled once per pixel record in the
// plug-in's en_image2d_reduce_moments_* modules; the dispatchers include this instead.
#include "improc_statistics_mean.h"

TQ_IMPROC_SCALAR_RECORDS(TQ_IMPROC_MOMENT_INSTANCES, extern)
