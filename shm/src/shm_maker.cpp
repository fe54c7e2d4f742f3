#include "shm_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "core_console.h"
#include "core_byte_string.h"
#include "core_crc.h"
#include "core_file_writer.h"
#include "core_memory.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_trace.h"
#include "shm_maker_internal.h"

TQ_TRACE_MODULE("shm_maker");

namespace tqshm {

namespace {

using tqcore::CError;
using tqcore::CExpected;

constexpr uint64_t kGLOBAL_HEADER_SIZE = sizeof(TqShmGlobalHeader);
constexpr uint64_t kSEGMENT_HEADER_SIZE = sizeof(TqShmSegmentHeader);
constexpr uint64_t kMAP_ITEM_SIZE = sizeof(TqShmAddressMapItem);
constexpr size_t kNODE_NAME_MAX = sizeof(TqShmNodeEntry::cNodeName) - 1;
constexpr size_t kVARIABLE_NAME_MAX = sizeof(TqShmAddressMapItem::cName) - 1;

bool gQuiet = false;

struct STypeWord {
  const char* word;
  MapItemType type;
  uint64_t size;      // 0: not sized (or sized by a count after "_")
  const char* ctype;  // type in generated C declarations
};

// One table answers all three lookups; the first word of a code is its name.
constexpr STypeWord kTYPE_WORDS[] = {
    {"undef", kUNDEF, 0, ""},           {"uint64", kUINT64, 8, "uint64_t"},   {"int64", kINT64, 8, "int64_t"},
    {"uint32", kUINT32, 4, "uint32_t"}, {"int32", kINT32, 4, "int32_t"},      {"uint16", kUINT16, 2, "uint16_t"},
    {"int16", kINT16, 2, "int16_t"},    {"uint8", kUINT8, 1, "uint8_t"},      {"int8", kINT8, 1, "int8_t"},
    {"real32", kREAL32, 0, "float32_t"}, {"float32", kREAL32, 4, "float32_t"}, {"real64", kREAL64, 0, "float64_t"},
    {"float64", kREAL64, 8, "float64_t"}, {"string", kSTRING, 0, "tqchar_t"}, {"buffer", kBUFFER, 0, "tqchar_t"},
};

const STypeWord* FindTypeWord(const std::string& word) {
  for (const STypeWord& entry : kTYPE_WORDS) {
    if (word == entry.word) return &entry;
  }
  return nullptr;
}

// printf-style text cut to n-1 characters, as the fixed message areas of this module hold.
template <size_t N, typename... Args>
std::string FormatCut(const char* format, Args... args) {
  char area[N];
  std::snprintf(area, sizeof(area), format, args...);
  return std::string(area);
}

uint32_t DescriptorCheck(const std::string& descriptor) {
  return tqcore::CRC32OfData(descriptor.data(), descriptor.size(), kSHM_SEED_DESCRIPTOR);
}

// Check value of a structure computed with its own check field zeroed.
template <typename T>
uint32_t CheckOf(T copy, uint32_t T::*field, uint32_t seed) {
  copy.*field = 0;
  return tqcore::CRC32OfData(&copy, sizeof(T), seed);
}

// A fixed-size text field read as outside input: it need not be terminated.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

struct SParsed {
  std::map<std::string, uint32_t> checks;
  std::map<std::string, std::string> types;
  std::vector<std::string> nodes;
  std::vector<std::string> names;
  uint64_t segmentSize = 0;
  uint64_t interleave = 0;
  uint64_t ordering = 0;
  CExpected<uint64_t, CError> parse(const std::string& descriptor) {
    return tqShmParseDescriptor(descriptor, checks, types, nodes, names, segmentSize, interleave, ordering);
  }
};

// Outside input is read only through this: a copy of a T at offset, or false when it does not fit.
template <typename T>
bool ReadAt(const uint8_t* area, size_t size, uint64_t offset, T* out) {
  if (offset > size || size - offset < sizeof(T)) return false;
  std::memcpy(out, area + offset, sizeof(T));
  return true;
}

// The core's fill refuses empty ranges; an empty variable, pad or gap is simply nothing to fill.
void Fill(uint8_t* target, uint8_t value, uint64_t size) {
  if (size != 0) tqcore::CMemory::PSet(target, value, size);
}

bool RangeFits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

}  // namespace

MapItemType tqShmGetTypeForString(const std::string& word) {
  const std::vector<std::string> parts = tqcore::split(word, "_");
  const STypeWord* entry = FindTypeWord(parts.size() >= 2 ? parts[0] : word);
  return entry ? entry->type : kUNDEF;
}

std::string tqShmGetStringForType(MapItemType type) {
  const uint8_t code = static_cast<uint8_t>(type);
  for (const STypeWord& entry : kTYPE_WORDS) {
    if (entry.type == code) return entry.word;
  }
  return "undef";
}

uint64_t tqShmGetSizeForString(const std::string& word) {
  const std::vector<std::string> parts = tqcore::split(word, "_");
  if (parts.size() >= 2 && (parts[0] == "string" || parts[0] == "buffer")) {
    CExpected<uint64_t, CError> count = tqcore::FromString<uint64_t>(parts[1], 1, 10u);
    if (count.isError()) {
      (void)count.error();
      return 0;
    }
    return count.get();
  }
  const STypeWord* entry = FindTypeWord(word);
  return entry ? entry->size : 0;
}

const std::string& tqShmDefaultDescriptor() {
  static const std::string descriptor =
      "shm_nodes PEER_A PEER_B\n"
      "shm_node_crc PEER_A 5A17C0DE\n"
      "shm_node_crc PEER_B 0B5E55ED\n"
      "shm_node_segment_size 262144\n"
      "shm_node_interleave_size 1024\n"
      "shm_preserve_property_ordering 0\n"
      "shm_node_property A_2_B buffer_65536\n"
      "shm_node_property B_2_A buffer_65536\n";
  return descriptor;
}

CExpected<uint64_t, CError> tqShmParseDescriptor(const std::string& descriptor,
                                                 std::map<std::string, uint32_t>& nodeChecks,
                                                 std::map<std::string, std::string>& mapPropTypes,
                                                 std::vector<std::string>& nodes,
                                                 std::vector<std::string>& variableNames, uint64_t& segmentSize,
                                                 uint64_t& interleaveSize, uint64_t& ordering) {
  TQ_TRACE_SCOPE("tqshm::tqShmParseDescriptor");
  if (descriptor.empty()) return TQ_ERROR("Descriptor is empty");
  const std::vector<std::string> lines = tqcore::split(descriptor, "\n");
  if (lines.empty()) return TQ_ERROR("No lines in descriptor");

  uint64_t accumulator = kSEGMENT_HEADER_SIZE;
  for (const std::string& raw : lines) {
    const std::string line = tqcore::trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> words = tqcore::split(line, "\\s+");
    const std::string& directive = words[0];
    if (directive == "shm_nodes") {
      nodes.insert(nodes.end(), words.begin() + 1, words.end());
    } else if (directive == "shm_node_segment_size" || directive == "shm_preserve_property_ordering" ||
               directive == "shm_node_interleave_size") {
      if (words.size() < 2) return TQ_ERROR("Missing argument");
      CExpected<uint64_t, CError> value = tqcore::FromString<uint64_t>(words[1], 1, 10u);
      if (value.isError()) return value.error();
      uint64_t& target = directive == "shm_node_segment_size"            ? segmentSize
                         : directive == "shm_preserve_property_ordering" ? ordering
                                                                         : interleaveSize;
      target = value.get();
    } else if (directive == "shm_node_property") {
      if (words.size() < 3) return TQ_ERROR("Missing arguments");
      const std::string name = tqcore::trim(words[1]);
      const std::string type = tqcore::trim(words[2]);
      const uint64_t size = tqShmGetSizeForString(type);
      if (size == 0) return TQ_ERROR("Invalid type");
      // Sizes come from the text: saturate instead of wrapping, so a huge count cannot yield a small area.
      accumulator = (size > UINT64_MAX - kMAP_ITEM_SIZE - accumulator) ? UINT64_MAX
                                                                         : accumulator + size + kMAP_ITEM_SIZE;
      mapPropTypes.emplace(name, type);
      variableNames.push_back(name);
    } else if (directive == "shm_node_crc") {
      if (words.size() < 3) return TQ_ERROR("Missing arguments");
      CExpected<uint32_t, CError> value = tqcore::FromString<uint32_t>(words[2], 1, 16u);
      if (value.isError()) return value.error();
      nodeChecks.emplace(words[1], value.get());
    } else {
      return TQ_ERROR(FormatCut<128>("Invalid directive: %s", directive.c_str()).c_str());
    }
  }

  std::set<std::string> seen;
  for (const std::string& name : variableNames) {
    if (!seen.insert(name).second) {
      return TQ_ERROR(FormatCut<128>("Duplicate name detected: \"%s\"", name.c_str()).c_str());
    }
  }
  if (segmentSize == 0) segmentSize = accumulator;
  const uint64_t count = nodes.size();
  const uint64_t perNode = (segmentSize > UINT64_MAX - interleaveSize) ? UINT64_MAX : segmentSize + interleaveSize;
  if (count != 0 && perNode > (UINT64_MAX - kGLOBAL_HEADER_SIZE) / count) return UINT64_MAX;
  return kGLOBAL_HEADER_SIZE + count * perNode;
}

std::string tqShmGetCDeclForString(const std::string& name, const std::string& type) {
  const std::vector<std::string> parts = tqcore::split(type, "_");
  const STypeWord* entry = FindTypeWord(parts.size() >= 2 ? parts[0] : type);
  if (entry == nullptr || entry->type == kUNDEF) return std::string();
  if (name.empty()) return entry->ctype;
  if ((entry->type == kSTRING || entry->type == kBUFFER) && parts.size() >= 2) {
    return std::string(entry->ctype) + " " + name + "[" + parts[1] + "];";
  }
  return std::string(entry->ctype) + " " + name + ";";
}

CExpected<bool, CError> tqShmGenerateBulkCode(const std::string& descriptor, const std::string& path) {
  TQ_TRACE_SCOPE("tqshm::tqShmGenerateBulkCode");
  if (gQuiet) return true;
  SParsed parsed;
  CExpected<uint64_t, CError> size = parsed.parse(descriptor);
  if (size.isError()) return size.error();
  std::string text = "TQ_CORE_PACKED_STRUCT(LocalPacket {\n";
  std::string list;
  for (const std::string& name : parsed.names) {
    const auto type = parsed.types.find(name);
    if (type == parsed.types.end()) {
      TQ_BUG("0 == mapPropTypes.count(varname)", "Property not in map");
      return TQ_ERROR("Property not in map");
    }
    std::string member = name;
    for (const char* c : {":", ",", ".", "@", "#", "/", "\\", "-", "^"}) member = tqcore::SubStringReplace(member, c, "_");
    const std::string line = tqShmGetCDeclForString(member, type->second);
    if (line.empty()) {
      TQ_BUG("line.empty()", "Statement is empty");
      return TQ_ERROR("Statement is empty");
    }
    text += line + "\n";
    list += FormatCut<384>("out.push_back(TQ_SHM_VARINFO(LocalPacket,\"%s\",%s,%s));\n", name.c_str(),
                           tqShmGetCDeclForString("", type->second).c_str(), member.c_str());
  }
  text += "});\nstatic std::vector<tqshm::VarInfo<LocalPacket>> vvars;\n"
          "void BulkPopulateVars(std::vector<tqshm::VarInfo<LocalPacket>>& out) {\n" +
          list + "}\n";
  tqcore::CFileWriter writer;
  CExpected<bool, CError> opened = writer.open(path.c_str(), 0);
  if (opened.isError()) return opened.error();
  CExpected<bool, CError> written = writer.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  writer.close();
  if (written.isError()) return written.error();
  return true;
}

CExpected<uint64_t, CError> tqShmComputeSize(const std::string& descriptor) {
  TQ_TRACE_SCOPE("tqshm::tqShmComputeSize");
  SParsed parsed;
  return parsed.parse(descriptor);
}

void tqShmMakerEnableQuitedMode(bool quiet) { gQuiet = quiet; }

CExpected<bool, CError> tqShmMake(uint8_t* pTarget, size_t szTargetSize, const std::string& descriptor) {
  TQ_TRACE_SCOPE("tqshm::tqShmMake");
  TQ_BUG_IF(nullptr == pTarget, "Pointer to SHM cannot be NULL");
  TQ_BUG_IF(0 == szTargetSize, "Size of SHM cannot be 0");
  if (pTarget == nullptr || szTargetSize == 0) return TQ_ERROR("Invalid target");
  if (descriptor.empty()) return TQ_ERROR("Descriptor is empty");
  if (tqcore::split(descriptor, "\n").empty()) return TQ_ERROR("No lines in descriptor");

  SParsed parsed;
  CExpected<uint64_t, CError> area = parsed.parse(descriptor);
  if (area.isError()) return area.error();
  const uint64_t areaSize = area.get();
  const uint64_t S = parsed.segmentSize;
  const uint64_t I = parsed.interleave;

  // The layout has fixed-size name fields, a 128-entry node table and 32-bit offsets: a descriptor
  // beyond them would make an area that is cut, overrun or unreadable, so it is refused here.
  if (parsed.nodes.size() >= kSHM_MAX_NODES) {
    return TQ_ERROR(FormatCut<128>("Too many nodes: %zu", parsed.nodes.size()).c_str());
  }
  std::set<std::string> nodeNames;
  for (const std::string& node : parsed.nodes) {
    if (node.size() > kNODE_NAME_MAX) return TQ_ERROR(FormatCut<128>("Node name too long: \"%s\"", node.c_str()).c_str());
    if (!nodeNames.insert(node).second) {
      return TQ_ERROR(FormatCut<128>("Duplicate node name: \"%s\"", node.c_str()).c_str());
    }
  }
  for (const auto& variable : parsed.types) {
    if (variable.first.size() > kVARIABLE_NAME_MAX) {
      return TQ_ERROR(FormatCut<128>("Variable name too long: \"%s\"", variable.first.c_str()).c_str());
    }
  }
  if (areaSize > UINT32_MAX) return TQ_ERROR("Area too large for 32-bit offsets");

  if (szTargetSize < areaSize) return TQ_ERROR("Invalid target size");

  tqcore::CMemory::Zero(pTarget, szTargetSize);
  TqShmGlobalHeader header;
  std::memset(&header, 0, sizeof(header));
  header.uMarker = kSHM_GLOBAL_MARKER;
  header.u2NodeNum = static_cast<uint16_t>(parsed.nodes.size());
  header.u1Version = kSHM_LAYOUT_VERSION;
  for (size_t i = 0; i < parsed.nodes.size(); ++i) {
    TqShmNodeEntry& entry = header.nodelist[i];
    entry.u2NodeIndex = static_cast<uint16_t>(i);
    entry.uNodeOffset = static_cast<uint32_t>(i * (S + I) + kGLOBAL_HEADER_SIZE);
    SetField(entry.cNodeName, parsed.nodes[i]);
    const auto check = parsed.checks.find(parsed.nodes[i]);
    if (check == parsed.checks.end()) {
      std::memcpy(pTarget, &header, sizeof(header));
      return TQ_ERROR("Cannot find node");
    }
    entry.uAppCRC = check->second;
    entry.uEntryCRC = CheckOf(entry, &TqShmNodeEntry::uEntryCRC, kSHM_SEED_NODE_ENTRY);
  }
  header.uHeaderCRC = CheckOf(header, &TqShmGlobalHeader::uHeaderCRC, kSHM_SEED_GLOBAL_HEADER);
  std::memcpy(pTarget, &header, sizeof(header));

  // Variable order: declaration order when asked for, otherwise name order.
  std::vector<std::pair<std::string, std::string>> variables;
  if (parsed.ordering == 1) {
    for (const std::string& name : parsed.names) {
      const auto type = parsed.types.find(name);
      if (type == parsed.types.end()) {
        TQ_BUG("0 == mapPropTypes.count(name)", "Property not found");
        return TQ_ERROR("Property not found");
      }
      variables.emplace_back(name, type->second);
    }
  } else {
    variables.assign(parsed.types.begin(), parsed.types.end());
  }

  const uint32_t descriptorCheck = DescriptorCheck(descriptor);
  const uint64_t mapSize = kMAP_ITEM_SIZE * variables.size();
  for (size_t i = 0; i < parsed.nodes.size(); ++i) {
    const TqShmNodeEntry& entry = header.nodelist[i];
    const uint64_t nodeOffset = entry.uNodeOffset;
    TqShmSegmentHeader segment;
    std::memset(&segment, 0, sizeof(segment));
    segment.uMarker = kSHM_SEGMENT_MARKER;
    segment.uDescriptorCRC = descriptorCheck;
    segment.uSegmentSize = static_cast<uint32_t>(S);
    segment.u8Time = static_cast<int64_t>(std::time(nullptr));
    segment.uAddressMapSize = static_cast<uint32_t>(mapSize);
    segment.uNodeOffset = entry.uNodeOffset;
    segment.uDataOffset = static_cast<uint32_t>(nodeOffset + kSEGMENT_HEADER_SIZE + mapSize);
    // The segment may be smaller than its own header: only as much of it as fits is written.
    std::memcpy(pTarget + nodeOffset, &segment, std::min<uint64_t>(sizeof(segment), szTargetSize - nodeOffset));
    if (!gQuiet) tqcore::CConsole::GetInstance().pout("#define SHM_NODE_%s \t\t\t\t 0x%08XU\n", parsed.nodes[i].c_str(), entry.uNodeOffset);

    uint64_t p = segment.uDataOffset;
    for (size_t k = 0; k < variables.size(); ++k) {
      const std::string& name = variables[k].first;
      TqShmAddressMapItem item;
      std::memset(&item, 0, sizeof(item));
      item.u1Marker = kSHM_ITEM_MARKER;
      item.u1NameLength = static_cast<uint8_t>(name.size());
      item.u1Type = tqShmGetTypeForString(variables[k].second);
      item.uOffset = static_cast<uint32_t>(p);
      const uint64_t size = tqShmGetSizeForString(variables[k].second);
      item.uSize = static_cast<uint32_t>(size);
      SetField(item.cName, name);
      item.uCRC = CheckOf(item, &TqShmAddressMapItem::uCRC, kSHM_SEED_MAP_ITEM);
      const uint64_t itemOffset = nodeOffset + kSEGMENT_HEADER_SIZE + kMAP_ITEM_SIZE * k;
      // Items and data beyond the block only happen when the segment is too small; that is
      // reported below, and nothing is written outside the block meanwhile.
      if (RangeFits(szTargetSize, itemOffset, sizeof(item))) std::memcpy(pTarget + itemOffset, &item, sizeof(item));
      if (RangeFits(szTargetSize, p, size)) {
        Fill(pTarget + p, static_cast<uint8_t>((i * variables.size() + k + 1) % 256), size);
      }
      if (!gQuiet) {
        tqcore::CConsole::GetInstance().pout("#define %s_%s \t\t\t\t 0x%08XU\n", parsed.nodes[i].c_str(), name.c_str(),
                                             item.uOffset);
      }
      p += size;
    }
    const uint64_t used = p - nodeOffset;
    if (S < used) {
      tqcore::CConsole::GetInstance().perr("MAKE: Please, increase segment size: at least %zu or more.\n",
                                           static_cast<size_t>(used - S));
      return TQ_ERROR("Segment size too low");
    }
    Fill(pTarget + p, 0x2F, S - used);
    Fill(pTarget + nodeOffset + S, 0x49, I);
  }
  CExpected<bool, CError> generated = tqShmGenerateBulkCode(descriptor, "shm_bulk.h");
  if (generated.isError()) return generated.error();
  return true;
}

CExpected<bool, CError> tqShmValidate(const uint8_t* pShm, size_t szShm, const std::string& descriptor,
                                      TqShmValidationStructure* out) {
  TQ_TRACE_SCOPE("tqshm::tqShmValidate");
  TQ_BUG_IF(nullptr == pShm, "Pointer to SHM cannot be NULL");
  TQ_BUG_IF(0 == szShm, "Size of SHM cannot be 0");
  TQ_BUG_IF(nullptr == out, "Validation pointer cannot be NULL");
  if (pShm == nullptr || szShm == 0 || out == nullptr) return TQ_ERROR("Invalid arguments");
  if (descriptor.empty()) return TQ_ERROR("Empty descriptor");

  const uint32_t descriptorCheck = DescriptorCheck(descriptor);
  CExpected<uint64_t, CError> area = tqShmComputeSize(descriptor);
  if (area.isError()) return area.error();
  if (szShm < area.get()) return TQ_ERROR("Memory area size not enough");

  TqShmGlobalHeader header;
  if (!ReadAt(pShm, szShm, 0, &header)) return TQ_ERROR("Memory area size not enough");
  if (header.uMarker != kSHM_GLOBAL_MARKER) return TQ_ERROR("Not a TQSHM memory area");
  if (header.u1Version != kSHM_LAYOUT_VERSION) {
    tqcore::CConsole::GetInstance().perr("[SHM-VALIDATOR]: Warning, VERSION MISMATCH (FOUND: %x, CURRENT: %x)\n",
                                         header.u1Version, kSHM_LAYOUT_VERSION);
  }
  if (CheckOf(header, &TqShmGlobalHeader::uHeaderCRC, kSHM_SEED_GLOBAL_HEADER) != header.uHeaderCRC) {
    return TQ_ERROR("Global header corrupted");
  }
  if (header.u2NodeNum >= kSHM_MAX_NODES) return TQ_ERROR("Invalid node count");
  out->globalheader = header;

  // Everything below comes from the area: another process wrote it, so every offset and size is
  // bounded by the area before use and a repeated key is an error of the area, not of this code.
  for (uint32_t k = 0; k < header.u2NodeNum; ++k) {
    const TqShmNodeEntry& entry = header.nodelist[k];
    if (entry.uNodeOffset < kGLOBAL_HEADER_SIZE) return TQ_ERROR("Invalid offset");
    if (entry.uAppCRC == 0) return TQ_ERROR("Invalid application CRC");
    if (CheckOf(entry, &TqShmNodeEntry::uEntryCRC, kSHM_SEED_NODE_ENTRY) != entry.uEntryCRC) {
      return TQ_ERROR("Invalid node CRC");
    }
    TqShmSegmentHeader segment;
    if (!ReadAt(pShm, szShm, entry.uNodeOffset, &segment)) return TQ_ERROR("Segment out of bounds");
    if (segment.uMarker != kSHM_SEGMENT_MARKER) return TQ_ERROR("Invalid segment");
    if (segment.uNodeOffset != entry.uNodeOffset) return TQ_ERROR("Invalid offset for segment");
    if (segment.uDescriptorCRC != descriptorCheck) return TQ_ERROR("Descriptor CRC mismatch");
    const uint64_t nodeOffset = segment.uNodeOffset;
    if (segment.uSegmentSize < kSEGMENT_HEADER_SIZE || !RangeFits(szShm, nodeOffset, segment.uSegmentSize)) {
      return TQ_ERROR("Segment out of bounds");
    }
    if (segment.uAddressMapSize % kMAP_ITEM_SIZE != 0 ||
        segment.uAddressMapSize > segment.uSegmentSize - kSEGMENT_HEADER_SIZE ||
        segment.uDataOffset != nodeOffset + kSEGMENT_HEADER_SIZE + segment.uAddressMapSize) {
      return TQ_ERROR("Address map out of bounds");
    }

    const std::string nodeName = FieldText(entry.cNodeName);
    if (out->mapSegmentByName.count(nodeName) != 0) {
      return TQ_ERROR(FormatCut<256>("Node name \"%s\" already inserted", nodeName.c_str()).c_str());
    }
    if (out->mapSegmentByNodeID.count(segment.uNodeOffset) != 0) return TQ_ERROR("Node offset already inserted");
    if (out->mapNodeByID.count(segment.uNodeOffset) != 0) return TQ_ERROR("Node ID already inserted");
    out->mapSegmentByName.emplace(nodeName, segment);
    out->mapSegmentByNodeID.emplace(segment.uNodeOffset, segment);
    out->mapNodeByID.emplace(segment.uNodeOffset, nodeName);

    uint64_t lowest = UINT64_MAX;
    uint64_t highest = 0;
    const uint64_t segmentEnd = nodeOffset + segment.uSegmentSize;
    for (uint64_t i = 0; i < segment.uAddressMapSize / kMAP_ITEM_SIZE; ++i) {
      TqShmAddressMapItem item;
      std::memcpy(&item, pShm + nodeOffset + kSEGMENT_HEADER_SIZE + i * kMAP_ITEM_SIZE, sizeof(item));
      if (item.u1Marker != kSHM_ITEM_MARKER) return TQ_ERROR("Invalid address map item marker");
      if (CheckOf(item, &TqShmAddressMapItem::uCRC, kSHM_SEED_MAP_ITEM) != item.uCRC) {
        return TQ_ERROR("CRC error on address map item");
      }
      if (item.u1Type == 0) return TQ_ERROR("Undefined type");
      if (item.u1Type >= 13) return TQ_ERROR("Invalid type");
      // A variable lies in its own segment's data part, so that no access reaches another node.
      if (item.uOffset < segment.uDataOffset || item.uOffset > segmentEnd || item.uSize > segmentEnd - item.uOffset) {
        return TQ_ERROR("Variable out of bounds");
      }
      char qualified[256];
      std::snprintf(qualified, sizeof(qualified), "%s.%s", nodeName.c_str(), FieldText(item.cName).c_str());
      const std::string varnam(qualified);
      if (out->mapAddressByName.count(varnam) != 0) {
        return TQ_ERROR(FormatCut<256>("Variable name \"%s\" already inserted", varnam.c_str()).c_str());
      }
      if (out->mapValidAddress.count(item.uOffset) != 0) return TQ_ERROR("Address already inserted");
      out->mapAddressByName.emplace(varnam, item);
      out->mapValidAddress.emplace(item.uOffset, segment.uNodeOffset);
      out->mapVarNameByAddr.emplace(item.uOffset, varnam);
      out->mapVarSizeByAddr.emplace(item.uOffset, item.uSize);
      lowest = std::min<uint64_t>(lowest, item.uOffset);
      highest = std::max<uint64_t>(highest, item.uOffset);
    }
    if (out->mapAdRangeByNode.count(nodeName) != 0) return TQ_ERROR("Range for node name already inserted");
    out->mapAdRangeByNode.emplace(nodeName, std::make_pair(lowest, highest));
  }
  return true;
}

}  // namespace tqshm
