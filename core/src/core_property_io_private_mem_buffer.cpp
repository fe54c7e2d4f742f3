#include <cstring>

#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_property_io.h"

TQ_TRACE_MODULE("core_property_io_private_mem_buffer");

namespace tqcore {

// A buffer: "PBUF" pack, count = content bytes, item size 1, then the content.
uint64_t CPropertyMemoryIO<CBuffer>::size(const std::string&, const void* p) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CBuffer>::size");
  TQ_BUG_IF(nullptr == p, "Input pointer is NULL");
  return p == nullptr ? 0 : static_cast<const CBuffer*>(p)->countInBytes() + sizeof(Pack);
}

CExpected<uint64_t> CPropertyMemoryIO<CBuffer>::frommemory(void* pObject, const std::string&, const void* pSrc,
                                                           uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CBuffer>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSrc, sz);
  auto data = detail::FixedItemPackCount(___ct, pSrc, sz, kPACK_BUFFER, 1, "Empty buffer", "Buffer data exceeds the block");
  if (data.isError()) return data.error();
  // A view on the bytes inside the block: nothing is copied.
  *static_cast<CBuffer*>(pObject) =
      CBuffer::AssumeInside(static_cast<const unsigned char*>(pSrc) + sizeof(Pack), data.get(), data.get());
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIO<CBuffer>::tomemory(const void* pObject, const std::string&, void* pDst,
                                                         uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CBuffer>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDst, sz);
  const auto* pIn = static_cast<const CBuffer*>(pObject);
  const uint64_t szMin = sizeof(Pack);
  TQ_BUG_IF(sz < szMin + pIn->countInBytes(), "Buffer is too small for content");
  if (sz < szMin + pIn->countInBytes()) return TQ_ERROR("Buffer is too small for content");
  const Pack pack{kPACK_BUFFER, 0, pIn->countInBytes(), 1};
  std::memcpy(pDst, &pack, sizeof(pack));
  if (!pIn->isNIL() && pIn->countInBytes() > 0) {
    CBufferReader reader(*pIn);
    auto r = reader.readBytesAt(0, static_cast<unsigned char*>(pDst) + sizeof(Pack), pIn->countInBytes());
    if (r.isError()) return r.error();
  }
  return sz;
}

}  // namespace tqcore
