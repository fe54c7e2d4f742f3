#pragma once
// tqacc::CImage2DHandlerMem: pixels in RAM, either in a heap block the handler owns or inside
// a writable buffer the caller owns (and keeps alive and unmoved while images use it). Rows are
// packed: pixel (x, y) lies at x x depth + y x width x depth. Made only by the image creator.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "acc_image2d_handler.h"

namespace tqcore {
class CBuffer;
}

namespace tqacc {

class TQACC_API CImage2DHandlerMem : public CImage2DHandler {
 public:
  ~CImage2DHandlerMem() override;

  std::string type() const override;
  bool isSupported(const char* fileName) const override;
  tqcore::CExpected<unsigned char*> addressOf(uint64_t x, uint64_t y) override;
  tqcore::CExpected<unsigned char*> reserveAddressRange(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;
  // Not a file format: null.
  CImage2DHandler* create(const char* fileName, const CImage2DOptions& options) override;

 protected:
  friend class CImage2DCreator;
  // Owns its pixels (file name "*//"); a failed allocation is a bug.
  explicit CImage2DHandlerMem(const CImage2D::Info& info);
  // Inside the caller's buffer (file name "*//BUF"); a buffer too small is a bug.
  CImage2DHandlerMem(const CImage2D::Info& info, tqcore::CBuffer& buffer);
  void setup(const CImage2D::Info& info, const char* fileName, const CImage2DOptions& options) override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
