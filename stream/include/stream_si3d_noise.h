#pragma once
// "IMAGE3DNOISE": a placeholder band-stack source with nothing to give.
#include "stream_source_image2d.h"

namespace tqstream {

class TQSTREAM_API CI3DSNoise : public CImage3DSource {
 public:
  CI3DSNoise();
  ~CI3DSNoise() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasImage3D() const override;
  tqacc::CImage3D image3D() override;
};

}  // namespace tqstream
