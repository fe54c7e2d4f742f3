#pragma once
// tqacc::SHierarchyDataNode: the one record by which readers, the loader, converters and
// writers describe a node of a hierarchical file (group, dataset or attribute). It crosses the
// plug-in boundary, so its layout is fixed byte for byte (984 bytes, natural alignment).
// Beside it, the translations of a node's storage type into the framework's type names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "acc_export.h"
#include "acc_pixel_types.h"

namespace tqcore {
class CBufferReader;
}

namespace tqacc {

struct SHierarchyDataNode {
  enum Type : uint8_t { UNKNOWN = 0, GROUP = 1, DATASET = 2, ATTRIBUTE = 3, UNSUPPORTED = 4 };

  // Groups and datasets: the object's path in the file ("." is the root group); attributes:
  // the attribute's own name (its owner is the group or dataset delivered just before it).
  char strPath[512] = {};
  uint64_t uReserved1 = 0;
  // "INT8" ... "INT64", "FLOAT32", "FLOAT64", "STRING" (signedness is bSigned).
  char strDataType[128] = {};
  uint64_t uReserved2 = 0;
  // Dimension sizes, slowest-varying first; only the first szRank entries mean anything.
  uint32_t uDims[64] = {};
  uint64_t uReserved3 = 0;
  // Attributes only: the value bytes, owned by the producer, valid while the node is delivered.
  tqcore::CBufferReader* pValue = nullptr;
  uint64_t szSizeInBytes = 0;
  uint64_t szRank = 0;
  uint64_t szCount = 0;
  Type type = UNKNOWN;
  uint32_t : 0;  // the flags word starts on its own 32-bit boundary
  uint32_t bSigned : 1 = 0;
  uint32_t bContiguous : 1 = 0;
  uint32_t uElementSize : 30 = 0;
  // File offset of a contiguous dataset's raw data, when the format gives one.
  uint64_t uOffset = 0;
  // Writer side: id of the core buffer that holds the data to write (0: none).
  uint64_t uBufferID = 0;
  uint64_t uReserved4 = 0;
};

static_assert(sizeof(SHierarchyDataNode) == 984, "the node record crosses the plug-in boundary");
static_assert(offsetof(SHierarchyDataNode, uDims) == 656 && offsetof(SHierarchyDataNode, pValue) == 920 &&
                  offsetof(SHierarchyDataNode, type) == 952 && offsetof(SHierarchyDataNode, uOffset) == 960,
              "the node record crosses the plug-in boundary");

// "UNKNOWN", "GROUP", "DATASET", "ATTRIBUTE", "UNSUPPORTED"; "undefined" for any other value.
TQACC_API const char* HDNodeTypeToString(SHierarchyDataNode::Type type);
// Internal type name of a storage name ("INT8" ... "UINT64", "FLOAT32", "FLOAT64", "STRING"),
// compared exactly; "undefined" for any other. The text lives as long as the process.
TQACC_API const char* HDTypeToFrameworkType(const char* storageName);
// The same for the node's storage name with its signedness ("U" prefix when bSigned is clear,
// except for "STRING").
TQACC_API std::string HDTypeToFrameworkTypeWithSign(const SHierarchyDataNode& node);
// Internal type name of the whole node: the element type for scalars, else a vector, vector of
// vectors, matrix, tensor or structured buffer of it; "undefined" when there is none.
TQACC_API std::string HDTypeToFrameworkTypeEx(const SHierarchyDataNode& node);
// The pixel type under which a dataset is shown as an image, with its sample description
// (all zero and UNDEF for elements that are neither integer nor floating-point).
TQACC_API std::pair<PixelTypeInfo, PixelType> HDTypeGuessPixelType(const SHierarchyDataNode& node);

}  // namespace tqacc
