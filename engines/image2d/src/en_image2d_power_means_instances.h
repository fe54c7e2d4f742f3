#pragma once
// The walks of the power means, compiled once per pixel record in the plug-in's
// en_image2d_reduce_power_* modules; the dispatchers include this instead of compiling them again.
#include "improc_power_means.h"
#include "improc_statistics.h"

TQ_IMPROC_SCALAR_RECORDS(TQ_IMPROC_POWER_MEANS_INSTANCES, extern)
