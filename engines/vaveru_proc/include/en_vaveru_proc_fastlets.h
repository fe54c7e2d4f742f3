#pragma once
// The operations of the VAVERU processing engine as callers look them up: names and exact
// callable types (the registry compares the type texts).
#include <functional>

#include "acc_image2d.h"
#include "core_error.h"
#include "core_expected.h"

#define TQ_FASTLET_VAVERU_PROC_ROTOMIRROR "VAVERU_PROC::ROTOMIRROR"

namespace tq_en_vaveru_proc {

// (source, destination, accelerator device): the destination becomes the source turned by
// -90 degrees (width and height exchanged); source and destination may be one image.
using SigRotoMirror = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CImage2D&, tqacc::CImage2D&, unsigned char);

}  // namespace tq_en_vaveru_proc
