#pragma once
// The image kinds of stream sources: 2-D images and band stacks.
#include <string>

#include "acc_image2d.h"
#include "acc_image3d.h"
#include "stream_source.h"

namespace tqstream {

class TQSTREAM_API CImage2DSource : public CSource {
 public:
  CImage2DSource();
  ~CImage2DSource() override;
  static std::string Type();
  std::string type() const override;
  virtual bool hasImage2D() const = 0;
  // The image, or a NIL image when there is none.
  virtual tqacc::CImage2D image2D() = 0;

 private:
  struct Impl;
  Impl* m_pImpl;
};

class TQSTREAM_API CImage3DSource : public CSource {
 public:
  CImage3DSource();
  ~CImage3DSource() override;
  static std::string Type();
  std::string type() const override;
  virtual bool hasImage3D() const = 0;
  // The band stack, or an empty one when there is none.
  virtual tqacc::CImage3D image3D() = 0;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
