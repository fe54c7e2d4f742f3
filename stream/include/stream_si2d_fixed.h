#pragma once
// "IMAGE2DFIXED": a placeholder 2-D image source with nothing to give.
#include "stream_source_image2d.h"

namespace tqstream {

class TQSTREAM_API CI2DSFixed : public CImage2DSource {
 public:
  CI2DSFixed();
  ~CI2DSFixed() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasImage2D() const override;
  tqacc::CImage2D image2D() override;
};

}  // namespace tqstream
