#include "acc_image2d_async_result.h"

#include <new>
#include <stdexcept>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_async_result");

namespace tqacc {

struct CImage2DAsyncResult::Impl {
  std::vector<tqcore::CProperties> m_vProperties;
  std::vector<tqcore::CBuffer> m_vBuffers;
  std::vector<CImage2D> m_vImages;
};

namespace {

// Without a record there is nothing to hand out: the report is followed by the standard
// library's out-of-range exception, as for an index past the end.
template <typename T>
[[noreturn]] const T& NoRecord() {
  throw std::out_of_range("Implementation is NULL");
}

}  // namespace

CImage2DAsyncResult::CImage2DAsyncResult() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::CImage2DAsyncResult");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CImage2DAsyncResult::CImage2DAsyncResult(const std::vector<tqcore::CProperties>& properties,
                                         const std::vector<tqcore::CBuffer>& buffers,
                                         const std::vector<CImage2D>& images)
    : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::CImage2DAsyncResult");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_vProperties = properties;
  m_pImpl->m_vBuffers = buffers;
  m_pImpl->m_vImages = images;
}

CImage2DAsyncResult::~CImage2DAsyncResult() { delete m_pImpl; }

uint64_t CImage2DAsyncResult::propertiesCount() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::propertiesCount");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_vProperties.size();
}

uint64_t CImage2DAsyncResult::bufferCount() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::bufferCount");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_vBuffers.size();
}

uint64_t CImage2DAsyncResult::imageCount() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::imageCount");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_vImages.size();
}

const tqcore::CProperties& CImage2DAsyncResult::propertiesAt(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::propertiesAt");
  TQACC_NEEDS_IMPL(NoRecord<tqcore::CProperties>());
  return m_pImpl->m_vProperties.at(index);
}

const tqcore::CBuffer& CImage2DAsyncResult::bufferAt(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::bufferAt");
  TQACC_NEEDS_IMPL(NoRecord<tqcore::CBuffer>());
  return m_pImpl->m_vBuffers.at(index);
}

const CImage2D& CImage2DAsyncResult::imageAt(uint64_t index) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAsyncResult::imageAt");
  TQACC_NEEDS_IMPL(NoRecord<CImage2D>());
  return m_pImpl->m_vImages.at(index);
}

}  // namespace tqacc
