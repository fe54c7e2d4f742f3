#pragma once
// "IMAGE2DFILESYSTEM": a placeholder 2-D image source that keeps its configuration ("folder",
// "filename_regexp") and has no image to give.
#include "stream_source_image2d.h"

namespace tqstream {

class TQSTREAM_API CI2DSFileSystem : public CImage2DSource {
 public:
  CI2DSFileSystem();
  ~CI2DSFileSystem() override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
  bool hasImage2D() const override;
  tqacc::CImage2D image2D() override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
