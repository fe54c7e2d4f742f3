#pragma once
// The described variable space: the descriptor language, the type words, the byte layout of an
// area and the three whole-area operations (size, maker, validator).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_error.h"
#include "core_expected.h"
#include "shm_export.h"

namespace tqshm {

// Type codes stored in one byte of an address map item; 13 and above are invalid.
enum MapItemType : uint8_t {
  kUNDEF = 0,
  kUINT64 = 1,
  kINT64 = 2,
  kUINT32 = 3,
  kINT32 = 4,
  kUINT16 = 5,
  kINT16 = 6,
  kUINT8 = 7,
  kINT8 = 8,
  kREAL32 = 9,
  kREAL64 = 10,
  kSTRING = 11,
  kBUFFER = 12,
};

#pragma pack(push, 1)
struct TqShmNodeEntry {
  uint16_t u2NodeIndex;
  uint16_t u2Reserved;
  uint32_t uNodeOffset;
  uint32_t uAppCRC;
  uint32_t uEntryCRC;
  char cNodeName[16];
};

struct TqShmGlobalHeader {
  uint32_t uMarker;
  uint16_t u2NodeNum;
  uint8_t u1Version;
  uint8_t u1Reserved;
  uint32_t uHeaderCRC;
  TqShmNodeEntry nodelist[128];
};

struct TqShmSegmentHeader {
  uint32_t uMarker;
  uint32_t uDescriptorCRC;
  uint32_t uSegmentSize;
  uint32_t uReserved;
  uint32_t uReadCount;
  uint32_t uWriteCount;
  int64_t u8Time;
  uint32_t uAddressMapSize;
  uint32_t uNodeOffset;
  uint32_t uSegmentCRC;
  uint32_t uWriterID;
  uint32_t uDataOffset;
  uint32_t uReserved2;
};

struct TqShmAddressMapItem {
  uint8_t u1Marker;
  uint8_t u1NameLength;
  uint8_t u1Type;
  uint8_t u1Reserved;
  uint32_t uOffset;
  uint32_t uCRC;
  uint32_t uSize;
  char cName[32];
};
#pragma pack(pop)

static_assert(sizeof(TqShmNodeEntry) == 32);
static_assert(sizeof(TqShmGlobalHeader) == 4108);
static_assert(sizeof(TqShmSegmentHeader) == 56);
static_assert(sizeof(TqShmAddressMapItem) == 48);

constexpr uint32_t kSHM_GLOBAL_MARKER = 0x454D4853u;   // "SHME"
constexpr uint32_t kSHM_SEGMENT_MARKER = 0x4D474553u;  // "SEGM"
constexpr uint8_t kSHM_ITEM_MARKER = 0x41u;            // "A"
constexpr uint8_t kSHM_LAYOUT_VERSION = 0xAAu;
constexpr uint32_t kSHM_SEED_GLOBAL_HEADER = 0xDAADB00Bu;
constexpr uint32_t kSHM_SEED_NODE_ENTRY = 0x5EEDDEADu;
constexpr uint32_t kSHM_SEED_MAP_ITEM = 0xEABB0BABu;
constexpr uint32_t kSHM_SEED_SEGMENT = 0xA0B1C2D3u;
constexpr uint32_t kSHM_SEED_DESCRIPTOR = 0x5EEDDEADu;
constexpr uint32_t kSHM_MAX_NODES = 128;  // table entries; at most 127 in use

// Lookup tables of a validated area; the caller passes them empty.
struct TqShmValidationStructure {
  TqShmGlobalHeader globalheader;
  std::map<std::string, TqShmSegmentHeader> mapSegmentByName;
  std::map<uint32_t, TqShmSegmentHeader> mapSegmentByNodeID;
  std::map<std::string, TqShmAddressMapItem> mapAddressByName;
  std::map<std::string, std::pair<uint64_t, uint64_t>> mapAdRangeByNode;
  std::map<uint32_t, std::string> mapNodeByID;
  std::map<uint64_t, uint64_t> mapValidAddress;
  std::map<uint64_t, std::string> mapVarNameByAddr;
  std::map<uint64_t, uint64_t> mapVarSizeByAddr;
};

// Parses a descriptor into caller-owned outputs (appended to, never cleared). Result: the area size.
TQSHM_API tqcore::CExpected<uint64_t, tqcore::CError> tqShmParseDescriptor(
    const std::string& descriptor, std::map<std::string, uint32_t>& nodeChecks,
    std::map<std::string, std::string>& mapPropTypes, std::vector<std::string>& nodes,
    std::vector<std::string>& variableNames, uint64_t& segmentSize, uint64_t& interleaveSize,
    uint64_t& ordering);

// Type code of a type word ("buffer_65536" gives 12); unknown words give 0.
TQSHM_API MapItemType tqShmGetTypeForString(const std::string& word);
// Type word of a code (9 and 10 give "real32" and "real64"); codes above 12 give "undef".
TQSHM_API std::string tqShmGetStringForType(MapItemType type);

// The built-in descriptor of the two-peer space (PEER_A, PEER_B with A_2_B and B_2_A).
TQSHM_API const std::string& tqShmDefaultDescriptor();

TQSHM_API tqcore::CExpected<uint64_t, tqcore::CError> tqShmComputeSize(const std::string& descriptor);
TQSHM_API tqcore::CExpected<bool, tqcore::CError> tqShmMake(uint8_t* pTarget, size_t szTargetSize,
                                                           const std::string& descriptor);
TQSHM_API tqcore::CExpected<bool, tqcore::CError> tqShmValidate(const uint8_t* pShm, size_t szShm,
                                                               const std::string& descriptor,
                                                               TqShmValidationStructure* out);
// C declaration of a variable ("tqchar_t A_2_B[65536];"), or only its C type when name is empty;
// empty for an unknown type word.
TQSHM_API std::string tqShmGetCDeclForString(const std::string& name, const std::string& type);
// Writes the bulk-access header of a descriptor (see shm_bulk_kit.h); does nothing in quiet mode.
TQSHM_API tqcore::CExpected<bool, tqcore::CError> tqShmGenerateBulkCode(const std::string& descriptor,
                                                                       const std::string& path);

// Switches the maker's definition lines and header generation off (true) or on.
TQSHM_API void tqShmMakerEnableQuitedMode(bool quiet);

}  // namespace tqshm
