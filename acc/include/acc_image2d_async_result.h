#pragma once
// tqacc::CImage2DAsyncResult: what an image analysis hands to its completion callback: the
// property sets, buffers and output images that it collected (one of each per data package
// as a rule), in collection order. Image and buffer copies share their memory with the
// analysis's; property sets are independent copies. It lives for the duration of the callback.
#include <cstdint>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_properties.h"

namespace tqacc {

class TQACC_API CImage2DAsyncResult {
 public:
  CImage2DAsyncResult();
  CImage2DAsyncResult(const std::vector<tqcore::CProperties>& properties, const std::vector<tqcore::CBuffer>& buffers,
                      const std::vector<CImage2D>& images);
  ~CImage2DAsyncResult();
  CImage2DAsyncResult(const CImage2DAsyncResult&) = delete;
  CImage2DAsyncResult& operator=(const CImage2DAsyncResult&) = delete;

  uint64_t propertiesCount() const;
  uint64_t bufferCount() const;
  uint64_t imageCount() const;
  // An index not below the count throws std::out_of_range.
  const tqcore::CProperties& propertiesAt(uint64_t index) const;
  const tqcore::CBuffer& bufferAt(uint64_t index) const;
  const CImage2D& imageAt(uint64_t index) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
