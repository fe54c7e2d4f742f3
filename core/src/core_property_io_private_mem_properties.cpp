#include <cstring>

#include "core_console_sink.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"

TQ_TRACE_MODULE("core_property_io_private_mem_properties");

namespace tqcore {
namespace {

// A zeroed slot headed by a "PBUF" pack whose count spans the rest of the block.
CExpected<uint64_t> InitBufferPack(const CCoreTrace& ___ct, const CAbstractPropertyMemoryIO& io, const std::string& key,
                                   const CProperties& params, void* pObject, uint64_t sz) {
  auto exp = detail::InitMemoryCommon(___ct, io, key, params, pObject, sz);
  if (exp.isError()) return exp.error();
  const Pack pack{kPACK_BUFFER, 0, sz - sizeof(Pack), 1};
  std::memcpy(pObject, &pack, sizeof(pack));
  return sz;
}

}  // namespace

// Buffer slots described by parameters: "bytes" data bytes after the pack header.
CExpected<uint64_t> CPropertyMemoryIO<CBuffer>::memorysize(const std::string&, const CProperties& params) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CBuffer>::memorysize");
  const uint64_t bytes = detail::ParameterU64(params, "bytes");
  if (bytes == 0) return TQ_ERROR("Parameter bytes is ZERO");
  return detail::AreaSize(___ct, bytes, 1, sizeof(Pack), "Parameter bytes is too large");
}

CExpected<uint64_t> CPropertyMemoryIO<CBuffer>::initmemory(const std::string& key, const CProperties& params,
                                                           void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CBuffer>::initmemory");
  return InitBufferPack(___ct, *this, key, params, pObject, sz);
}

// A nested set: "PBUF" pack around the set's binary stream.
uint64_t CPropertyMemoryIO<CProperties>::size(const std::string&, const void* p) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CProperties>::size");
  TQ_BUG_IF(nullptr == p, "Input pointer is NULL");
  if (p == nullptr) return 0;
  auto exp = detail::PropertyStreamSize(*static_cast<const CProperties*>(p));
  if (exp.isError()) {
    (void)exp.error();
    return 0;
  }
  return exp.get() + sizeof(Pack);
}

CExpected<uint64_t> CPropertyMemoryIO<CProperties>::memorysize(const std::string& key, const CProperties& params) const {
  const uint64_t n = size(key, &params);
  return n;
}

CExpected<uint64_t> CPropertyMemoryIO<CProperties>::initmemory(const std::string& key, const CProperties& params,
                                                               void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CProperties>::initmemory");
  return InitBufferPack(___ct, *this, key, params, pObject, sz);
}

CExpected<uint64_t> CPropertyMemoryIO<CProperties>::frommemory(void* pObject, const std::string&, const void* pSrc,
                                                               uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CProperties>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSrc, sz);
  auto data = detail::FixedItemPackCount(___ct, pSrc, sz, kPACK_BUFFER, 1, "Empty buffer", "Buffer data exceeds the block");
  if (data.isError()) return data.error();
  auto exp = detail::PropertyStreamRead(*static_cast<CProperties*>(pObject),
                                        static_cast<const unsigned char*>(pSrc) + sizeof(Pack), data.get());
  if (exp.isError()) return exp.error();
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIO<CProperties>::tomemory(const void* pObject, const std::string&, void* pDst,
                                                             uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqcore::CProperties>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDst, sz);
  const auto& set = *static_cast<const CProperties*>(pObject);
  auto measured = detail::PropertyStreamSize(set);
  if (measured.isError()) return measured.error();
  const uint64_t szBufSize = measured.get();
  const uint64_t szMin = sizeof(Pack);
  TQ_BUG_IF(sz < szMin + szBufSize, "Buffer is too small for content");
  if (sz < szMin + szBufSize) return TQ_ERROR("Buffer is too small for content");
  // The stream goes straight into the block: no intermediate buffer.
  auto written = detail::PropertyStreamWrite(set, static_cast<unsigned char*>(pDst) + sizeof(Pack), szBufSize);
  if (written.isError()) return written.error();
  const Pack pack{kPACK_BUFFER, 0, written.get(), 1};
  std::memcpy(pDst, &pack, sizeof(pack));
  return sz;
}

// A vector of sets: "VPRO" pack, then per set a "VPIT" item header and the set's stream.
uint64_t CPropertyMemoryIOVector<CProperties>::size(const std::string&, const void* p) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<tqcore::CProperties>::size");
  TQ_BUG_IF(nullptr == p, "Input pointer is NULL");
  if (p == nullptr) return 0;
  uint64_t n = sizeof(Pack);
  for (const auto& set : *static_cast<const std::vector<CProperties>*>(p)) {
    auto exp = detail::PropertyStreamSize(set);
    if (exp.isError()) {
      (void)exp.error();
      return 0;
    }
    n += sizeof(Pack) + exp.get();
  }
  return n;
}

CExpected<uint64_t> CPropertyMemoryIOVector<CProperties>::memorysize(const std::string&,
                                                                     const CProperties& params) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<tqcore::CProperties>::memorysize");
  const uint64_t n = detail::ParameterU64(params, "maxvecsize");
  if (n == 0) return TQ_ERROR("Parameter maxvecsize is ZERO");
  auto exp = detail::PropertyStreamSize(params);
  if (exp.isError()) {
    (void)exp.error();
    return uint64_t(0);
  }
  auto item = detail::AreaSize(___ct, exp.get(), 1, sizeof(Pack), "Parameter maxvecsize is too large");
  if (item.isError()) return item.error();
  return detail::AreaSize(___ct, n, item.get(), sizeof(Pack), "Parameter maxvecsize is too large");
}

namespace {

// Writes sets as consecutive items after the "VPRO" header; the bytes used, or an error.
CExpected<uint64_t> WriteItems(const CCoreTrace& ___ct, const CProperties* const* sets, uint64_t count, void* pDst,
                               uint64_t sz) {
  const Pack head{kPACK_PROPERTIES_VECTOR, 0, count, 0};
  std::memcpy(pDst, &head, sizeof(head));
  auto* p = static_cast<unsigned char*>(pDst);
  uint64_t szOut = sizeof(Pack);
  for (uint64_t i = 0; i < count; ++i) {
    auto measured = detail::PropertyStreamSize(*sets[i]);
    if (measured.isError()) return measured.error();
    if (sz - szOut < sizeof(Pack) + measured.get()) return TQ_ERROR("Output size mismatch");
    auto written = detail::PropertyStreamWrite(*sets[i], p + szOut + sizeof(Pack), measured.get());
    if (written.isError()) return written.error();
    const Pack item{kPACK_PROPERTIES_ITEM, 0, written.get(), i};
    std::memcpy(p + szOut, &item, sizeof(item));
    szOut += sizeof(Pack) + written.get();
  }
  return szOut;
}

}  // namespace

CExpected<uint64_t> CPropertyMemoryIOVector<CProperties>::initmemory(const std::string& key, const CProperties& params,
                                                                     void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<tqcore::CProperties>::initmemory");
  auto exp = detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
  if (exp.isError()) return exp.error();
  const uint64_t n = detail::ParameterU64(params, "maxvecsize");
  std::vector<const CProperties*> sets(n, &params);
  auto out = WriteItems(___ct, sets.data(), n, pObject, sz);
  if (out.isError()) return out.error();
  const uint64_t szOut = out.get();
  TQ_BUG_IF(sz != szOut, "Output size mismatch");
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIOVector<CProperties>::frommemory(void* pObject, const std::string&,
                                                                     const void* pSrc, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<tqcore::CProperties>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSrc, sz);
  auto header = detail::ReadPackHeader(___ct, pSrc, sz, kPACK_PROPERTIES_VECTOR, "Empty vector");
  if (header.isError()) return header.error();
  const Pack head = header.get();
  // Item headers come from data that may have been read from a file: faults are errors.
  if (const char* fault = detail::ValidateValueBlock(28, static_cast<const unsigned char*>(pSrc), sz))
    return TQ_ERROR(fault);
  auto& out = *static_cast<std::vector<CProperties>*>(pObject);
  const auto* p = static_cast<const unsigned char*>(pSrc);
  uint64_t off = sizeof(Pack);
  for (uint64_t k = 0; k < head.szN; ++k) {
    Pack item;
    std::memcpy(&item, p + off, sizeof(item));
    CProperties set;
    auto exp = detail::PropertyStreamRead(set, p + off + sizeof(Pack), item.szN);
    if (exp.isError()) {
      // An element that does not load becomes an empty set, with the reason on the console.
      const std::string line = std::string("E=") + exp.error().message();
      detail::ConsoleErrorLine(line.c_str());
      set = CProperties();
    }
    out.push_back(std::move(set));
    off += sizeof(Pack) + item.szN;
  }
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIOVector<CProperties>::tomemory(const void* pObject, const std::string&,
                                                                   void* pDst, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<tqcore::CProperties>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDst, sz);
  if (sz < sizeof(Pack)) return TQ_ERROR("Output size mismatch");
  const auto& in = *static_cast<const std::vector<CProperties>*>(pObject);
  std::vector<const CProperties*> sets;
  sets.reserve(in.size());
  for (const auto& s : in) sets.push_back(&s);
  auto out = WriteItems(___ct, sets.data(), sets.size(), pDst, sz);
  if (out.isError()) return out.error();
  const uint64_t szOut = out.get();
  TQ_BUG_IF(sz != szOut, "Output size mismatch");
  if (sz != szOut) return TQ_ERROR("Output size mismatch");
  return sz;
}

}  // namespace tqcore
