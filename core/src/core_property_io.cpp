#include "core_property_io.h"

#include <new>

#include "core_buffer.h"

#include "core_error.h"

namespace tqcore {
namespace detail {

CCoreTraceModule& PropertyIOModule() {
  static CCoreTraceModule* pModule = new CCoreTraceModule("core_property_io", nullptr);
  return *pModule;
}

CExpected<uint64_t> InitMemoryCommon(const CCoreTrace& ___ct, const CAbstractPropertyMemoryIO& io,
                                     const std::string& key, const CProperties& params, void* pObject, uint64_t sz) {
  TQ_BUG_IF(nullptr == pObject, "Output pointer is NULL");
  TQ_BUG_IF(0 == sz, "Output size is 0");
  if (pObject == nullptr || sz == 0) return TQ_ERROR("Invalid arguments");
  auto exp = io.memorysize(key, params);
  if (exp.isError()) return exp.error();
  if (exp.get() != sz) return TQ_ERROR("Wrong object size");
  std::memset(pObject, 0, sz);
  return sz;
}

CExpected<Pack> ReadPackHeader(const CCoreTrace& ___ct, const void* pSrc, uint64_t sz, uint32_t marker,
                               const char* emptyMessage) {
  if (sz < sizeof(Pack)) return TQ_ERROR("Input is invalid");
  Pack pack;
  std::memcpy(&pack, pSrc, sizeof(pack));
  if (pack.uM != marker) return TQ_ERROR("Invalid buffer marker");
  if (pack.szN == 0) return TQ_ERROR(emptyMessage);
  return pack;
}

CExpected<uint64_t> FixedItemPackCount(const CCoreTrace& ___ct, const void* pSrc, uint64_t sz, uint32_t marker,
                                       uint64_t itemSize, const char* emptyMessage, const char* exceedsMessage) {
  auto header = ReadPackHeader(___ct, pSrc, sz, marker, emptyMessage);
  if (header.isError()) return header.error();
  const Pack pack = header.get();
  if (pack.szI == 0) return TQ_ERROR("Zero sized item");
  if (pack.szI != itemSize) return TQ_ERROR("Bad sized item");
  if (pack.szN > (sz - sizeof(Pack)) / itemSize) return TQ_ERROR(exceedsMessage);
  return pack.szN;
}

uint64_t ParameterU64(const CProperties& params, const char* key) {
  return PGet<uint64_t>(params, key, uint64_t(0), nullptr);
}

CExpected<uint64_t> AreaSize(const CCoreTrace& ___ct, uint64_t count, uint64_t itemSize, uint64_t extra,
                             const char* tooLarge) {
  uint64_t product = 0;
  uint64_t sum = 0;
  if (__builtin_mul_overflow(count, itemSize, &product) || __builtin_add_overflow(product, extra, &sum))
    return TQ_ERROR(tooLarge);
  return sum;
}

void EmptyKeyNote(const char* tag, const char* typeName) {
  char line[256];
  TqF(line, sizeof(line), "%s: Empty key detected (type=%s)", tag, typeName ? typeName : "");
  ConsoleErrorLine(line);
}

void ReportToHandler(const CPropertyErrorHandler& handler, const std::string& key, unsigned int line,
                     const char* function, const char* message) {
  if (!handler) return;
  const CError error(line, PropertyIOModule().modName(), function ? function : "", message, CError::kERROR, 0);
  handler(key, error);
}

}  // namespace detail

namespace {
CCoreTraceModule& ___cm = detail::PropertyIOModule();
}

// bool: one byte, 0 or 1; any non-zero byte reads as true.
uint64_t CPropertyMemoryIO<bool>::size(const std::string&, const void*) const { return 1; }

CExpected<uint64_t> CPropertyMemoryIO<bool>::memorysize(const std::string&, const CProperties&) const {
  return uint64_t(1);
}

CExpected<uint64_t> CPropertyMemoryIO<bool>::initmemory(const std::string& key, const CProperties& params,
                                                        void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<bool>::initmemory");
  return detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
}

CExpected<uint64_t> CPropertyMemoryIO<bool>::frommemory(void* pObject, const std::string&, const void* pSource,
                                                        uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<bool>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSource, sz);
  *static_cast<bool*>(pObject) = *static_cast<const unsigned char*>(pSource) != 0;
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIO<bool>::tomemory(const void* pObject, const std::string&, void* pDestination,
                                                      uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<bool>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDestination, sz);
  *static_cast<unsigned char*>(pDestination) = *static_cast<const bool*>(pObject) ? 1 : 0;
  return sz;
}

// Vector of texts: "VECT" pack with item size 0, then every text and its zero byte.
uint64_t CPropertyMemoryIOVector<std::string>::size(const std::string&, const void* p) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<std::string>::size");
  TQ_BUG_IF(nullptr == p, "Input pointer is NULL");
  if (p == nullptr) return 0;
  uint64_t n = sizeof(Pack);
  for (const auto& s : *static_cast<const std::vector<std::string>*>(p)) n += s.size() + 1;
  return n;
}

CExpected<uint64_t> CPropertyMemoryIOVector<std::string>::memorysize(const std::string&,
                                                                     const CProperties& params) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<std::string>::memorysize");
  const uint64_t n = detail::ParameterU64(params, "maxvecsize");
  if (n == 0) return TQ_ERROR("Parameter maxvecsize is ZERO");
  const uint64_t len = detail::ParameterU64(params, "maxlength");
  if (len == 0) return TQ_ERROR("Parameter maxlength is ZERO");
  auto item = detail::AreaSize(___ct, len, 1, 1, "Parameter maxlength is too large");
  if (item.isError()) return item.error();
  return detail::AreaSize(___ct, n, item.get(), sizeof(Pack), "Parameter maxvecsize is too large");
}

CExpected<uint64_t> CPropertyMemoryIOVector<std::string>::initmemory(const std::string& key, const CProperties& params,
                                                                     void* pObject, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<std::string>::initmemory");
  auto exp = detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
  if (exp.isError()) return exp.error();
  const Pack pack{kPACK_VECTOR, 0, detail::ParameterU64(params, "maxvecsize"), 0};
  std::memcpy(pObject, &pack, sizeof(pack));
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIOVector<std::string>::frommemory(void* pObject, const std::string&,
                                                                     const void* pSrc, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<std::string>::frommemory");
  TQ_FROMMEMORY_ARGS(pObject, pSrc, sz);
  auto header = detail::ReadPackHeader(___ct, pSrc, sz, kPACK_VECTOR, "Empty vector");
  if (header.isError()) return header.error();
  const Pack pack = header.get();
  // Every text takes at least one byte, except the missing ones at the end of a short block,
  // which read as empty texts; a count far beyond the block is refused.
  if (pack.szN > sz) return TQ_ERROR("Vector data exceeds the block");
  auto& out = *static_cast<std::vector<std::string>*>(pObject);
  out.reserve(out.size() + pack.szN);
  const char* p = static_cast<const char*>(pSrc);
  uint64_t off = sizeof(Pack);
  for (uint64_t k = 0; k < pack.szN; ++k) {
    if (off >= sz) {
      out.emplace_back();
      continue;
    }
    const void* z = std::memchr(p + off, 0, sz - off);
    const uint64_t len = z ? uint64_t(static_cast<const char*>(z) - (p + off)) : sz - off;
    out.emplace_back(p + off, len);
    off += len + 1;
  }
  return sz;
}

CExpected<uint64_t> CPropertyMemoryIOVector<std::string>::tomemory(const void* pObject, const std::string&,
                                                                   void* pDst, uint64_t sz) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIOVector<std::string>::tomemory");
  TQ_TOMEMORY_ARGS(pObject, pDst, sz);
  const auto& in = *static_cast<const std::vector<std::string>*>(pObject);
  // A block smaller than the value's size is refused rather than cut.
  if (sz < size(std::string(), pObject)) return TQ_ERROR("Buffer is too small for content");
  const Pack pack{kPACK_VECTOR, 0, in.size(), 0};
  std::memcpy(pDst, &pack, sizeof(pack));
  auto* p = static_cast<char*>(pDst);
  uint64_t off = sizeof(Pack);
  for (const auto& s : in) {
    std::memcpy(p + off, s.c_str(), s.size() + 1);
    off += s.size() + 1;
  }
  return sz;
}

// Memory forms of the core types, registered while the type registry builds its table.
void RegisterCoreMemoryForms() {
  // Objects replaced in their slot (the second "size_t" registrations) stay owned here.
  static std::vector<CAbstractPropertyMemoryIO*>* pMade = new std::vector<CAbstractPropertyMemoryIO*>();
  auto reg = [](const char* internalName, CAbstractPropertyMemoryIO* p) {
    pMade->push_back(p);
    CTypes::RegisterPropertyMemoryIO(internalName, p);
  };
  reg(GetTypeNameHelper<bool>::GetTypeName(), new (std::nothrow) CPropertyMemoryIO<bool>());
  // The plain types that have both a value form and a vector form, in registration order.
#define TQ_PLAIN_TYPES(X) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t) X(float) X(double)
#define TQ_REG(T) reg(GetTypeNameHelper<T>::GetTypeName(), new (std::nothrow) CPropertyMemoryIO<T>());
  TQ_PLAIN_TYPES(TQ_REG)
  TQ_REG(std::string)
  TQ_REG(CBuffer)
  TQ_REG(CProperties)
  TQ_REG(uint64_t)  // "size_t": a second object for the same internal name
#undef TQ_REG
#define TQ_REG(T) reg(GetTypeNameHelper<std::vector<T>>::GetTypeName(), new (std::nothrow) CPropertyMemoryIOVector<T>());
  TQ_PLAIN_TYPES(TQ_REG)
  TQ_REG(uint64_t)  // "vector<size_t>"
  TQ_REG(std::string)
  TQ_REG(CProperties)
#undef TQ_REG
#undef TQ_PLAIN_TYPES
}

}  // namespace tqcore
