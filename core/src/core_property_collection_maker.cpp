#include "core_property_collection_maker.h"

#include <cstring>
#include <ctime>

#include "core_abort.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_type_system.h"

namespace tqcore {
namespace {

TQ_TRACE_MODULE("core_property_collection_maker");

using CFSH = CPropertyCollectionTypes::CFSH;
using CLoPDH = CPropertyCollectionTypes::CLoPDH;
using CPD = CPropertyCollectionTypes::CPD;
using CPVH = CPropertyCollectionTypes::CPVH;
using CTreeInfo = CPropertyCollectionTypes::CTreeInfo;
using CMapInfo = CPropertyCollectionTypes::CMapInfo;

constexpr uint64_t kFSH = sizeof(CFSH);
constexpr uint64_t kLoPDH = sizeof(CLoPDH);
constexpr uint64_t kPD = sizeof(CPD);
constexpr uint64_t kPVH = sizeof(CPVH);

uint32_t CollectionTypeCode() { return CPropertyCollectionHelper::GetCodedForTypePublic("propertycollection"); }

uint64_t NowSeconds() { return static_cast<uint64_t>(std::time(nullptr)); }

void ResetTree(CTreeInfo& tree, const std::string& name) {
  std::memset(&tree.FSH, 0, sizeof(tree.FSH));
  tree.FSH.u32Marker = CFSH::kMARKER;
  std::memcpy(tree.FSH.cName, name.data(), name.size());
  std::memset(&tree.LoPDH, 0, sizeof(tree.LoPDH));
  tree.LoPDH.u32Marker = CLoPDH::kMARKER;
  tree.vPD.clear();
  tree.vCollections.clear();
}

std::string ChildPath(const std::string& parent, const char* name) {
  return parent.empty() ? std::string(name) : parent + "/" + name;
}

// Empty components would make the parameters unreachable when the image is written (their
// path is rebuilt from names); refusing them keeps every parsed descriptor writable.
bool HasEmptyComponent(const std::string& fullPath) {
  return fullPath.empty() || fullPath.front() == '/' || fullPath.back() == '/' ||
         fullPath.find("//") != std::string::npos;
}

// The memory converter of a public type, aliases resolved through the registry.
CAbstractPropertyMemoryIO* MemoryIOOf(const std::string& publicType) {
  const uint32_t tid = CTypes::TypeIDForPublicType(publicType);
  return tid == CTypes::kNOT_FOUND ? nullptr : CTypes::PropertyMemoryIO(tid);
}

// "<RECORD>[<path>].<field> <expected>!=<found>\n" for a 64-bit field.
CError Mismatch64(const CCoreTrace& ___ct, unsigned int line, const char* record, const std::string& path,
                  const char* field, uint64_t expected, uint64_t found) {
  thread_local char message[256];
  TqF(message, sizeof(message), "%s[%s].%s %llu!=%llu\n", record, path.c_str(), field,
      static_cast<unsigned long long>(expected), static_cast<unsigned long long>(found));
  return TQ_ERROR_AT(___ct, line, message);
}

CError Mismatch32(const CCoreTrace& ___ct, unsigned int line, const char* record, const std::string& path,
                  const char* field, uint32_t expected, uint32_t found) {
  thread_local char message[256];
  TqF(message, sizeof(message), "%s[%s].%s %u!=%u\n", record, path.c_str(), field, expected, found);
  return TQ_ERROR_AT(___ct, line, message);
}

// Checks of Make, Attach and Validate on the caller's target: bug reports, not results.
bool TargetUsable(const CCoreTrace& ___ct, const void* pTarget, uint64_t szTargetSize) {
  TQ_BUG_IF(nullptr == pTarget, "Pointer to memory cannot be NULL");
  TQ_BUG_IF(0 == szTargetSize, "Size of memory cannot be 0");
  return pTarget != nullptr && szTargetSize != 0;
}

// True when [pos, pos + size) lies inside a target of szTarget bytes (overflow-safe).
bool Inside(uint64_t pos, uint64_t size, uint64_t szTarget) { return pos <= szTarget && size <= szTarget - pos; }

}  // namespace

CExpected<bool> tqPropCollCollectionAddPropertyRecursive(CTreeInfo& tree, const std::vector<std::string>& collectionPath,
                                                         const std::string& name, const std::string& publicType,
                                                         const CProperties& params) {
  TQ_TRACE_SCOPE("tqPropCollCollectionAddPropertyRecursive");
  if (collectionPath.size() > CPropertyCollectionMaker::kMAX_NESTING)
    return CExpected<bool>(TQ_ERROR("Collection nesting deeper than 100 levels"));
  CTreeInfo* pCurrent = &tree;
  // Walked as a loop: the depth is bounded above, the tree is only ever descended.
  for (const std::string& component : collectionPath) {
    CTreeInfo* pFound = nullptr;
    for (CTreeInfo& sub : pCurrent->vCollections)
      if (std::strncmp(sub.FSH.cName, component.c_str(), sizeof(sub.FSH.cName)) == 0 &&
          component.size() < sizeof(sub.FSH.cName)) {
        pFound = &sub;
        break;
      }
    if (pFound == nullptr) {
      if (component.size() >= kCOLLNAME_SIZE) return CExpected<bool>(TQ_ERROR("Collection name too long"));
      pCurrent->vCollections.emplace_back();
      pFound = &pCurrent->vCollections.back();
      ResetTree(*pFound, component);
    }
    pCurrent = pFound;
  }
  CPD pd;
  std::memset(&pd, 0, sizeof(pd));
  pd.u32Marker = CPD::kMARKER;
  auto exp = tqPropCollPDFill(name, publicType, params, pd);
  if (exp.isError()) return CExpected<bool>(exp.error());
  pCurrent->vPD.push_back(pd);
  return CExpected<bool>(true);
}

CExpected<bool> tqPropCollPDFill(const std::string& name, const std::string& publicType, const CProperties& params,
                                 CPD& pd) {
  TQ_TRACE_SCOPE("tqPropCollPDFill");
  if (name.size() >= kPROPNAME_SIZE) return CExpected<bool>(TQ_ERROR("Property name too long"));
  // An alias ("size_t", "path", "enum") is coded as its canonical name: the code must lead
  // back to the same converter when the image is written and when it is read.
  const uint32_t tid = CTypes::TypeIDForPublicType(publicType);
  const char* canonical = tid == CTypes::kNOT_FOUND ? nullptr : CTypes::PublicTypeForTypeID(tid);
  pd.u32TypeCode = CPropertyCollectionHelper::GetCodedForTypePublic(canonical ? canonical : publicType);
  std::memset(pd.cName, 0, sizeof(pd.cName));
  std::memcpy(pd.cName, name.data(), name.size());
  CAbstractPropertyMemoryIO* pIO = MemoryIOOf(publicType);
  if (pIO == nullptr) return CExpected<bool>(TQ_ERROR("Unsupported type"));
  auto size = pIO->memorysize(name, params);
  if (size.isError()) return CExpected<bool>(size.error());
  pd.u64Size = pd.u64MaxSize = size.get();
  return CExpected<bool>(true);
}

CExpected<uint64_t> tqPropCollCollectionLayoutRecursive(CTreeInfo& tree) {
  TQ_TRACE_SCOPE("tqPropCollCollectionLayoutRecursive");
  uint64_t offset = 0;
  // Offsets and sizes from huge parameters must never wrap into a small, wrong layout.
  auto advance = [&offset](uint64_t maxSize) {
    uint64_t area = 0;
    return !__builtin_add_overflow(maxSize, kPVH, &area) && !__builtin_add_overflow(offset, area, &offset);
  };
  for (CPD& pd : tree.vPD) {
    pd.u64Offset = offset;
    if (!advance(pd.u64MaxSize)) return TQ_ERROR("Collection size does not fit 64 bits");
  }
  for (CTreeInfo& sub : tree.vCollections) {
    auto subSize = tqPropCollCollectionLayoutRecursive(sub);
    if (subSize.isError()) return subSize.error();
    CPD pd;
    std::memset(&pd, 0, sizeof(pd));
    pd.u32Marker = CPD::kMARKER;
    pd.u32TypeCode = CollectionTypeCode();
    pd.u64Size = pd.u64MaxSize = subSize.get();
    pd.u64Offset = offset;
    std::memcpy(pd.cName, sub.FSH.cName, sizeof(pd.cName));
    tree.vPD.push_back(pd);
    if (!advance(pd.u64MaxSize)) return TQ_ERROR("Collection size does not fit 64 bits");
  }
  tree.FSH.u64DataAreaSize = tree.FSH.u64LoDPOffset = offset;
  tree.LoPDH.u32NoPD = static_cast<uint32_t>(tree.vPD.size());
  uint64_t list = 0;
  uint64_t total = 0;
  if (__builtin_mul_overflow(uint64_t(tree.vPD.size()), kPD, &list) ||
      __builtin_add_overflow(kFSH + kLoPDH, offset, &total) || __builtin_add_overflow(total, list, &total))
    return TQ_ERROR("Collection size does not fit 64 bits");
  return total;
}

CExpected<bool> tqPropCollCollectionMakeRecursive(CTreeInfo& tree, const std::vector<std::string>& path,
                                                  const std::map<std::string, CProperties>& params, void* pTarget,
                                                  uint64_t szTargetSize, uint64_t& szPos) {
  TQ_TRACE_SCOPE("tqPropCollCollectionMakeRecursive");
  unsigned char* pBase = static_cast<unsigned char*>(pTarget);
  const uint64_t now = NowSeconds();
  tree.FSH.u64CreationTS = tree.FSH.u64UpdateTS = now;
  tree.FSH.u32CRC = 0;
  tree.FSH.crc32Update();
  tree.LoPDH.u32CRC = tree.FSH.u32CRC;
  if (!Inside(szPos, kFSH, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to write FSH"));
  std::memcpy(pBase + szPos, &tree.FSH, kFSH);
  szPos += kFSH;
  size_t nextCollection = 0;
  const uint32_t collectionCode = CollectionTypeCode();
  for (CPD& pd : tree.vPD) {
    const CPVH pvh{CPVH::kMARKER, pd.crc32Compute()};
    if (!Inside(szPos, kPVH, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to write PVH"));
    std::memcpy(pBase + szPos, &pvh, kPVH);
    szPos += kPVH;
    std::vector<std::string> propertyPath = path;
    if (pd.cName[0] != '\0') propertyPath.emplace_back(pd.cName, strnlen(pd.cName, sizeof(pd.cName)));
    if (pd.u32TypeCode == collectionCode) {
      if (nextCollection >= tree.vCollections.size())
        return CExpected<bool>(TQ_ERROR("Collection not available"));
      auto exp = tqPropCollCollectionMakeRecursive(tree.vCollections[nextCollection++], propertyPath, params, pTarget,
                                                   szTargetSize, szPos);
      if (exp.isError()) return CExpected<bool>(exp.error());
      continue;
    }
    if (!Inside(szPos, pd.u64MaxSize, szTargetSize))
      return CExpected<bool>(TQ_ERROR("Insufficient space to write PV"));
    CAbstractPropertyMemoryIO* pIO = nullptr;
    const uint32_t tid = CTypes::TypeIDForInternalType(pd.typeInternal());
    if (tid != CTypes::kNOT_FOUND) pIO = CTypes::PropertyMemoryIO(tid);
    if (pIO == nullptr) return CExpected<bool>(TQ_ERROR("Unsupported type"));
    auto it = params.find(join(propertyPath, "/"));
    const CProperties none;
    auto exp = pIO->initmemory(pd.cName, it == params.end() ? none : it->second, pBase + szPos, pd.u64MaxSize);
    if (exp.isError()) return CExpected<bool>(exp.error());
    szPos += pd.u64MaxSize;
  }
  if (!Inside(szPos, kLoPDH, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to write LoPDH"));
  std::memcpy(pBase + szPos, &tree.LoPDH, kLoPDH);
  szPos += kLoPDH;
  for (const CPD& pd : tree.vPD) {
    if (!Inside(szPos, kPD, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to write PD"));
    std::memcpy(pBase + szPos, &pd, kPD);
    szPos += kPD;
  }
  return CExpected<bool>(true);
}

CExpected<uint64_t> CPropertyCollectionMaker::ParseDescriptor(const std::string& descriptor, CTreeInfo& root,
                                                              std::map<std::string, CProperties>& params) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionMaker::ParseDescriptor");
  if (descriptor.empty()) return TQ_ERROR("Descriptor is empty");
  const std::vector<std::string> lines = split(descriptor, "\n");
  ResetTree(root, std::string());
  for (const std::string& raw : lines) {
    const std::string line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::string fullPath;
    std::vector<std::string> parentPath;
    std::string name;
    std::string publicType;
    CProperties bag;
    auto info = CPropertyCollectionHelper::GetInfoForDescriptor(line, fullPath, parentPath, name, publicType, bag);
    if (info.isError()) return info.error();
    if (HasEmptyComponent(fullPath)) {
      thread_local char message[512];
      return TQ_ERROR(TqF(message, sizeof(message), "Empty name in path [%s]", fullPath.c_str()));
    }
    params.emplace(fullPath, bag);
    auto added = tqPropCollCollectionAddPropertyRecursive(root, parentPath, name, publicType, bag);
    if (added.isError()) return added.error();
  }
  return tqPropCollCollectionLayoutRecursive(root);
}

CExpected<uint64_t> CPropertyCollectionMaker::ComputeSize(const std::string& descriptor) {
  CTreeInfo tree;
  std::map<std::string, CProperties> params;
  return ParseDescriptor(descriptor, tree, params);
}

CExpected<bool> CPropertyCollectionMaker::Make(void* pTarget, uint64_t szTargetSize, const std::string& descriptor) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionMaker::Make");
  if (!TargetUsable(___ct, pTarget, szTargetSize)) return CExpected<bool>(TQ_ERROR("Invalid arguments"));
  if (descriptor.empty()) return CExpected<bool>(TQ_ERROR("Descriptor is empty"));
  CTreeInfo tree;
  std::map<std::string, CProperties> params;
  auto size = ParseDescriptor(descriptor, tree, params);
  if (size.isError()) return CExpected<bool>(size.error());
  if (szTargetSize < size.get()) return CExpected<bool>(TQ_ERROR("Invalid target size"));
  uint64_t pos = 0;
  return tqPropCollCollectionMakeRecursive(tree, {}, params, pTarget, szTargetSize, pos);
}

CExpected<bool> tqPropCollCollectionAttachRecursive(CTreeInfo& tree, CMapInfo& mapInfo, void* pTarget,
                                                    uint64_t szTargetSize, uint64_t& szPos,
                                                    const std::string& parentPath, uint32_t depth) {
  TQ_TRACE_SCOPE("tqPropCollCollectionAttachRecursive");
  // Every position is an offset into the target and every test is made on remaining sizes,
  // so no value in the image (offsets near 2^64 included) leads a read outside the target.
  unsigned char* pBase = static_cast<unsigned char*>(pTarget);
  if (depth > CPropertyCollectionMaker::kMAX_NESTING)
    return CExpected<bool>(TQ_ERROR("Collection nesting deeper than 100 levels"));
  const uint64_t r = szPos;
  if (!Inside(r, kFSH, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to read FSH"));
  std::memcpy(&tree.FSH, pBase + r, kFSH);
  if (!tree.FSH.isValid()) return CExpected<bool>(TQ_ERROR("FSH corrupted"));
  if (tree.FSH.cName[sizeof(tree.FSH.cName) - 1] != '\0')
    return CExpected<bool>(TQ_ERROR("Collection name must be null terminated"));
  const std::string path = ChildPath(parentPath, tree.FSH.cName);
  mapInfo.mapFSH.emplace(path, reinterpret_cast<CFSH*>(pBase + r));

  const uint64_t d = r + kFSH;
  if (!Inside(d, tree.FSH.u64LoDPOffset, szTargetSize) ||
      !Inside(d + tree.FSH.u64LoDPOffset, kLoPDH, szTargetSize))
    return CExpected<bool>(TQ_ERROR("Insufficient space to read LoPDH"));
  uint64_t pos = d + tree.FSH.u64LoDPOffset;
  std::memcpy(&tree.LoPDH, pBase + pos, kLoPDH);
  if (!tree.LoPDH.isValid()) return CExpected<bool>(TQ_ERROR("LoPD corrupted"));
  if (tree.LoPDH.u32CRC != tree.FSH.u32CRC) return CExpected<bool>(TQ_ERROR("FSH/LoPD crc mismatch"));
  pos += kLoPDH;

  const uint32_t collectionCode = CollectionTypeCode();
  for (uint32_t i = 0; i < tree.LoPDH.u32NoPD; ++i) {
    if (!Inside(pos, kPD, szTargetSize)) return CExpected<bool>(TQ_ERROR("Insufficient space to read PD"));
    CPD pd;
    std::memcpy(&pd, pBase + pos, kPD);
    CPD* pInImage = reinterpret_cast<CPD*>(pBase + pos);
    pos += kPD;
    if (!pd.isValid()) return CExpected<bool>(TQ_ERROR("PD corrupted"));
    if (pd.cName[sizeof(pd.cName) - 1] != '\0')
      return CExpected<bool>(TQ_ERROR("Property name must be null terminated"));
    const std::string full = ChildPath(path, pd.cName);
    mapInfo.mapPD.emplace(full, pInImage);
    tree.vPD.push_back(pd);
    if (!Inside(d, pd.u64Offset, szTargetSize) || !Inside(d + pd.u64Offset, kPVH, szTargetSize) ||
        !Inside(d + pd.u64Offset + kPVH, pd.u64MaxSize, szTargetSize))
      return CExpected<bool>(TQ_ERROR("Insufficient space to read PV"));
    const uint64_t pvhAt = d + pd.u64Offset;
    CPVH pvh;
    std::memcpy(&pvh, pBase + pvhAt, kPVH);
    if (!pvh.isValid()) return CExpected<bool>(TQ_ERROR("PV corrupted"));
    if (pvh.u32CRC != pd.crc32Compute()) return CExpected<bool>(TQ_ERROR("PD/PV crc mismatch"));
    if (pd.u32TypeCode == collectionCode) {
      tree.vCollections.emplace_back();
      uint64_t subPos = pvhAt + kPVH;
      auto exp = tqPropCollCollectionAttachRecursive(tree.vCollections.back(), mapInfo, pTarget, szTargetSize, subPos,
                                                     path, depth + 1);
      if (exp.isError()) return CExpected<bool>(exp.error());
    } else {
      mapInfo.mapPVH.emplace(full, reinterpret_cast<CPVH*>(pBase + pvhAt));
    }
  }
  szPos = pos;
  return CExpected<bool>(true);
}

CExpected<bool> CPropertyCollectionMaker::Attach(void* pTarget, uint64_t szTargetSize, CMapInfo& mapInfo) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionMaker::Attach");
  if (!TargetUsable(___ct, pTarget, szTargetSize)) return CExpected<bool>(TQ_ERROR("Invalid arguments"));
  CTreeInfo tree;
  uint64_t pos = 0;
  return tqPropCollCollectionAttachRecursive(tree, mapInfo, pTarget, szTargetSize, pos, std::string());
}

CExpected<bool> tqPropCollCollectionCompareRecursive(const CTreeInfo& expected, const CTreeInfo& found,
                                                     const std::string& parentPath) {
  TQ_TRACE_SCOPE("tqPropCollCollectionCompareRecursive");
  thread_local char message[256];
  if (std::strncmp(expected.FSH.cName, found.FSH.cName, sizeof(expected.FSH.cName)) != 0)
    return CExpected<bool>(TQ_ERROR(TqF(message, sizeof(message), "FSH.cName %.64s!=%.64s\n", expected.FSH.cName,
                                        found.FSH.cName)));
  const std::string path = ChildPath(parentPath, expected.FSH.cName);
  const auto& eF = expected.FSH;
  const auto& fF = found.FSH;
  if (eF.u32Marker != fF.u32Marker)
    return CExpected<bool>(Mismatch32(___ct, __LINE__, "FSH", path, "u32Marker", eF.u32Marker, fF.u32Marker));
  if (eF.u64DataAreaSize != fF.u64DataAreaSize)
    return CExpected<bool>(
        Mismatch64(___ct, __LINE__, "FSH", path, "u64DataAreaSize", eF.u64DataAreaSize, fF.u64DataAreaSize));
  if (eF.u64LoDPOffset != fF.u64LoDPOffset)
    return CExpected<bool>(
        Mismatch64(___ct, __LINE__, "FSH", path, "u64LoDPOffset", eF.u64LoDPOffset, fF.u64LoDPOffset));
  if (eF.u32Flags != fF.u32Flags)
    return CExpected<bool>(Mismatch32(___ct, __LINE__, "FSH", path, "u32Flags", eF.u32Flags, fF.u32Flags));
  if (expected.LoPDH.u32Marker != found.LoPDH.u32Marker)
    return CExpected<bool>(
        Mismatch32(___ct, __LINE__, "LoPDH", path, "u32Marker", expected.LoPDH.u32Marker, found.LoPDH.u32Marker));
  if (expected.LoPDH.u32NoPD != found.LoPDH.u32NoPD)
    return CExpected<bool>(
        Mismatch32(___ct, __LINE__, "LoPDH", path, "u32NoPD", expected.LoPDH.u32NoPD, found.LoPDH.u32NoPD));
  if (expected.vPD.size() != found.vPD.size())
    return CExpected<bool>(TQ_ERROR(
        TqF(message, sizeof(message), "vPD.size() %zu!=%zu\n", expected.vPD.size(), found.vPD.size())));
  for (size_t i = 0; i < expected.vPD.size(); ++i) {
    const CPD& e = expected.vPD[i];
    const CPD& f = found.vPD[i];
    if (std::strncmp(e.cName, f.cName, sizeof(e.cName)) != 0)
      return CExpected<bool>(
          TQ_ERROR(TqF(message, sizeof(message), "PD[%s].cName %.64s!=%.64s\n", path.c_str(), e.cName, f.cName)));
    const std::string full = ChildPath(path, e.cName);
    const struct {
      const char* field;
      uint64_t expected;
      uint64_t found;
      bool wide;
    } fields[] = {
        {"u32Marker", e.u32Marker, f.u32Marker, false},       {"u32TypeCode", e.u32TypeCode, f.u32TypeCode, false},
        {"u64Size", e.u64Size, f.u64Size, true},              {"u64MaxSize", e.u64MaxSize, f.u64MaxSize, true},
        {"u64Offset", e.u64Offset, f.u64Offset, true},        {"u32Flags", e.u32Flags, f.u32Flags, false},
        {"u64MinValue", e.u64MinValue, f.u64MinValue, true},  {"u64MaxValue", e.u64MaxValue, f.u64MaxValue, true},
    };
    for (const auto& field : fields) {
      if (field.expected == field.found) continue;
      if (field.wide)
        return CExpected<bool>(Mismatch64(___ct, __LINE__, "PD", full, field.field, field.expected, field.found));
      return CExpected<bool>(Mismatch32(___ct, __LINE__, "PD", full, field.field, uint32_t(field.expected),
                                        uint32_t(field.found)));
    }
  }
  if (expected.vCollections.size() != found.vCollections.size())
    return CExpected<bool>(TQ_ERROR(TqF(message, sizeof(message), "vCollections.size() %zu!=%zu\n",
                                        expected.vCollections.size(), found.vCollections.size())));
  for (size_t i = 0; i < expected.vCollections.size(); ++i) {
    auto exp = tqPropCollCollectionCompareRecursive(expected.vCollections[i], found.vCollections[i], path);
    if (exp.isError()) return CExpected<bool>(exp.error());
  }
  return CExpected<bool>(true);
}

CExpected<bool> CPropertyCollectionMaker::Validate(const void* pTarget, uint64_t szTargetSize,
                                                   const std::string& descriptor) {
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionMaker::Validate");
  if (!TargetUsable(___ct, pTarget, szTargetSize)) return CExpected<bool>(TQ_ERROR("Invalid arguments"));
  CTreeInfo expected;
  std::map<std::string, CProperties> params;
  auto size = ParseDescriptor(descriptor, expected, params);
  if (size.isError()) return CExpected<bool>(size.error());
  if (szTargetSize < size.get()) return CExpected<bool>(TQ_ERROR("Invalid target size"));
  CTreeInfo found;
  CMapInfo scratch;
  uint64_t pos = 0;
  // Attaching only reads; the map's writable addresses are dropped with the scratch map.
  auto attached = tqPropCollCollectionAttachRecursive(found, scratch, const_cast<void*>(pTarget), szTargetSize, pos,
                                                      std::string());
  if (attached.isError()) return CExpected<bool>(attached.error());
  return tqPropCollCollectionCompareRecursive(expected, found, std::string());
}

}  // namespace tqcore
