#pragma once
// Helpers shared by the node statements of the scripted writer (attributes, datasets): the
// node's text fields, the statement's done flag, element counts and shapes read from tokens.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_scriptable_writer_impl.h"
#include "core_byte_string.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace tqacc {
constexpr size_t kHDPathField = sizeof(SHierarchyDataNode::strPath);

inline tqcore::CCoreServiceManager& HDServices() { return tqcore::CCoreServiceManager::GetInstance(); }

// Copies text with its terminator into a fixed field, cut to the field.
template <size_t N>
void HDCopyField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

inline void HDDone(ScriptItem& item) { item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM; }

// Product of the first rank dimensions (1 for rank 0); false when it overflows or passes
// the largest element count a statement makes or binds.
inline bool HDElementCount(const uint32_t* dims, uint64_t rank, uint64_t& count) {
  count = 1;
  for (uint64_t i = 0; i < rank; ++i) {
    if (dims[i] != 0 && count > kHDMaxElements / dims[i]) return false;
    count *= dims[i];
  }
  return count <= kHDMaxElements;
}

// RANK and the RANK dimension sizes from args[at], args[at+1] ... (signed conversions).
inline tqcore::CExpected<bool> HDReadShape(const tqcore::CCoreTrace& ___ct, const std::vector<std::string>& args, size_t at,
                 SHierarchyDataNode& node, size_t& next) {
  auto rank = tqcore::CByteString::CStringToInt64(args[at].c_str(), 10);
  if (rank.isError()) return rank.error();
  if (rank.get() < 0 || rank.get() > kHDMaxRank) return TQ_ERROR("RANK must be beetween 0 and 64");
  node.szRank = static_cast<uint64_t>(rank.get());
  std::memset(node.uDims, 0, sizeof(node.uDims));
  next = at + 1;
  for (uint64_t i = 0; i < node.szRank; ++i, ++next) {
    if (next >= args.size()) return TQ_ERROR("Required DIM info");
    auto dim = tqcore::CByteString::CStringToInt32(args[next].c_str(), 10);
    if (dim.isError()) return dim.error();
    node.uDims[i] = static_cast<uint32_t>(dim.get());
  }
  uint64_t count = 0;
  if (!HDElementCount(node.uDims, node.szRank, count)) return TQ_ERROR("Too many elements");
  return true;
}

}  // namespace tqacc
