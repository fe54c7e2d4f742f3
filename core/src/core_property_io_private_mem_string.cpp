#include <cstring>

#include "core_property_io.h"

TQ_TRACE_MODULE("core_property_io_private_mem_string");

namespace tqcore {

// A text is its characters and one zero byte.
uint64_t CPropertyMemoryIO<std::string>::size(const std::string&, const void* pO) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<std::string>::size");
  TQ_BUG_IF(nullptr == pO, "Input pointer is NULL");
  return pO == nullptr ? 0 : static_cast<const std::string*>(pO)->size() + 1;
}

CExpected<uint64_t> CPropertyMemoryIO<std::string>::memorysize(const std::string&, const CProperties& params) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<std::string>::memorysize");
  const uint64_t len = detail::ParameterU64(params, "maxlength");
  if (len == 0) return TQ_ERROR("Parameter maxlength is ZERO");
  return detail::AreaSize(___ct, len, 1, 1, "Parameter maxlength is too large");
}

CExpected<uint64_t> CPropertyMemoryIO<std::string>::initmemory(const std::string& key, const CProperties& params,
                                                               void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<std::string>::initmemory");
  return detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
}

CExpected<uint64_t> CPropertyMemoryIO<std::string>::frommemory(void* pObject, const std::string&, const void* pSource,
                                                               uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<std::string>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSource, sz);
  const char* p = static_cast<const char*>(pSource);
  if (p[sz - 1] != 0) return TQ_ERROR("NULL terminator missing");
  auto& out = *static_cast<std::string*>(pObject);
  out.reserve(sz);
  out.assign(p, std::strlen(p));
  return uint64_t(out.size());
}

CExpected<uint64_t> CPropertyMemoryIO<std::string>::tomemory(const void* pObject, const std::string&,
                                                             void* pDestination, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<std::string>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDestination, sz);
  const auto* pSrc = static_cast<const std::string*>(pObject);
  TQ_BUG_IF((pSrc->length() + 1) > sz, "Buffer too small");
  if (pSrc->length() + 1 > sz) return TQ_ERROR("Buffer too small");
  char* p = static_cast<char*>(pDestination);
  std::memcpy(p, pSrc->data(), pSrc->size());
  p[pSrc->size()] = 0;
  p[sz - 1] = 0;
  return sz;
}

}  // namespace tqcore
