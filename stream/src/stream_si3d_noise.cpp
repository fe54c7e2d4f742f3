#include "stream_si3d_noise.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_si3d_noise");

namespace tqstream {

CI3DSNoise::CI3DSNoise() { setName("IMAGE3DNOISE"); }
CI3DSNoise::~CI3DSNoise() = default;
tqcore::CProperties CI3DSNoise::configuration() { return tqcore::CProperties(); }
tqcore::CExpected<bool> CI3DSNoise::setConfiguration(const tqcore::CProperties&) { return false; }
bool CI3DSNoise::hasImage3D() const { return false; }
tqacc::CImage3D CI3DSNoise::image3D() { return tqacc::CImage3D(); }

}  // namespace tqstream
