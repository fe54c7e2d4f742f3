#pragma once
// tqacc::CImage2DHandlerMap: pixels used in place inside a memory-mapped file. Abstract: the
// file-format handlers (PPM, TGA, TGX) read their header, describe the pixels with an Info
// whose szDataOffset says where they start, and call setup. The handler becomes active only
// when the whole pixel range lies inside the mapped file; an inactive handler answers every
// address lookup with "Not active". Open mode 0 maps read-only and marks the handler read-only.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d_handler.h"

namespace tqacc {

class TQACC_API CImage2DHandlerMap : public CImage2DHandler {
 public:
  static constexpr uint64_t kDEFAULT_BLOCK_SIZE = 68719476736ull;

  CImage2DHandlerMap();
  explicit CImage2DHandlerMap(uint64_t blockSize);
  ~CImage2DHandlerMap() override;

  tqcore::CExpected<unsigned char*> addressOf(uint64_t x, uint64_t y) override;
  tqcore::CExpected<unsigned char*> reserveAddressRange(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;
  // Set up with the whole pixel range inside the file.
  bool isActive() const;

 protected:
  void setup(const CImage2D::Info& info, const char* fileName, const CImage2DOptions& options) override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
