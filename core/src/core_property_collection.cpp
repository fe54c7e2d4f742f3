#include "core_property_collection.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_properties.h"
#include "core_property.h"
#include "core_property_collection_maker.h"
#include "core_property_collection_types.h"
#include "core_regex_engine.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("core_property_collection");

namespace tqcore {
namespace {

using CFSH = CPropertyCollectionTypes::CFSH;
using CLoPDH = CPropertyCollectionTypes::CLoPDH;
using CPD = CPropertyCollectionTypes::CPD;
using CPVH = CPropertyCollectionTypes::CPVH;

// Ids of the bindings of every collection of the process; collections may attach on any thread.
std::atomic<uint32_t> gPropertyIdCounter{0};

// True when [pos, pos + size) lies inside an area of szArea bytes (overflow-safe).
bool Inside(uint64_t pos, uint64_t size, uint64_t szArea) { return pos <= szArea && size <= szArea - pos; }

const char* Formatted(const char* format, const std::string& text) {
  thread_local char message[512];
  return TqF(message, sizeof(message), format, text.c_str());
}

// The change callbacks of one collection, by pattern.
class CPropertyWatches {
 public:
  CPropertyWatches() = default;
  CPropertyWatches(const CPropertyWatches&) = delete;
  CPropertyWatches& operator=(const CPropertyWatches&) = delete;

  // Compiles every pattern (ECMAScript) before registering any, so a bad one changes nothing:
  // the index of the first invalid pattern, or patterns.size() when cb was registered for all.
  std::size_t add(const std::vector<std::string>& patterns, const CPropertyCollection::ChangeCallback& cb) {
    std::vector<detail::CRegex> compiled;
    for (const std::string& pattern : patterns) {
      try {
        compiled.emplace_back(pattern);
      } catch (const std::runtime_error&) {  // the engine's std::regex_error: not a valid expression
        return compiled.size();
      }
    }
    if (m_pImpl == nullptr) m_pImpl = std::make_unique<Impl>();
    for (size_t i = 0; i < patterns.size(); ++i) {
      auto [it, fresh] = m_pImpl->changeCallbacks.try_emplace(patterns[i]);
      if (fresh) it->second.pattern = std::move(compiled[i]);
      it->second.callbacks.push_back(cb);
    }
    return patterns.size();
  }

  // Calls, in the order of the pattern texts, the callbacks of every pattern found in path.
  void notify(const std::string& path) const {
    if (m_pImpl == nullptr) return;
    for (auto& [pattern, watch] : m_pImpl->changeCallbacks) {
      bool matched = false;
      try {
        matched = watch.pattern.search(path);
      } catch (const std::runtime_error& e) {  // the engine's std::regex_error
        // Only a search too complex for the engine gets here; the value is set, so tell and go on.
        CConsole::GetInstance().perr("[PROPERTIES]: Pattern [%s] not searched in [%s]: %s\n", pattern.c_str(),
                                     path.c_str(), e.what());
      }
      if (!matched) continue;
      for (const CPropertyCollection::ChangeCallback& cb : watch.callbacks) cb(path);
    }
  }

 private:
  struct Impl {
    struct Watch {
      detail::CRegex pattern;
      std::vector<CPropertyCollection::ChangeCallback> callbacks;
    };
    std::map<std::string, Watch> changeCallbacks;
  };
  std::unique_ptr<Impl> m_pImpl;  // made by the first add
};

}  // namespace

struct CPropertyCollection::Impl {
  bool attached = false;
  std::string path;
  std::mutex lock;
  std::map<std::string, CPropertyCollection*> mapSub;
  std::map<std::string, CAbstractProperty*> mapPath2Pro;
  std::map<std::string, CPropertyCollection*> mapPathPro2Own;
  CPropertyWatches changeCallbacks;
  CPropertyCollection* m_pThis = nullptr;
  CPropertyCollection* parent = nullptr;
  CPropertyCollection* root = nullptr;
  CFSH* m_pFSH = nullptr;
  CLoPDH* m_pLoPDH = nullptr;
  std::vector<CPD*> m_vpPD;
  std::vector<CPVH*> m_vpPV;
  std::vector<CPropertyCollection*> nested;
  std::vector<CAbstractProperty*> properties;
  std::vector<std::string> nestedPaths;
  std::vector<std::string> propertyPaths;
  std::map<std::string, uint64_t> mapIdx;
  // Enclosing collections above this one; bounded so that a crafted image cannot nest deeper
  // than the root search follows or than the stack allows.
  uint32_t depth = 0;

  Impl(CPropertyCollection* pThis, CPropertyCollection* pParent) : m_pThis(pThis), parent(pParent), root(pThis) {
    CPropertyCollection* cur = pParent;
    for (int i = 0; i < 100 && cur != nullptr; ++i) {
      root = cur;
      if (cur->m_pImpl == nullptr) break;
      cur = cur->m_pImpl->parent;
    }
    if (pParent != nullptr && pParent->m_pImpl != nullptr) depth = pParent->m_pImpl->depth + 1;
  }
  ~Impl() { reset(); }

  void reset() {
    attached = false;
    path.clear();
    mapSub.clear();
    mapPath2Pro.clear();
    mapPathPro2Own.clear();
    m_pFSH = nullptr;
    m_pLoPDH = nullptr;
    m_vpPD.clear();
    m_vpPV.clear();
    for (CPropertyCollection* p : nested) delete p;
    nested.clear();
    for (CAbstractProperty* p : properties) delete p;
    properties.clear();
    nestedPaths.clear();
    propertyPaths.clear();
    mapIdx.clear();
  }

  CExpected<bool> attach(void* pMemory, uint64_t size);
  CExpected<bool> attachNested(const std::string& full, unsigned char* pValue, uint64_t size);
  CPropertyBinding* m_createProperty(const CPD* pPD, void* pValue, const std::string& full);
  void notifySet(const std::string& strPath);
  void m_updateTS(uint64_t seconds);
};

CExpected<bool> CPropertyCollection::Impl::attach(void* pMemory, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::Impl::attach");
  if (pMemory == nullptr) return CExpected<bool>(TQ_ERROR("Pointer to memory cannot be NULL"));
  if (size == 0) return CExpected<bool>(TQ_ERROR("Size of memory cannot be 0"));
  reset();
  if (depth > CPropertyCollectionMaker::kMAX_NESTING)
    return CExpected<bool>(TQ_ERROR("Collection nesting deeper than 100 levels"));
  unsigned char* pBase = static_cast<unsigned char*>(pMemory);
  if (size < sizeof(CFSH)) return CExpected<bool>(TQ_ERROR("Insufficient space to read FSH"));
  m_pFSH = reinterpret_cast<CFSH*>(pBase);
  if (!m_pFSH->isValid()) return CExpected<bool>(TQ_ERROR("FSH corrupted"));
  if (m_pFSH->cName[sizeof(m_pFSH->cName) - 1] != 0)
    return CExpected<bool>(TQ_ERROR("Collection name must be null terminated"));
  // Offsets are tested against the remaining size, never added first, so offsets near 2^64
  // cannot wrap into the area.
  const uint64_t area = size - sizeof(CFSH);
  const uint64_t lopdhAt = m_pFSH->u64LoDPOffset;
  if (!Inside(lopdhAt, sizeof(CLoPDH), area)) return CExpected<bool>(TQ_ERROR("Insufficient space to read LoPDH"));
  m_pLoPDH = reinterpret_cast<CLoPDH*>(pBase + sizeof(CFSH) + lopdhAt);
  if (!m_pLoPDH->isValid()) return CExpected<bool>(TQ_ERROR("LoPD corrupted"));
  if (m_pLoPDH->u32CRC != m_pFSH->u32CRC) return CExpected<bool>(TQ_ERROR("FSH/LoPD crc mismatch"));

  const std::string parentPath = parent != nullptr ? parent->treePath() : std::string();
  path = parentPath.empty() ? std::string(m_pFSH->cName) : parentPath + "/" + m_pFSH->cName;

  const uint32_t collectionCode = CPropertyCollectionHelper::GetCodedForTypeInternal(
      GetTypeNameHelper<CPropertyCollection>::GetTypeName());
  uint64_t pdAt = lopdhAt + sizeof(CLoPDH);
  for (uint32_t i = 0; i < m_pLoPDH->u32NoPD; ++i, pdAt += sizeof(CPD)) {
    if (!Inside(pdAt, sizeof(CPD), area)) return CExpected<bool>(TQ_ERROR("Insufficient space to read PD"));
    CPD* pd = reinterpret_cast<CPD*>(pBase + sizeof(CFSH) + pdAt);
    if (!pd->isValid()) return CExpected<bool>(TQ_ERROR("PD corrupted"));
    if (pd->cName[sizeof(pd->cName) - 1] != 0)
      return CExpected<bool>(TQ_ERROR("Property name must be null terminated"));
    const uint64_t pvAt = pd->u64Offset;
    if (!Inside(pvAt, sizeof(CPVH), area) || !Inside(pvAt + sizeof(CPVH), pd->u64MaxSize, area))
      return CExpected<bool>(TQ_ERROR("Insufficient space to read PV"));
    CPVH* pv = reinterpret_cast<CPVH*>(pBase + sizeof(CFSH) + pvAt);
    if (!pv->isValid()) return CExpected<bool>(TQ_ERROR("PV corrupted"));
    if (pv->u32CRC != pd->crc32Compute()) return CExpected<bool>(TQ_ERROR("PD/PV crc mismatch"));
    const std::string full = path.empty() ? std::string(pd->cName) : path + "/" + pd->cName;
    if (mapIdx.count(full) != 0) return CExpected<bool>(TQ_ERROR(Formatted("Path [%s] already mapped", full)));
    if (mapIdx.size() != m_vpPD.size() || m_vpPD.size() != m_vpPV.size())
      return CExpected<bool>(TQ_ERROR("Number of mapped index not equal to PD and/or PV pointers"));
    mapIdx[full] = m_vpPD.size();
    m_vpPD.push_back(pd);
    m_vpPV.push_back(pv);
    unsigned char* pValue = reinterpret_cast<unsigned char*>(pv) + sizeof(CPVH);
    if (pd->u32TypeCode == collectionCode) {
      auto exp = attachNested(full, pValue, pd->u64MaxSize);
      if (exp.isError()) return CExpected<bool>(exp.error());
      continue;
    }
    CPropertyBinding* binding = m_createProperty(pd, pValue, full);
    if (binding == nullptr) {
      thread_local char message[512];
      return CExpected<bool>(TQ_ERROR(TqF(message, sizeof(message),
                                          "Invalid or umanaged type code %u[P=%s] for property [%s]", pd->u32TypeCode,
                                          pd->typePublic().c_str(), full.c_str())));
    }
    binding->setID(gPropertyIdCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    properties.push_back(binding);
    if (mapPath2Pro.count(full) != 0 || mapPathPro2Own.count(full) != 0)
      return CExpected<bool>(TQ_ERROR(Formatted("Path [%s] already mapped", full)));
    propertyPaths.push_back(full);
    mapPath2Pro[full] = binding;
    mapPathPro2Own[full] = m_pThis;
  }
  return CExpected<bool>(true);
}

CExpected<bool> CPropertyCollection::Impl::attachNested(const std::string& full, unsigned char* pValue,
                                                        uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::Impl::attach");
  auto* pSub = new (std::nothrow) CPropertyCollection(m_pThis, Nested{});
  if (pSub == nullptr || pSub->m_pImpl == nullptr) {
    delete pSub;
    return CExpected<bool>(TQ_ERROR("Sub property collection (or its pImpl) is NULL"));
  }
  nested.push_back(pSub);
  // A damaged nested image fails this attach with its own error rather than a bug report.
  auto exp = pSub->m_pImpl->attach(pValue, size);
  if (exp.isError()) return CExpected<bool>(exp.error());
  pSub->m_pImpl->attached = true;
  if (mapSub.count(full) != 0) return CExpected<bool>(TQ_ERROR(Formatted("Path [%s] already mapped", full)));
  nestedPaths.push_back(full);
  mapSub[full] = pSub;
  const Impl& sub = *pSub->m_pImpl;
  propertyPaths.insert(propertyPaths.end(), sub.propertyPaths.begin(), sub.propertyPaths.end());
  auto merge = [&](auto& into, const auto& from) -> const std::string* {
    for (const auto& [key, value] : from) {
      if (into.count(key) != 0) return &key;
      into[key] = value;
    }
    return nullptr;
  };
  for (const std::string* clash : {merge(mapSub, sub.mapSub), merge(mapPath2Pro, sub.mapPath2Pro),
                                   merge(mapPathPro2Own, sub.mapPathPro2Own)})
    if (clash != nullptr) return CExpected<bool>(TQ_ERROR(Formatted("Path [%s] already mapped", *clash)));
  return CExpected<bool>(true);
}

CPropertyBinding* CPropertyCollection::Impl::m_createProperty(const CPD* pPD, void* pValue, const std::string& full) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::Impl::m_createProperty");
  TQ_BUG_IF(nullptr == m_pThis, "Property collection is NULL");
  if (m_pThis == nullptr) return nullptr;
  return new (std::nothrow) CPropertyBinding(pPD, pValue, m_pThis, full);
}

void CPropertyCollection::Impl::m_updateTS(uint64_t seconds) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::Impl::m_updateTS");
  TQ_BUG_IF(nullptr == m_pFSH, "m_pFSH is NULL");
  TQ_BUG_IF(nullptr == m_pLoPDH, "m_pLoPDH is NULL");
  if (m_pFSH == nullptr || m_pLoPDH == nullptr) return;
  m_pFSH->u64UpdateTS = seconds;
  m_pFSH->crc32Update();
  m_pLoPDH->u32CRC = m_pFSH->u32CRC;
}

void CPropertyCollection::Impl::notifySet(const std::string& strPath) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::Impl::notifySet");
  TQ_BUG_IF(0 == mapPathPro2Own.count(strPath), "Unmapped property to its own");
  auto it = mapPathPro2Own.find(strPath);
  if (it == mapPathPro2Own.end()) return;
  CPropertyCollection* pPC = it->second;
  TQ_BUG_IF(nullptr == pPC || nullptr == pPC->m_pImpl, "Own collection (or its pImpl) is NULL");
  if (pPC == nullptr || pPC->m_pImpl == nullptr) return;
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  pPC->m_pImpl->m_updateTS(now);
  TQ_BUG_IF(pPC != pPC->m_pImpl->m_pThis, "Impossible");
  CPropertyCollection* pPCRoot = pPC->m_pImpl->root;
  if (pPCRoot != pPC) {
    TQ_BUG_IF(nullptr == pPCRoot || nullptr == pPCRoot->m_pImpl, "Root collection (or its pImpl) is NULL");
    if (pPCRoot != nullptr && pPCRoot->m_pImpl != nullptr) pPCRoot->m_pImpl->m_updateTS(now);
  }
  changeCallbacks.notify(strPath);
}

#define TQ_COLLECTION_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL")

CPropertyCollection::CPropertyCollection(CBuffer& buffer, CPropertyCollection* pParent)
    : CPropertyCollection(CUnsafeBufferWriter(buffer).unsafeBytePtrAt(0), buffer.capacityInBytes(), pParent) {}

CPropertyCollection::CPropertyCollection(void* pMemory, uint64_t size, CPropertyCollection* pParent)
    : CPropertyCollection(pParent, Nested{}) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::CPropertyCollection");
  if (m_pImpl == nullptr) return;
  auto exp = m_pImpl->attach(pMemory, size);
  if (exp.isError()) {
    const std::string text = exp.error().message();
    TQ_BUG("exp.isError()", text.c_str());
    return;
  }
  m_pImpl->attached = true;
}

CPropertyCollection::CPropertyCollection(CPropertyCollection* pParent, Nested) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::CPropertyCollection");
  m_pImpl = new (std::nothrow) Impl(this, pParent);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CPropertyCollection::~CPropertyCollection() { delete m_pImpl; }

bool CPropertyCollection::isNIL() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::isNIL");
  TQ_COLLECTION_IMPL_CHECK();
  return m_pImpl == nullptr || !m_pImpl->attached;
}

bool CPropertyCollection::contains(const std::string& path) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::contains");
  TQ_COLLECTION_IMPL_CHECK();
  return m_pImpl != nullptr && m_pImpl->mapPath2Pro.count(path) != 0;
}

void CPropertyCollection::enumerate(const EnumerateCallback& fn) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::enumerate");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl == nullptr || !fn) return;
  for (const auto& [path, pProperty] : m_pImpl->mapPath2Pro) (void)fn(path, *pProperty);
}

std::string CPropertyCollection::treePath() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::treePath");
  TQ_COLLECTION_IMPL_CHECK();
  return m_pImpl == nullptr ? std::string() : m_pImpl->path;
}

CExpected<bool> CPropertyCollection::registerChangeCB(const std::vector<std::string>& patterns,
                                                      const ChangeCallback& cb) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::registerChangeCB");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl == nullptr) return CExpected<bool>(TQ_ERROR("Implementation is NULL"));
  // Every pattern is compiled before any is registered: a bad one changes nothing.
  const size_t bad = m_pImpl->changeCallbacks.add(patterns, cb);
  if (bad < patterns.size())
    return CExpected<bool>(TQ_ERROR(Formatted("Invalid change-callback pattern [%s]", patterns[bad])));
  return CExpected<bool>(true);
}

CExpected<CAbstractProperty*> CPropertyCollection::property(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::property");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl == nullptr) return TQ_ERROR("Implementation is NULL");
  auto it = m_pImpl->mapPath2Pro.find(path);
  if (it == m_pImpl->mapPath2Pro.end()) return TQ_ERROR(Formatted("Not found [%s]", path));
  return it->second;
}

CExpected<const CAbstractProperty*> CPropertyCollection::property(const std::string& path) const {
  auto exp = const_cast<CPropertyCollection*>(this)->property(path);
  if (exp.isError()) return exp.error();
  return static_cast<const CAbstractProperty*>(exp.get());
}

namespace {

// The checks of a property before its value is moved: its descriptor, or the error.
CExpected<const CPD*> CheckedDescriptor(const CCoreTrace& ___ct, const CAbstractProperty* pProperty) {
  if (pProperty == nullptr) return TQ_ERROR("Property is NULL");
  const CPD* pd = pProperty->descriptor();
  if (pd == nullptr) return TQ_ERROR("Descriptor is NULL");
  if (!pd->isValid()) return TQ_ERROR("PD is corrupted");
  return pd;
}

}  // namespace

CExpected<uint64_t> CPropertyCollection::setFromProperties(const CProperties& props, const std::string& key,
                                                           const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::setFromProperties");
  TQ_COLLECTION_IMPL_CHECK();
  const std::string& target = path.empty() ? key : path;
  auto found = property(target);
  if (found.isError()) return found.error();
  CAbstractProperty* pProperty = found.get();
  auto checked = CheckedDescriptor(___ct, pProperty);
  if (checked.isError()) return checked.error();
  const CPD* pd = checked.get();
  const uint32_t typeId = CTypes::TypeIDForInternalType(pd->typeInternal());
  thread_local char message[512];
  if (!props.contains(key)) return TQ_ERROR(TqF(message, sizeof(message), "No property [%s]", key.c_str()));
  auto [valueType, pSource, n] = props.opaqueConstTupleFor(key.c_str(), key.size() + 1);
  if (valueType != typeId)
    return TQ_ERROR(
        TqF(message, sizeof(message), "Type mismatch %u != %u for property [%s]", valueType, typeId, key.c_str()));
  if (n == 0) return TQ_ERROR(TqF(message, sizeof(message), "Size of value is 0 for property [%s]", key.c_str()));
  if (pd->u64MaxSize < n) return TQ_ERROR("The requested memory exceeds the available one");
  CMemory::Copy(pProperty->address(), pd->u64MaxSize, pSource, n);
  notifySet(target);
  return n;
}

CExpected<uint64_t> CPropertyCollection::setToProperties(CProperties& props, const std::string& path,
                                                         const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::setToProperties");
  TQ_COLLECTION_IMPL_CHECK();
  const std::string& name = key.empty() ? path : key;
  auto found = property(path);
  if (found.isError()) return found.error();
  const CAbstractProperty* pProperty = found.get();
  auto checked = CheckedDescriptor(___ct, pProperty);
  if (checked.isError()) return checked.error();
  const CPD* pd = checked.get();
  const uint64_t n = pd->u64MaxSize;
  if (n == 0) return TQ_ERROR("Size is 0");
  if (props.contains(name)) props.free(name, n);
  void* pBlock = props.allocate(name, n);
  if (pBlock == nullptr) return TQ_ERROR("Could not allocate memory");
  std::memcpy(pBlock, pProperty->address(), n);
  props.setProperty(name.c_str(), name.size(), CTypes::TypeIDForInternalType(pd->typeInternal()),
                    static_cast<const void*>(pBlock), n, CProperties::kOWNERSHIP_GIVEN);
  return n;
}

std::string CPropertyCollection::stringOf(const std::string& path, int count, ...) const {
  va_list args;
  va_start(args, count);
  const detail::SStringOfOptions options = detail::StringOfOptions(count, args);
  va_end(args);
  return stringOfArgs(path, options.number, options.separator);
}

std::string CPropertyCollection::stringOfArgs(const std::string& path, unsigned int number,
                                              const char* separator) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::stringOf");
  TQ_COLLECTION_IMPL_CHECK();
  auto found = property(path);
  if (found.isError()) return found.error().message();
  const char* internal = CTypes::TypeInternal(found.get()->type().c_str());
  const std::string params = std::string(internal ? internal : "") + "___#___" + std::to_string(number) + "___#___" +
                             (separator ? separator : "");
  CAbstractPropertyStringIO* pIO =
      CTypes::PropertyStringIO(CTypes::TypeIDForInternalType(internal ? internal : ""));
  if (pIO == nullptr) return "/* NON-STRINGABLE-TYPE */";
  CProperties tmp;
  auto copied = setToProperties(tmp, path, "");
  if (copied.isError()) return copied.error().message();
  std::string out;
  auto exp = pIO->tostring(tmp, path, params, out);
  if (exp.isError()) return exp.error().message();
  return out;
}

CExpected<bool> CPropertyCollection::dump(const std::string& prefix, const CProperties&) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::dump");
  TQ_COLLECTION_IMPL_CHECK();
  if (!prefix.empty()) return CExpected<bool>(TQ_ERROR("Not implemented yet"));
  CConsole& console = CConsole::GetInstance();
  console.err("DUMP-PROPERTY_COLLECTION:\n");
  enumerate([&](const std::string& path, const CAbstractProperty& p) {
    const std::string type = p.type();
    const std::string value = stringOf(path, 0);
    console.perr("\t%40s [%15s] => %s\n", path.c_str(), type.c_str(), value.c_str());
    return true;
  });
  return CExpected<bool>(true);
}

void CPropertyCollection::acquire() {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::acquire");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  try {
    m_pImpl->lock.lock();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "e=%s\n", e.what());
  }
}

void CPropertyCollection::release() {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::release");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl != nullptr) m_pImpl->lock.unlock();
}

void CPropertyCollection::notifySet(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollection::notifySet");
  TQ_COLLECTION_IMPL_CHECK();
  if (m_pImpl != nullptr) m_pImpl->notifySet(path);
}

}  // namespace tqcore
