#pragma once
// The PNG codec of the plug-in: decoding a whole file held in a core buffer into a GRAY8,
// GRAY16, RGB24 or RGBA image, encoding those and BGR24 and ABGR images into a file. libpng
// stays out of this header.
#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"

namespace tqiopng {

// The trace module "io_png_main", shared by the codec and the entry points.
tqcore::CCoreTraceModule& MainTraceModule();

// The decoded image, or the empty image on any failure (reported on the console).
tqacc::CImage2D Load(const tqcore::CBuffer& buffer);
// Maps the file read-only and decodes it; the empty image, silently, for a file that cannot be
// mapped (missing, unreadable, empty).
tqacc::CImage2D LoadFile(const char* pStrFN);
// Encodes into a file that replaces pStrFN once complete. The properties are not read.
tqcore::CExpected<bool> Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& properties);

}  // namespace tqiopng
