#pragma once
// Records of a property-collection image (one position-independent block holding a tree of
// named, typed values) and the type codes that name a value's type inside it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

TQCORE_API extern const uint32_t kCOLLNAME_SIZE;  // 64
TQCORE_API extern const uint32_t kPROPNAME_SIZE;  // 64

struct TQCORE_API CPropertyCollectionTypes {
#pragma pack(push, 1)
  // Collection header, 112 bytes.
  struct TQCORE_API CFSH {
    uint32_t u32Marker;  // "TQHP"
    uint32_t u32Flags;
    uint64_t u64DataAreaSize;
    uint64_t u64LoDPOffset;
    uint64_t u64CreationTS;
    uint64_t u64UpdateTS;
    char cName[64];
    uint32_t u32CRC;
    uint32_t u32Reserved;
    static constexpr uint32_t kMARKER = 0x50485154u;
    bool isValid() const { return u32Marker == kMARKER; }
    int32_t crc32Compute() const;
    void crc32Update();
  };
  // Header of the list of property descriptors, 16 bytes.
  struct TQCORE_API CLoPDH {
    uint32_t u32Marker;  // "LoPD"
    uint32_t u32NoPD;
    uint32_t u32CRC;
    uint32_t u32Reserved;
    static constexpr uint32_t kMARKER = 0x44506F4Cu;
    bool isValid() const { return u32Marker == kMARKER; }
  };
  // Property descriptor, 120 bytes.
  struct TQCORE_API CPD {
    uint32_t u32Marker;  // "TQPD"
    uint32_t u32TypeCode;
    uint64_t u64Size;
    uint64_t u64MaxSize;
    uint64_t u64Offset;
    uint64_t u64MinValue;
    uint64_t u64MaxValue;
    char cName[64];
    uint32_t u32Flags;
    uint32_t u32Reserved;
    static constexpr uint32_t kMARKER = 0x44505154u;
    static constexpr uint32_t kARRAY_FLAG = 0x80000000u;
    bool isValid() const { return u32Marker == kMARKER; }
    uint32_t crc32Compute() const;
    bool isArray() const { return (u32Flags & kARRAY_FLAG) != 0; }
    void setIsArray() { u32Flags |= kARRAY_FLAG; }
    std::string typeInternal() const;
    std::string typePublic() const;
  };
  // Property value header, 8 bytes, right before each value area.
  struct TQCORE_API CPVH {
    uint32_t u32Marker;  // "TQPV"
    uint32_t u32CRC;
    static constexpr uint32_t kMARKER = 0x56505154u;
    bool isValid() const { return u32Marker == kMARKER; }
  };
#pragma pack(pop)

  // One collection as the maker builds it from a descriptor or reads it back from an image.
  struct CTreeInfo {
    CFSH FSH;
    CLoPDH LoPDH;
    std::vector<CPD> vPD;                // image order
    std::vector<CTreeInfo> vCollections;  // nested collections, in image order
  };
  // Result of an attach: paths mapped to the records where they lie in the image.
  struct CMapInfo {
    std::map<std::string, CFSH*> mapFSH;  // collection path -> its header
    std::map<std::string, CPD*> mapPD;    // every descriptor, nested collections included
    std::map<std::string, CPVH*> mapPVH;  // plain properties only
  };
};

static_assert(sizeof(CPropertyCollectionTypes::CFSH) == 112);
static_assert(sizeof(CPropertyCollectionTypes::CLoPDH) == 16);
static_assert(sizeof(CPropertyCollectionTypes::CPD) == 120);
static_assert(sizeof(CPropertyCollectionTypes::CPVH) == 8);

class CTypes;
class CProperties;

class TQCORE_API CPropertyCollectionHelper {
 public:
  static uint32_t GetCodedForTypePublic(const std::string& publicName);
  static uint32_t GetCodedForTypeInternal(const std::string& internalName);
  static std::string GetTypeInternalForCoded(const uint32_t& code);
  static std::string GetTypePublicForCoded(const uint32_t& code);
  // Cuts one descriptor line "<FULLPATH>:<PUBLICTYPE>:<PARAMS>": fullPath and publicType are the
  // first two fields, name the last "/" component of the path and parentPath the components
  // before it (outermost first); PARAMS (which may hold ":") are "|"-separated properties in
  // the "key:type=value" text form, each set into params. The first failing item ends the call
  // with its error; outputs filled before a failure keep their values.
  static CExpected<bool> GetInfoForDescriptor(const std::string& descriptor, std::string& fullPath,
                                              std::vector<std::string>& parentPath, std::string& name,
                                              std::string& publicType, CProperties& params);

 protected:
  // Called by the type registry for every registration, aliases and repeats included.
  static void RegisteredType(const std::string& publicName, const std::string& internalName);
  friend class CTypes;
};

}  // namespace tqcore
