#include "core_property_collection_types.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core_abort.h"
#include "core_crc.h"
#include "core_properties.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_type_system.h"

namespace tqcore {
namespace {

// Type registration runs during static initialisation: module and maps are made on first use.
CCoreTraceModule& ModuleOfFile() {
  static CCoreTraceModule* pModule = new CCoreTraceModule("core_property_collection_types", nullptr);
  return *pModule;
}

constexpr uint32_t kTypeCodeSeed = 0x3569BCEF;
constexpr uint32_t kHeaderSeed = 0x5F3A7B4E;
constexpr uint32_t kDescriptorSeed = 0x960584FA;

std::map<uint32_t, std::string>& MapCrc32ToTypeInternal() {
  static auto* p = new std::map<uint32_t, std::string>();
  return *p;
}
std::map<uint32_t, std::vector<std::string>>& MapCrc32ToTypePublicIDs() {
  static auto* p = new std::map<uint32_t, std::vector<std::string>>();
  return *p;
}

}  // namespace

const uint32_t kCOLLNAME_SIZE = 64;
const uint32_t kPROPNAME_SIZE = 64;

int32_t CPropertyCollectionTypes::CFSH::crc32Compute() const {
  return static_cast<int32_t>(CRC32OfData(this, sizeof(CFSH), kHeaderSeed));
}

void CPropertyCollectionTypes::CFSH::crc32Update() { u32CRC = static_cast<uint32_t>(crc32Compute()); }

uint32_t CPropertyCollectionTypes::CPD::crc32Compute() const {
  thread_local char scratch[128];
  // Only the low 32 bits of the offset enter the text, as with a 32-bit "%016x" argument.
  std::snprintf(scratch, sizeof(scratch), "%08x%016x%.*s", u32TypeCode, static_cast<uint32_t>(u64Offset), 64,
                cName);
  return CRC32OfData(scratch, std::strlen(scratch), kDescriptorSeed);
}

// The lookups take the code by reference: pass an aligned copy, since a descriptor inside an
// image is packed and may lie at any address.
std::string CPropertyCollectionTypes::CPD::typeInternal() const {
  const uint32_t code = u32TypeCode;
  return CPropertyCollectionHelper::GetTypeInternalForCoded(code);
}

std::string CPropertyCollectionTypes::CPD::typePublic() const {
  const uint32_t code = u32TypeCode;
  return CPropertyCollectionHelper::GetTypePublicForCoded(code);
}

uint32_t CPropertyCollectionHelper::GetCodedForTypePublic(const std::string& publicName) {
  return CRC32OfData(publicName.data(), publicName.size(), kTypeCodeSeed);
}

uint32_t CPropertyCollectionHelper::GetCodedForTypeInternal(const std::string& internalName) {
  return GetCodedForTypePublic(CTypes::TypePublic(internalName.c_str()));
}

std::string CPropertyCollectionHelper::GetTypeInternalForCoded(const uint32_t& code) {
  const auto& map = MapCrc32ToTypeInternal();
  auto it = map.find(code);
  return it == map.end() ? std::string(CTypes::kUNDEFINED) : it->second;
}

std::string CPropertyCollectionHelper::GetTypePublicForCoded(const uint32_t& u32Crc) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionHelper::GetTypePublicForCoded");
  auto& gMapCrc32ToTypePublicIDs = MapCrc32ToTypePublicIDs();
  auto it = gMapCrc32ToTypePublicIDs.find(u32Crc);
  if (it == gMapCrc32ToTypePublicIDs.end()) return CTypes::kUNDEFINED;
  TQ_BUG_IF(0 == gMapCrc32ToTypePublicIDs[u32Crc].size(), "Impossible");
  if (it->second.empty()) return CTypes::kUNDEFINED;
  return it->second.front();
}

CExpected<bool> CPropertyCollectionHelper::GetInfoForDescriptor(const std::string& descriptor, std::string& fullPath,
                                                                std::vector<std::string>& parentPath,
                                                                std::string& name, std::string& publicType,
                                                                CProperties& params) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::CPropertyCollectionHelper::GetInfoForDescriptor");
  const std::vector<std::string> fields = split(descriptor, ":");
  if (fields.size() < 2)
    return CExpected<bool>(TQ_ERROR("Descriptor bad formed, required <FULLPATH>:<PUBLICTYPE>:<PARAMS>"));
  fullPath = fields[0];
  publicType = fields[1];
  parentPath = split(fullPath, "/");
  name = parentPath.back();
  parentPath.pop_back();

  // Parameters may themselves hold ":" (each one is "key:type=value"): glue the rest back.
  const std::vector<std::string> rest(fields.begin() + 2, fields.end());
  for (const std::string& item : split(join(rest, ":"), "\\|")) {
    const std::string strItem = trim(item);
    if (strItem.empty()) continue;
    auto exp = params.setPropertyFromDescriptor(strItem, ",");
    if (exp.isError()) return CExpected<bool>(exp.error());
  }
  return CExpected<bool>(true);
}

void CPropertyCollectionHelper::RegisteredType(const std::string& publicName, const std::string& internalName) {
  const uint32_t code = GetCodedForTypeInternal(internalName);
  MapCrc32ToTypeInternal().emplace(code, internalName);
  auto& names = MapCrc32ToTypePublicIDs()[code];
  for (const auto& n : names)
    if (n == publicName) return;
  names.push_back(publicName);
}

}  // namespace tqcore
