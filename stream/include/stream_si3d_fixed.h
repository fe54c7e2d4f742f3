#pragma once
// "IMAGE3DFIXED": a placeholder band-stack source with nothing to give.
#include "stream_source_image2d.h"

namespace tqstream {

class TQSTREAM_API CI3DSFixed : public CImage3DSource {
 public:
  CI3DSFixed();
  ~CI3DSFixed() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasImage3D() const override;
  tqacc::CImage3D image3D() override;
};

}  // namespace tqstream
