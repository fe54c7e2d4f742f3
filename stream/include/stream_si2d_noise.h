#pragma once
// "IMAGE2DNOISE": an image of the configured size and pixel type ("width", "height",
// "pixel-type") filled with new Gaussian noise (mean 0, standard deviation 255) at every call.
#include "stream_source_image2d.h"

namespace tqstream {

class TQSTREAM_API CI2DSNoise : public CImage2DSource {
 public:
  CI2DSNoise();
  ~CI2DSNoise() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasImage2D() const override;
  tqacc::CImage2D image2D() override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
