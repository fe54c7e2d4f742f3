#pragma once
// The acceleration library's version record. Loading the library enters it in the core's
// sub-framework table as "ACC".
#include <cstdint>
#include <vector>

#include "acc_export.h"
#include "core_type_system.h"

namespace tqacc {

class CInfo {
 public:
  TQACC_API static const CInfo& GetInstance();
  TQACC_API uint32_t versionNumber() const;      // 9.12.0.0 = 0x090C0000
  TQACC_API const char* versionString() const;   // "9.12.0-" and the build tag; same pointer every call
  TQACC_API const char* tagString() const;       // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQACC_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQACC_API CInfo& operator=(const CInfo&);

 private:
  TQACC_API CInfo();
  TQACC_API CInfo(const CInfo&);
};

}  // namespace tqacc

namespace tqacc {

class CImage2D;
class CImage3D;
class CHDLoaderRef;
class CShape;
struct SHierarchyDataNode;

// Tags that give buffer contents a registered type (a dataset read as a matrix of doubles...);
// they carry no data.
template <typename T>
struct CMatrix {};
template <typename T>
struct CTensor {};
template <typename T>
struct CStructuredBuffer {};

}  // namespace tqacc

// The type ids of the library's value types (600 to 629); stored files and the core link
// carry them.
namespace tqcore {
TQ_CORE_TYPE_ID(tqacc::CImage2D, 600);
TQ_CORE_TYPE_ID(tqacc::CHDLoaderRef, 601);
TQ_CORE_TYPE_ID(tqacc::CImage3D, 602);
TQ_CORE_TYPE_ID(tqacc::SHierarchyDataNode, 603);
TQ_CORE_TYPE_ID(tqacc::CShape, 604);
TQ_CORE_TYPE_ID(std::vector<tqacc::CShape>, 629);
#define TQACC_TAG_TYPE_IDS(Tag, first)             \
  TQ_CORE_TYPE_ID(tqacc::Tag<double>, first);      \
  TQ_CORE_TYPE_ID(tqacc::Tag<float>, first + 1);   \
  TQ_CORE_TYPE_ID(tqacc::Tag<int64_t>, first + 2); \
  TQ_CORE_TYPE_ID(tqacc::Tag<int32_t>, first + 3)
TQACC_TAG_TYPE_IDS(CMatrix, 605);
TQACC_TAG_TYPE_IDS(CTensor, 615);
TQACC_TAG_TYPE_IDS(CStructuredBuffer, 625);
#undef TQACC_TAG_TYPE_IDS
#define TQACC_TAG_TYPE_IDS_SMALL(Tag, first)        \
  TQ_CORE_TYPE_ID(tqacc::Tag<int16_t>, first);      \
  TQ_CORE_TYPE_ID(tqacc::Tag<int8_t>, first + 1);   \
  TQ_CORE_TYPE_ID(tqacc::Tag<uint64_t>, first + 2); \
  TQ_CORE_TYPE_ID(tqacc::Tag<uint32_t>, first + 3); \
  TQ_CORE_TYPE_ID(tqacc::Tag<uint16_t>, first + 4); \
  TQ_CORE_TYPE_ID(tqacc::Tag<uint8_t>, first + 5)
TQACC_TAG_TYPE_IDS_SMALL(CMatrix, 609);
TQACC_TAG_TYPE_IDS_SMALL(CTensor, 619);
#undef TQACC_TAG_TYPE_IDS_SMALL
}  // namespace tqcore
