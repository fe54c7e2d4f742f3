#pragma once
// The property-collection maker: turns a text descriptor ("<FULLPATH>:<PUBLICTYPE>:<PARAMS>"
// per line) into a collection image, reads an image back into a tree of headers (Attach)
// and checks an image against a descriptor (Validate). Stateless; all operations are static.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"
#include "core_property_collection_types.h"

namespace tqcore {

class CProperties;

struct TQCORE_API CPropertyCollectionMaker {
  using CTreeInfo = CPropertyCollectionTypes::CTreeInfo;
  using CMapInfo = CPropertyCollectionTypes::CMapInfo;

  // Nested collections deeper than this below the root are refused by every operation, so a
  // crafted image or descriptor cannot exhaust the stack and every collection finds its root.
  static constexpr uint32_t kMAX_NESTING = 100;

  CPropertyCollectionMaker& operator=(const CPropertyCollectionMaker&) { return *this; }
  CPropertyCollectionMaker& operator=(CPropertyCollectionMaker&&) { return *this; }

  // Parses the descriptor into root (expected empty) and the parameter bag of each FULLPATH
  // as written (first line wins); the number of bytes the image needs.
  static CExpected<uint64_t> ParseDescriptor(const std::string& descriptor, CTreeInfo& root,
                                             std::map<std::string, CProperties>& params);
  static CExpected<uint64_t> ComputeSize(const std::string& descriptor);
  // Writes the image at pTarget; nothing is written when the target is too small.
  static CExpected<bool> Make(void* pTarget, uint64_t szTargetSize, const std::string& descriptor);
  // Reads an image and maps every collection and property path to its records in place.
  static CExpected<bool> Attach(void* pTarget, uint64_t szTargetSize, CMapInfo& mapInfo);
  // True when the image is exactly the one the descriptor describes; else the first difference.
  static CExpected<bool> Validate(const void* pTarget, uint64_t szTargetSize, const std::string& descriptor);
};

// The recursive steps of the maker, one per task.
TQCORE_API CExpected<bool> tqPropCollCollectionAddPropertyRecursive(CPropertyCollectionTypes::CTreeInfo& tree,
                                                                    const std::vector<std::string>& collectionPath,
                                                                    const std::string& name,
                                                                    const std::string& publicType,
                                                                    const CProperties& params);
TQCORE_API CExpected<bool> tqPropCollPDFill(const std::string& name, const std::string& publicType,
                                            const CProperties& params, CPropertyCollectionTypes::CPD& pd);
// The collection's image size; an error when a size does not fit 64 bits.
TQCORE_API CExpected<uint64_t> tqPropCollCollectionLayoutRecursive(CPropertyCollectionTypes::CTreeInfo& tree);
TQCORE_API CExpected<bool> tqPropCollCollectionMakeRecursive(CPropertyCollectionTypes::CTreeInfo& tree,
                                                             const std::vector<std::string>& path,
                                                             const std::map<std::string, CProperties>& params,
                                                             void* pTarget, uint64_t szTargetSize, uint64_t& szPos);
// Reads the collection whose header lies at szPos (an offset into the target); on success szPos
// is the first byte after its descriptor list. depth is the number of enclosing collections.
TQCORE_API CExpected<bool> tqPropCollCollectionAttachRecursive(CPropertyCollectionTypes::CTreeInfo& tree,
                                                               CPropertyCollectionTypes::CMapInfo& mapInfo,
                                                               void* pTarget, uint64_t szTargetSize, uint64_t& szPos,
                                                               const std::string& parentPath, uint32_t depth = 0);
TQCORE_API CExpected<bool> tqPropCollCollectionCompareRecursive(const CPropertyCollectionTypes::CTreeInfo& expected,
                                                                const CPropertyCollectionTypes::CTreeInfo& found,
                                                                const std::string& parentPath);

}  // namespace tqcore
