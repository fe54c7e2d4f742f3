#pragma once
// The JPEG codec of the plug-in: decoding a whole file held in a core buffer into an RGB24
// image, encoding 8-bit grey, RGB, BGR, RGBA and ABGR images into a file or into a caller's
// heap buffer. libjpeg stays out of this header.
#include <functional>

#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"

namespace tqiojpeg {

// The operation "Jpeg2Buffer" as the operation registry holds it.
using Jpeg2BufferFastlet =
    std::function<tqcore::CExpected<bool>(tqcore::CHeapBuffer&, const tqacc::CImage2D&, const tqcore::CProperties&)>;

// Quality used when the save properties hold no readable "compression_ratio".
constexpr uint32_t kDEFAULT_QUALITY = 85;

// The trace module "io_jpeg_main", shared by the codec and the entry points.
tqcore::CCoreTraceModule& MainTraceModule();

// The decoded image (always RGB24), or the NIL image on any failure (reported on the console).
tqacc::CImage2D Load(const tqcore::CBuffer& buffer);
// Maps the file read-only and decodes it; the NIL image, silently, for a file that cannot be
// mapped (missing, unreadable, empty).
tqacc::CImage2D LoadFile(const char* pStrFN);
// Encodes into a file that replaces pStrFN once complete.
tqcore::CExpected<bool> Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& options);
// Encodes into the caller's heap buffer: on success it holds the stream from offset 0, its
// count is the stream length and its capacity the image's raw size (the stream length when
// the stream is longer).
tqcore::CExpected<bool> SaveToBuffer(tqcore::CHeapBuffer& buffer, const tqacc::CImage2D& image,
                                     const tqcore::CProperties& options);

}  // namespace tqiojpeg
