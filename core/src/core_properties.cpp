#include "core_properties.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core_abort.h"
#include "core_byte_string.h"
#include "core_console_sink.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("core_properties");

namespace tqcore {
namespace {

// Keys are hashed with CRC-32C (reflected Castagnoli polynomial) from the state 0x1234AFF0,
// without final inversion; the hardware instruction is used when the processor has it.
struct KeyHash {
  size_t operator()(const std::string& key) const {
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    return detail::Crc32cUpdate(0x1234AFF0u, p, key.size());
  }
};

// Value blocks come from the core memory service; a failure is told on the console.
void* BlockGet(const CCoreTrace& scope, uint64_t size) {
  auto exp = CMemory::Get(size == 0 ? 1 : size, 0, scope, __LINE__);
  if (exp.isError()) {
    detail::ConsoleErrorLine(exp.error().message());
    return nullptr;
  }
  return exp.get();
}
void BlockPut(void* p) { CMemory::Put(p); }

}  // namespace

struct PPD {
  void* pAddress = nullptr;
  uint64_t szDataSize = 0;
  uint32_t uTypeID = 0;
  uint32_t uCanBeDeallocated : 1;
  uint32_t uIsDeallocated : 1;
  uint32_t uIsConst : 1;
  uint32_t uIsMemReused : 1;
  CProperties::OpaqueMode eMode = CProperties::kOWNERSHIP_GIVEN;
  // The value's own size; below szDataSize when a reused block keeps its larger size. Every
  // read, copy, text form and stream uses this one, so no byte of an earlier value leaks out.
  uint64_t szValueSize = 0;
  PPD() : uCanBeDeallocated(0), uIsDeallocated(0), uIsConst(0), uIsMemReused(0) {}
};

struct CProperties::Impl {
  uint32_t m_uID = kINVALID_ID;
  std::unordered_map<std::string, PPD, KeyHash> m_mapPro;
  uint64_t m_szAllocated = 0;
  uint64_t m_szReleased = 0;
  uint64_t m_szTotal = 0;
  Impl() : m_mapPro(8) { m_mapPro.max_load_factor(1.0f); }
};

namespace {

void PrintEntries(const std::unordered_map<std::string, PPD, KeyHash>& map) {
  for (const auto& [key, item] : map) {
    const char* type = CTypes::PublicTypeForTypeID(item.uTypeID);
    std::fprintf(stderr,
                 "%50s => [IsConst=%u, IsDeallocated=%u, CanBeDeallocated=%u, DataSize=%8zu, IsMemReused=%u PTR=%p, "
                 "TYPE=%s]\n",
                 key.c_str(), unsigned(item.uIsConst), unsigned(item.uIsDeallocated), unsigned(item.uCanBeDeallocated),
                 size_t(item.szDataSize), unsigned(item.uIsMemReused), item.pAddress, type ? type : "");
  }
}

}  // namespace

#define TQ_PROPERTIES_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL")

CProperties::CProperties() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqcore::CProperties::CProperties");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CProperties::CProperties(uint64_t) : CProperties() {}

CProperties::CProperties(const std::map<std::string, std::string>& values) : CProperties(uint64_t(values.size())) {
  for (const auto& [k, v] : values) PSet<std::string>(*this, k, v);
}

CProperties::CProperties(const std::unordered_map<std::string, std::string>& values)
    : CProperties(uint64_t(values.size())) {
  for (const auto& [k, v] : values) PSet<std::string>(*this, k, v);
}

CProperties::CProperties(const CProperties& other) : CProperties() {
  TQ_TRACE_SCOPE("tqcore::CProperties::CProperties");
  auto exp = Copy(other, *this);
  if (exp.isError()) {
    const std::string msg = exp.error().messageOnly();
    TQ_BUG_IF(exp.isError(), msg.c_str());
  }
}

CProperties::CProperties(CProperties&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CProperties::~CProperties() {
  if (m_pImpl != nullptr) {
    clear();
    delete m_pImpl;
    m_pImpl = nullptr;
  }
}

CProperties& CProperties::operator=(const CProperties& other) {
  TQ_TRACE_SCOPE("tqcore::CProperties::operator=");
  if (this == &other) return *this;
  clear();
  auto exp = Copy(other, *this);
  if (exp.isError()) {
    const std::string msg = exp.error().messageOnly();
    TQ_BUG_IF(exp.isError(), msg.c_str());
  }
  return *this;
}

CProperties& CProperties::operator=(CProperties&& other) noexcept {
  if (this == &other) return *this;
  if (m_pImpl != nullptr) {
    clear();
    delete m_pImpl;
  }
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  return *this;
}

CExpected<bool> CProperties::Copy(const CProperties& source, CProperties& destination) {
  TQ_TRACE_SCOPE("tqcore::CProperties::Copy");
  if (source.isEmpty()) return true;
  std::vector<std::pair<std::string, uint32_t>> list;
  source.keys(list);
  for (const auto& [key, tid] : list) {
    if (CTypes::PropertyMemoryIO(tid) == nullptr)
      return TQ_ERROR(CError::ErrorFormat("Unsupported type for property [%s]", key.c_str()));
    auto [stid, pSrc, n] = source.opaqueConstTupleFor(key.c_str(), key.size() + 1);
    if (destination.contains(key)) {
      const uint32_t dtid = std::get<0>(destination.opaqueConstTupleFor(key.c_str(), key.size() + 1));
      if (dtid != stid)
        return TQ_ERROR(CError::ErrorFormat("Type mismatch %u != %u for property [%s]", dtid, stid, key.c_str()));
      destination.free(key, n);
    }
    void* pDst = destination.allocate(key, n);
    if (pDst == nullptr) return TQ_ERROR(CError::ErrorFormat("Could not allocate memory for property [%s]", key.c_str()));
    if (n > 0) std::memcpy(pDst, pSrc, n);
    destination.setProperty(key.c_str(), key.size(), stid, static_cast<const void*>(pDst), n, kOWNERSHIP_GIVEN);
  }
  return true;
}

CExpected<CProperties> CProperties::Merge(const CProperties& first, const CProperties& second) {
  TQ_TRACE_SCOPE("tqcore::CProperties::Merge");
  CProperties out;
  auto e1 = Copy(first, out);
  if (e1.isError()) return e1.error();
  auto e2 = Copy(second, out);
  if (e2.isError()) return e2.error();
  return out;
}

CExpected<uint64_t> CProperties::update(const CProperties& other) {
  TQ_TRACE_SCOPE("tqcore::CProperties::update");
  auto exp = Copy(other, *this);
  if (exp.isError()) return exp.error();
  return keyCount();
}

void CProperties::clear() {
  TQ_TRACE_SCOPE("tqcore::CProperties::clear");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  Impl& impl = *m_pImpl;
  for (auto& [key, desc] : impl.m_mapPro)
    if (!desc.uIsDeallocated && desc.pAddress != nullptr) desc.uCanBeDeallocated = 1;
  uint64_t notOwned = 0;
  for (auto& [key, item] : impl.m_mapPro) {
    if (item.eMode != kOWNERSHIP_GIVEN) {
      char line[128];
      TqF(line, sizeof(line), "[PROPERTIES]: %50s -> OWNERSHIP NOT GIVEN !", key.c_str());
      detail::ConsoleErrorLine(line);
      ++notOwned;
      continue;
    }
    if (item.uIsDeallocated) continue;  // given back when a larger block replaced it
    TQ_BUG_IF(nullptr == item.pAddress, "PPD w/ NULL address detected");
    if (item.pAddress == nullptr) continue;
    if (item.uCanBeDeallocated) {
      BlockPut(item.pAddress);
      item.pAddress = nullptr;
      item.uIsDeallocated = 1;
      impl.m_szReleased += item.szDataSize;
    }
  }
  if (impl.m_szAllocated != 0 && impl.m_szAllocated != impl.m_szReleased) {
    std::fprintf(stderr, ">> LEAK DETECTED, %zu BYTES\n", size_t(impl.m_szAllocated - impl.m_szReleased));
    PrintEntries(impl.m_mapPro);
    impl.m_mapPro.clear();
    TQ_BUG("true", "LEAK DETECTED !");
  }
  if (notOwned != 0) {
    std::fprintf(stderr, ">> STRANGE, NOT DE-ALLOCATED PROPERTIES FOUND !\n");
    PrintEntries(impl.m_mapPro);
    impl.m_mapPro.clear();
    TQ_BUG("true", "ANOMALOUS DEALLOC DETECTED !");
  }
  impl.m_mapPro.clear();
  impl.m_szTotal = 0;
}

CExpected<bool> CProperties::erase(const std::string&) {
  TQ_TRACE_SCOPE("tqcore::CProperties::erase");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return TQ_ERROR("Not implemented yet");
}

bool CProperties::contains(const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::contains");
  TQ_PROPERTIES_IMPL_CHECK();
  return m_pImpl != nullptr && m_pImpl->m_mapPro.count(key) != 0;
}

CExpected<uint32_t> CProperties::typeFor(const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::typeFor");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  auto it = m_pImpl->m_mapPro.find(key);
  if (it == m_pImpl->m_mapPro.end()) return TQ_ERROR(CError::ErrorFormat("Property %s does not exist", key.c_str()));
  return it->second.uTypeID;
}

uint64_t CProperties::keyCount() const {
  TQ_TRACE_SCOPE("tqcore::CProperties::keyCount");
  TQ_PROPERTIES_IMPL_CHECK();
  return m_pImpl ? m_pImpl->m_mapPro.size() : 0;
}

bool CProperties::isEmpty() const { return keyCount() == 0; }

uint64_t CProperties::totalSizeInBytes() const {
  TQ_TRACE_SCOPE("tqcore::CProperties::totalSizeInBytes");
  TQ_PROPERTIES_IMPL_CHECK();
  return m_pImpl ? m_pImpl->m_szTotal : 0;
}

uint32_t CProperties::id() const {
  TQ_TRACE_SCOPE("tqcore::CProperties::id");
  TQ_PROPERTIES_IMPL_CHECK();
  return m_pImpl ? m_pImpl->m_uID : kINVALID_ID;
}

void CProperties::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqcore::CProperties::setID");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl) m_pImpl->m_uID = id;
}

uint64_t CProperties::keys(std::vector<std::pair<std::string, uint32_t>>& out) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::keys");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr || m_pImpl->m_mapPro.empty()) return 0;
  out.clear();
  for (const auto& [key, desc] : m_pImpl->m_mapPro) {
    if (key.empty()) {
      char line[96];
      TqF(line, sizeof(line), "[CPROPERTIES::KEYS]: Empty key detected (type-id %u)", desc.uTypeID);
      detail::ConsoleErrorLine(line);
      continue;
    }
    out.emplace_back(key, desc.uTypeID);
  }
  // std::string compares bytes as unsigned characters, a shorter prefix first.
  std::sort(out.begin(), out.end());
  return out.size();
}

uint64_t CProperties::keys(std::vector<std::pair<std::string, std::string>>& out) const {
  std::vector<std::pair<std::string, uint32_t>> list;
  const uint64_t n = keys(list);
  if (n == 0) return 0;
  out.clear();
  for (const auto& [key, tid] : list) {
    const char* internal = CTypes::InternalTypeForTypeID(tid);
    out.emplace_back(key, internal ? internal : "");
  }
  return out.size();
}

uint64_t CProperties::unorderedKeys(std::vector<std::pair<std::string, uint32_t>>& out) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::unorderedKeys");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr || m_pImpl->m_mapPro.empty()) return 0;
  out.clear();
  for (const auto& [key, desc] : m_pImpl->m_mapPro) out.emplace_back(key, desc.uTypeID);
  return out.size();
}

std::string CProperties::stringOf(const std::string& key, int count, ...) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::stringOf");
  auto type = typeFor(key);
  if (type.isError()) return type.error().messageOnly();
  const uint32_t tid = type.get();
  unsigned int precision = 0;
  const char* separator = ", ";
  va_list args;
  va_start(args, count);
  if (count >= 1) precision = va_arg(args, unsigned int);
  if (count >= 2) separator = va_arg(args, const char*);
  va_end(args);
  const char* internal = CTypes::InternalTypeForTypeID(tid);
  const std::string options = std::string(internal ? internal : "") + "___#___" + std::to_string(precision) +
                              "___#___" + (separator ? separator : "");
  CAbstractPropertyStringIO* pIO = CTypes::PropertyStringIO(tid);
  if (pIO == nullptr) return "/* NON-STRINGABLE-TYPE */";
  std::string out;
  auto exp = pIO->tostring(*this, key, options, out);
  if (exp.isError()) return exp.error().messageOnly();
  return out;
}

void* CProperties::allocate(const std::string& key, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CProperties::allocate");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return nullptr;
  Impl& impl = *m_pImpl;
  auto it = impl.m_mapPro.find(key);
  if (it == impl.m_mapPro.end()) {
    void* pRet = BlockGet(___ct, size);
    TQ_BUG_IF(nullptr == pRet, "Could not allocate memory");
    if (pRet != nullptr) impl.m_szAllocated += size;
    return pRet;
  }
  PPD& desc = it->second;
  TQ_BUG_IF(1 == desc.uIsDeallocated, "Deallocated element !");
  if (desc.uIsDeallocated) return nullptr;
  if (size <= desc.szDataSize) {
    if (desc.pAddress == nullptr) {
      TQ_BUG("true", "Unexpected branch");
      return nullptr;
    }
    desc.uCanBeDeallocated = 0;
    desc.uIsMemReused = 1;
    // The tail beyond the new value still holds the earlier one: clear it.
    std::memset(static_cast<unsigned char*>(desc.pAddress) + size, 0, desc.szDataSize - size);
    return desc.pAddress;
  }
  if (desc.uCanBeDeallocated) {
    if (desc.pAddress == nullptr) {
      char line[128];
      TqF(line, sizeof(line), "[PROPERTIES]: %50s -> NULL ADDRESS !", key.c_str());
      detail::ConsoleErrorLine(line);
      TQ_BUG("true", "NULL ADDRESS");
      return nullptr;
    }
    TQ_BUG_IF(0 == desc.szDataSize, "0 sized data buffer");
    if (desc.szDataSize == 0) return nullptr;
    BlockPut(desc.pAddress);
    desc.pAddress = nullptr;
    desc.uIsDeallocated = 1;
    desc.uIsMemReused = 0;
    impl.m_szReleased += desc.szDataSize;
  }
  void* pRet = BlockGet(___ct, size);
  TQ_BUG_IF(nullptr == pRet, "Could not allocate memory");
  if (pRet == nullptr) return nullptr;
  desc.uCanBeDeallocated = 0;
  desc.uIsMemReused = 0;
  impl.m_szAllocated += size;
  return pRet;
}

void CProperties::free(const std::string& key, uint64_t) {
  TQ_TRACE_SCOPE("tqcore::CProperties::free");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  auto it = m_pImpl->m_mapPro.find(key);
  TQ_BUG_IF(it == m_pImpl->m_mapPro.end(), "Key not found");
  if (it == m_pImpl->m_mapPro.end()) return;
  PPD& desc = it->second;
  TQ_BUG_IF(1 == desc.uIsDeallocated, "Already deallocated");
  TQ_BUG_IF(nullptr == desc.pAddress, "Address is NULL");
  if (desc.uIsDeallocated || desc.pAddress == nullptr) return;
  desc.uCanBeDeallocated = 1;
}

namespace {

// Shared steps of both setProperty overloads.
void StoreProperty(const CCoreTrace& ___ct, CProperties::Impl& impl, const char* key, uint64_t keyLength,
                   uint32_t typeID, void* pOpaque, uint64_t size, CProperties::OpaqueMode mode, bool isConst) {
  auto it = impl.m_mapPro.find(key);
  uint64_t stored = size;
  uint32_t reused = 0;
  if (it != impl.m_mapPro.end()) {
    PPD& ppd = it->second;
    impl.m_szTotal -= ppd.szDataSize + keyLength;
    if ((pOpaque != ppd.pAddress) && (0 == ppd.uIsDeallocated)) {
      if (isConst)
        TQ_BUG_IF((pOpaque != ppd.pAddress) && (0 == ppd.uIsDeallocated), "[CONST] Erasing non-deallocated PPD");
      else
        TQ_BUG_IF((pOpaque != ppd.pAddress) && (0 == ppd.uIsDeallocated), "[MUTAB] Erasing non-deallocated PPD");
    }
    if (ppd.uIsMemReused) {
      const uint64_t szOrigDataSz = ppd.szDataSize;
      const uint64_t szDataSize = size;
      TQ_BUG_IF(0 == szOrigDataSz, "Reused memory area has size 0");
      TQ_BUG_IF(szDataSize > szOrigDataSz, "Size mismatch when reusing memory");
      stored = szOrigDataSz;
      reused = 1;
    }
  } else {
    it = impl.m_mapPro.emplace(std::string(key), PPD()).first;
  }
  PPD& ppd = it->second;
  ppd = PPD();
  ppd.pAddress = pOpaque;
  ppd.szDataSize = stored;
  ppd.szValueSize = size;
  ppd.uTypeID = typeID;
  ppd.eMode = mode;
  ppd.uIsMemReused = reused;
  ppd.uIsConst = isConst ? 1 : 0;
  impl.m_szTotal += stored + keyLength;
}

}  // namespace

void CProperties::setProperty(const char* key, uint64_t keyLength, uint32_t typeID, const void* pBlock, uint64_t size,
                              OpaqueMode mode) {
  TQ_TRACE_SCOPE("tqcore::CProperties::setProperty");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  StoreProperty(___ct, *m_pImpl, key, keyLength, typeID, const_cast<void*>(pBlock), size, mode, true);
}

void CProperties::setProperty(const char* key, uint64_t keyLength, uint32_t typeID, void* pBlock, uint64_t size,
                              OpaqueMode mode) {
  TQ_TRACE_SCOPE("tqcore::CProperties::setProperty");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  StoreProperty(___ct, *m_pImpl, key, keyLength, typeID, pBlock, size, mode, false);
}

namespace {

// Checks of the opaque accessors; the entry, or null after a report.
PPD* FindForAccess(const CCoreTrace& ___ct, CProperties::Impl* m_pImpl, const char* pStrPN, uint64_t szKeySz) {
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  TQ_BUG_IF(nullptr == pStrPN, "Key pointer is NULL");
  TQ_BUG_IF(0 == szKeySz, "Key size is 0");
  if (m_pImpl == nullptr || pStrPN == nullptr || szKeySz == 0) return nullptr;
  TQ_BUG_IF(0 == *pStrPN, "Key is empty");
  if (*pStrPN == 0) return nullptr;
  auto it = m_pImpl->m_mapPro.find(pStrPN);
  if (it == m_pImpl->m_mapPro.end()) {
    const std::string msg = StringFormat("Property %s does not exist", pStrPN);
    TQ_BUG_IF(it == m_pImpl->m_mapPro.end(), msg.c_str());
    return nullptr;
  }
  return &it->second;
}

}  // namespace

std::tuple<uint32_t, const void*, uint64_t> CProperties::opaqueConstTupleFor(const char* pStrPN,
                                                                             uint64_t szKeySz) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::opaqueConstTupleFor");
  const PPD* d = FindForAccess(___ct, m_pImpl, pStrPN, szKeySz);
  if (d == nullptr) return {0, nullptr, 0};
  return {d->uTypeID, d->pAddress, d->szValueSize};
}

std::tuple<uint32_t, void*, uint64_t> CProperties::opaqueTupleFor(const char* pStrPN, uint64_t szKeySz) {
  TQ_TRACE_SCOPE("tqcore::CProperties::opaqueTupleFor");
  PPD* d = FindForAccess(___ct, m_pImpl, pStrPN, szKeySz);
  if (d == nullptr) return {0, nullptr, 0};
  return {d->uTypeID, d->pAddress, d->szValueSize};
}

std::pair<uint32_t, const void*> CProperties::opaquePointerFor(const char* pStrPN, uint64_t szKeySz) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::opaquePointerFor");
  const PPD* d = FindForAccess(___ct, m_pImpl, pStrPN, szKeySz);
  if (d == nullptr) return {0, nullptr};
  const PPD& desc = *d;
  TQ_BUG_IF(1 == desc.uIsDeallocated, "Returning deallocated pointer");
  return {desc.uTypeID, desc.uIsDeallocated ? nullptr : desc.pAddress};
}

std::pair<uint32_t, void*> CProperties::opaquePointerFor(const char* pStrPN, uint64_t szKeySz) {
  TQ_TRACE_SCOPE("tqcore::CProperties::opaquePointerFor");
  PPD* d = FindForAccess(___ct, m_pImpl, pStrPN, szKeySz);
  if (d == nullptr) return {0, nullptr};
  const PPD& desc = *d;
  TQ_BUG_IF(1 == desc.uIsConst, "Violating const-ness !");
  TQ_BUG_IF(1 == desc.uIsDeallocated, "Returning deallocated pointer");
  if (desc.uIsConst || desc.uIsDeallocated) return {desc.uTypeID, nullptr};
  return {desc.uTypeID, desc.pAddress};
}

uint64_t CProperties::opaquePointerSizeFor(const char* pStrPN, uint64_t szKeySz) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::opaquePointerSizeFor");
  const PPD* d = FindForAccess(___ct, m_pImpl, pStrPN, szKeySz);
  return d == nullptr ? 0 : d->szDataSize;
}

void CProperties::abandon(const std::string& key, void* pBlock, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CProperties::abandon");
  TQ_PROPERTIES_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  Impl& impl = *m_pImpl;
  auto it = impl.m_mapPro.find(key);
  if (it != impl.m_mapPro.end() && pBlock != nullptr && it->second.pAddress == pBlock) {
    it->second.uCanBeDeallocated = 0;
    it->second.uIsMemReused = 0;
    return;
  }
  if (pBlock != nullptr) {
    BlockPut(pBlock);
    impl.m_szReleased += size;
  }
  if (it == impl.m_mapPro.end()) return;
  if (it->second.uIsDeallocated) {
    impl.m_szTotal -= it->second.szDataSize + key.size();
    impl.m_mapPro.erase(it);
  } else {
    it->second.uCanBeDeallocated = 0;
  }
}

CProperties IHasProperties::properties() const {
  return m_pProperties == nullptr ? CProperties() : CProperties(*m_pProperties);
}

std::string IHasProperties::property(const std::string& key) const {
  if (m_pProperties == nullptr || !m_pProperties->contains(key)) return std::string();
  return PGet<std::string>(*m_pProperties, key, std::string(), nullptr);
}

void IHasProperties::set(const std::string& key, const std::string& text,
                         const std::unordered_map<std::string, const char*>& companions) {
  if (m_pProperties == nullptr) return;
  PSet<std::string>(*m_pProperties, key, text);
  for (const auto& [suffix, value] : companions)
    PSet<std::string>(*m_pProperties, key + "." + suffix, std::string(value ? value : ""));
}

}  // namespace tqcore
