#include "stream_si2d_fixed.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_si2d_fixed");

namespace tqstream {

CI2DSFixed::CI2DSFixed() { setName("IMAGE2DFIXED"); }
CI2DSFixed::~CI2DSFixed() = default;
tqcore::CProperties CI2DSFixed::configuration() { return tqcore::CProperties(); }
tqcore::CExpected<bool> CI2DSFixed::setConfiguration(const tqcore::CProperties&) { return false; }
bool CI2DSFixed::hasImage2D() const { return false; }
tqacc::CImage2D CI2DSFixed::image2D() { return tqacc::CImage2D(); }

}  // namespace tqstream
