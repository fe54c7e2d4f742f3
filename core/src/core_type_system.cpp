#include "core_type_system.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "core_abort.h"
#include "core_crc.h"
#include "core_property_collection_types.h"
#include "core_trace.h"

namespace tqcore {
namespace {

// Registration runs during static initialisation of several libraries: the module is made on first use.
CCoreTraceModule& ModuleOfFile() {
  static CCoreTraceModule* pModule = new CCoreTraceModule("core_type_system", nullptr);
  return *pModule;
}

constexpr uint32_t kTypeCRCSeed = 0xFEEDBEEF;

struct TypeEntry {
  char* pPublic = nullptr;
  char* pInternal = nullptr;
  CAbstractBufferGetter* pBufferGetter = nullptr;
  CAbstractBufferSetter* pBufferSetter = nullptr;
  CAbstractPropertyMemoryIO* pPropertyMemoryIO = nullptr;
  CAbstractPropertyStringIO* pPropertyStringIO = nullptr;
  CAbstractBufferStringIO* pBufferStringIO = nullptr;
  uint32_t uRegistered = 0;
  uint32_t uTypeCRC = 0;
};

// Zero-initialised static storage: costs nothing until entries are written.
struct TypeMapBasedOnArray {
  static constexpr uint32_t kMAXTYPES = CTypes::kMAXTYPES;
  TypeEntry entries[kMAXTYPES];
  // One past the highest id ever registered (zero-initialised like the table). Exit walks
  // only the entries below it: the rest of the table was never touched and stays untouched.
  uint32_t usedEnd;
  ~TypeMapBasedOnArray() {
    for (uint32_t id = 0; id < usedEnd && id < kMAXTYPES; ++id) {
      TypeEntry& e = entries[id];
      std::free(e.pPublic);
      std::free(e.pInternal);
      e.pPublic = e.pInternal = nullptr;
    }
  }
};
TypeMapBasedOnArray gTypeMap;

using NameMap = std::unordered_map<std::string, uint32_t>;

NameMap* MakeMap(const char* scopeName) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE(scopeName);
  NameMap* pMap = new (std::nothrow) NameMap();
  TQ_BUG_IF(nullptr == pMap, "Could not allocate TYPE-MAP");
  return pMap;
}

// Internal name -> id; public name (aliases included) -> id. Made at first use, never freed.
NameMap* MapIntPub() {
  static NameMap* pMap = MakeMap("MapIntPub");
  return pMap;
}
NameMap* MapPubInt() {
  static NameMap* pMap = MakeMap("MapPubInt");
  return pMap;
}

char* Duplicate(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

const TypeEntry* EntryOf(uint32_t id) { return id < TypeMapBasedOnArray::kMAXTYPES ? &gTypeMap.entries[id] : nullptr; }

// Common checks of the five converter registrations; the entry to write, or null after a report.
TypeEntry* ConverterEntry(const CCoreTrace& ___ct, const std::string& strType, const void* pValue) {
  NameMap* pMapIP = MapIntPub();
  if (pMapIP == nullptr) return nullptr;
  NameMap& mapIP = *pMapIP;
  if (0 == mapIP.count(strType)) {
    const std::string msg = StringFormat("Public type not found [internal type: %s]!", strType.c_str());
    TQ_BUG_IF(0 == mapIP.count(strType), msg.c_str());
    return nullptr;
  }
  TQ_BUG_IF(nullptr == pValue, "Handler cannot be NULL");
  if (nullptr == pValue) return nullptr;
  const uint32_t tid = mapIP[strType];
  TQ_BUG_IF(tid >= gTypeMap.kMAXTYPES, "Invalid type-id");
  if (tid >= gTypeMap.kMAXTYPES) return nullptr;
  return &gTypeMap.entries[tid];
}

}  // namespace

const char* const CTypes::kUNDEFINED = "undefined";

CAbstractBufferGetter::~CAbstractBufferGetter() = default;
CAbstractBufferSetter::~CAbstractBufferSetter() = default;
CAbstractBufferStringIO::~CAbstractBufferStringIO() = default;
CAbstractPropertyMemoryIO::~CAbstractPropertyMemoryIO() = default;
CAbstractPropertyStringIO::~CAbstractPropertyStringIO() = default;

void CTypes::RegisterType(const char* publicName, const char* internalName, unsigned int tid) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterType");
  TQ_BUG_IF(tid >= TypeMapBasedOnArray::kMAXTYPES, "TypeID overflow or invalid/undefined value for TypeID");
  if (tid >= TypeMapBasedOnArray::kMAXTYPES) return;
  NameMap* pMap = MapIntPub();
  TQ_BUG_IF(nullptr == pMap, "TYPE-MAP is NULL");
  NameMap* pMapIP = pMap;
  pMap = MapPubInt();
  TQ_BUG_IF(nullptr == pMap, "TYPE-MAP is NULL");
  NameMap* pMapPI = pMap;
  if (pMapIP == nullptr || pMapPI == nullptr) return;

  std::string stripped;
  for (const char* p = publicName; *p != '\0'; ++p)
    if (*p != ' ') stripped.push_back(*p);
  const std::string internal(internalName);

  if (pMapIP->count(internal) == 0 && pMapPI->count(stripped) == 0) {
    TypeEntry& e = gTypeMap.entries[tid];
    std::free(e.pPublic);
    std::free(e.pInternal);
    e = TypeEntry{};
    e.pPublic = Duplicate(stripped);
    e.pInternal = Duplicate(internal);
    e.uRegistered = 1;
    if (tid + 1 > gTypeMap.usedEnd) gTypeMap.usedEnd = tid + 1;
    // The CRC is of the name as passed, spaces included.
    e.uTypeCRC = CRC32OfData(publicName, std::strlen(publicName), kTypeCRCSeed);
  }
  pMapIP->emplace(internal, tid);
  pMapPI->emplace(stripped, tid);
  CPropertyCollectionHelper::RegisteredType(stripped, internal);
}

void CTypes::RegisterBufferGetter(const std::string& internalName, CAbstractBufferGetter* pValue) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterBufferGetter");
  if (TypeEntry* e = ConverterEntry(___ct, internalName, pValue)) e->pBufferGetter = pValue;
}
void CTypes::RegisterBufferSetter(const std::string& internalName, CAbstractBufferSetter* pValue) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterBufferSetter");
  if (TypeEntry* e = ConverterEntry(___ct, internalName, pValue)) e->pBufferSetter = pValue;
}
void CTypes::RegisterBufferStringIO(const std::string& internalName, CAbstractBufferStringIO* pValue) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterBufferStringIO");
  if (TypeEntry* e = ConverterEntry(___ct, internalName, pValue)) e->pBufferStringIO = pValue;
}
void CTypes::RegisterPropertyMemoryIO(const std::string& internalName, CAbstractPropertyMemoryIO* pValue) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterPropertyMemoryIO");
  if (TypeEntry* e = ConverterEntry(___ct, internalName, pValue)) e->pPropertyMemoryIO = pValue;
}
void CTypes::RegisterPropertyStringIO(const std::string& internalName, CAbstractPropertyStringIO* pValue) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::RegisterPropertyStringIO");
  if (TypeEntry* e = ConverterEntry(___ct, internalName, pValue)) e->pPropertyStringIO = pValue;
}

uint32_t CTypes::TypeIDForPublicType(const std::string& publicName) {
  NameMap* pMap = MapPubInt();
  if (pMap == nullptr) return kNOT_FOUND;
  auto it = pMap->find(publicName);
  return it == pMap->end() ? kNOT_FOUND : it->second;
}

uint32_t CTypes::TypeIDForInternalType(const std::string& internalName) {
  NameMap* pMap = MapIntPub();
  if (pMap == nullptr) return kNOT_FOUND;
  auto it = pMap->find(internalName);
  return it == pMap->end() ? kNOT_FOUND : it->second;
}

const char* CTypes::PublicTypeForTypeID(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  if (e == nullptr) return nullptr;
  return e->pPublic != nullptr ? e->pPublic : "";
}

const char* CTypes::InternalTypeForTypeID(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  if (e == nullptr) return nullptr;
  return e->pInternal != nullptr ? e->pInternal : "";
}

const char* CTypes::TypePublic(const char* internalName) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::TypePublic");
  const uint32_t id = TypeIDForInternalType(internalName);
  const TypeEntry* e = EntryOf(id);
  return (e != nullptr && e->pPublic != nullptr) ? e->pPublic : kUNDEFINED;
}

const char* CTypes::TypeInternal(const char* publicName) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CTypes::TypeInternal");
  const uint32_t id = TypeIDForPublicType(publicName);
  const TypeEntry* e = EntryOf(id);
  return (e != nullptr && e->pInternal != nullptr) ? e->pInternal : kUNDEFINED;
}

uint32_t CTypes::TypeCRCForTypeID(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e == nullptr ? 0 : e->uTypeCRC;
}

bool CTypes::Exists(const std::string& publicName) { return TypeIDForPublicType(publicName) != kNOT_FOUND; }

bool CTypes::ExistsInternal(const char* internalName) { return TypeIDForInternalType(internalName) != kNOT_FOUND; }

uint64_t CTypes::CountPublic() {
  NameMap* pMap = MapPubInt();
  return pMap == nullptr ? 0 : pMap->size();
}

uint64_t CTypes::CountInternal() {
  NameMap* pMap = MapIntPub();
  return pMap == nullptr ? 0 : pMap->size();
}

void CTypes::Enumerate(std::vector<std::string>& names) {
  if (NameMap* pMap = MapPubInt())
    for (const auto& kv : *pMap) names.push_back(kv.first);
}

void CTypes::EnumerateInternal(std::vector<std::string>& names) {
  if (NameMap* pMap = MapIntPub())
    for (const auto& kv : *pMap) names.push_back(kv.first);
}

CAbstractBufferGetter* CTypes::BufferGetter(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e ? e->pBufferGetter : nullptr;
}
CAbstractBufferSetter* CTypes::BufferSetter(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e ? e->pBufferSetter : nullptr;
}
CAbstractBufferStringIO* CTypes::BufferStringIO(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e ? e->pBufferStringIO : nullptr;
}
CAbstractPropertyMemoryIO* CTypes::PropertyMemoryIO(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e ? e->pPropertyMemoryIO : nullptr;
}
CAbstractPropertyStringIO* CTypes::PropertyStringIO(uint32_t id) {
  const TypeEntry* e = EntryOf(id);
  return e ? e->pPropertyStringIO : nullptr;
}

void CTypes::Print(FILE* stream) {
  if (stream == nullptr) return;
  // The operating-system word of this build.
  std::fprintf(stream, "TQORVANTIS CORE TYPES REPORT, OS=%s\n", "Linux");
  std::fprintf(stream, " ID %30s  BG   BS  PMIO PSIO BSIO\n", "TYPE");
  for (uint32_t id = 0; id < kMAXTYPES; ++id) {
    const TypeEntry& e = gTypeMap.entries[id];
    if (e.uRegistered != 1) continue;
    std::fprintf(stream, "%03u %30s %s %s %s %s %s (%s)\n", id, e.pPublic ? e.pPublic : "",
                 e.pBufferGetter ? " BG " : " -- ", e.pBufferSetter ? " BS " : " -- ",
                 e.pPropertyMemoryIO ? "PMIO" : " -- ", e.pPropertyStringIO ? "PSIO" : " -- ",
                 e.pBufferStringIO ? "BSIO" : " -- ", e.pInternal ? e.pInternal : "");
  }
}

namespace {

template <typename T>
const std::string& NameOf() {
  static const std::string name(GetTypeNameHelper<T>::GetTypeName());
  return name;
}

// Every numeric type in the registration order of the converters.
template <typename F>
void ForEachNumeric(F&& f) {
  f(static_cast<int8_t*>(nullptr));
  f(static_cast<uint8_t*>(nullptr));
  f(static_cast<int16_t*>(nullptr));
  f(static_cast<uint16_t*>(nullptr));
  f(static_cast<int32_t*>(nullptr));
  f(static_cast<uint32_t*>(nullptr));
  f(static_cast<int64_t*>(nullptr));
  f(static_cast<uint64_t*>(nullptr));
  f(static_cast<float*>(nullptr));
  f(static_cast<double*>(nullptr));
}

}  // namespace

void RegisterCoreMemoryForms();
void RegisterCoreBufferGetters();
void RegisterCoreBufferSetters();
void RegisterCoreBufferStringIO();
void RegisterCorePropertyStringIO();

void RegisterCoreTypes() {
  static bool bDone = false;
  if (bDone) return;
  bDone = true;

  CTypes::RegisterTypeOf<NIL>("NIL");
  CTypes::RegisterTypeOf<bool>("bool");
  CTypes::RegisterTypeOf<uint64_t>("uint64");
  CTypes::RegisterTypeOf<int64_t>("int64");
  CTypes::RegisterTypeOf<uint32_t>("uint32");
  CTypes::RegisterTypeOf<int32_t>("int32");
  CTypes::RegisterTypeOf<uint16_t>("uint16");
  CTypes::RegisterTypeOf<int16_t>("int16");
  CTypes::RegisterTypeOf<uint8_t>("uint8");
  CTypes::RegisterTypeOf<int8_t>("int8");
  CTypes::RegisterTypeOf<float>("float32");
  CTypes::RegisterTypeOf<double>("float64");
  CTypes::RegisterTypeOf<std::string>("string");
  CTypes::RegisterTypeOf<CProperties>("properties");
  CTypes::RegisterTypeOf<CPropertyCollection>("propertycollection");
  CTypes::RegisterTypeOf<CBuffer>("buffer");
  CTypes::RegisterTypeOf<std::vector<bool>>("vector<bool>");
  CTypes::RegisterTypeOf<std::vector<uint64_t>>("vector<uint64>");
  CTypes::RegisterTypeOf<std::vector<int64_t>>("vector<int64>");
  CTypes::RegisterTypeOf<std::vector<uint32_t>>("vector<uint32>");
  CTypes::RegisterTypeOf<std::vector<int32_t>>("vector<int32>");
  CTypes::RegisterTypeOf<std::vector<uint16_t>>("vector<uint16>");
  CTypes::RegisterTypeOf<std::vector<int16_t>>("vector<int16>");
  CTypes::RegisterTypeOf<std::vector<uint8_t>>("vector<uint8>");
  CTypes::RegisterTypeOf<std::vector<int8_t>>("vector<int8>");
  CTypes::RegisterTypeOf<std::vector<float>>("vector<float32>");
  CTypes::RegisterTypeOf<std::vector<double>>("vector<float64>");
  CTypes::RegisterTypeOf<std::vector<std::string>>("vector<string>");
  CTypes::RegisterTypeOf<std::vector<CProperties>>("vector<properties>");

  CTypes::RegisterTypeOf<uint64_t>("size_t");
  CTypes::RegisterTypeOf<std::vector<uint64_t>>("vector<size_t>");
  CTypes::RegisterTypeOf<std::string>("enum");
  CTypes::RegisterTypeOf<std::string>("path");
  // With g++ the string type's own internal name already is this text, so this adds nothing.
  CTypes::RegisterType("string", "std::__cxx11::basic_string<char>", 12);

  RegisterCoreBufferGetters();
  RegisterCoreBufferSetters();
  RegisterCoreBufferStringIO();
  RegisterCoreMemoryForms();
  RegisterCorePropertyStringIO();
}

namespace {
// The built-in types exist as soon as the library is loaded.
const bool gCoreTypesRegistered = (RegisterCoreTypes(), true);
}  // namespace

}  // namespace tqcore
