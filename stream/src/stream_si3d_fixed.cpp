#include "stream_si3d_fixed.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_si3d_fixed");

namespace tqstream {

CI3DSFixed::CI3DSFixed() { setName("IMAGE3DFIXED"); }
CI3DSFixed::~CI3DSFixed() = default;
tqcore::CProperties CI3DSFixed::configuration() { return tqcore::CProperties(); }
tqcore::CExpected<bool> CI3DSFixed::setConfiguration(const tqcore::CProperties&) { return false; }
bool CI3DSFixed::hasImage3D() const { return false; }
tqacc::CImage3D CI3DSFixed::image3D() { return tqacc::CImage3D(); }

}  // namespace tqstream
