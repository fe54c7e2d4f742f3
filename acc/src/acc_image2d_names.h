#pragma once
// File-name cutting shared by the creator, the loader, the saver and the file handlers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acc_pixel_types.h"
#include "core_array.h"
#include "core_array_split_autotext.h"
#include "core_const_text.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_file_writer.h"
#include "core_text_auto.h"
#include "core_abort.h"
#include "core_trace.h"

namespace tqacc::detail {

using FileNameParts = tqcore::CArray<tqcore::CAutoText<256>, 64>;

// The texts in front of each separator, then the text after the last one when it is not empty.
inline std::vector<std::string> CutAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  if (parts.empty() && text.empty()) parts.push_back(std::string());
  return parts;
}

// A name with at least two dot parts whose last part is exactly one of the two words.
inline bool LastPartIs(const char* name, const char* lower, const char* upper) {
  const std::vector<std::string> parts = CutAt(name, '.');
  if (parts.size() < 2) return false;
  return parts.back() == lower || parts.back() == upper;
}

// The file handlers' name checks: a null name is a bug report with the given message.
inline bool NameGiven(const char* pStrFN, const char* message, const tqcore::CCoreTrace& ___ct) {
  if (nullptr != pStrFN) return true;
  TQ_BUG("nullptr == pStrFN", message);
  return false;
}
inline bool SupportedName(const char* pStrFN, const char* lower, const char* upper, const tqcore::CCoreTrace& ___ct) {
  return NameGiven(pStrFN, "Filename is NULL", ___ct) && LastPartIs(pStrFN, lower, upper);
}

// The name cut at its dots into parts (entries reset first); names that do not fit the parts
// (over 255 characters or 64 parts) are "Filename too long" instead of a bug report.
inline tqcore::CExpected<uint64_t> SplitFileName(const char* name, FileNameParts& parts,
                                                 const tqcore::CCoreTrace& ___ct) {
  const uint64_t length = std::strlen(name);
  uint64_t dots = 0;
  for (uint64_t i = 0; i < length; ++i) dots += (name[i] == '.') ? 1 : 0;
  if (length > 255 || dots >= parts.size()) return TQ_ERROR("Filename too long");
  for (uint64_t i = 0; i < parts.size(); ++i) parts.at(i) = "";
  return tqcore::Split(tqcore::CAutoText<256>(name), tqcore::CConstText("."), parts);
}

// The extension as the split sees it: the last part (empty for a name without a dot).
inline std::string LastSplitPart(const FileNameParts& parts, uint64_t count) {
  return (0 == count) ? std::string() : std::string(parts.at(count - 1).cstring());
}

// total pixel bytes of one colour, written through a pattern of 16384 pixels held on the stack:
// the colour's components 0 to depth - 1 in order, or zeros for 8-byte pixels.
inline tqcore::CExpected<bool> WriteFilled(tqcore::CFileWriter& writer, uint64_t depth,
                                           const CGenericColor<unsigned char>& colour, uint64_t total) {
  constexpr uint64_t kPATTERN_PIXELS = 16384;
  unsigned char pattern[kPATTERN_PIXELS * 8];
  const unsigned char value[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  if (depth > 4) {
    std::memset(pattern, 0, sizeof(pattern));
  } else {
    for (uint64_t i = 0; i < kPATTERN_PIXELS; ++i) std::memcpy(pattern + i * depth, value, depth);
  }
  return writer.fill(pattern, kPATTERN_PIXELS * depth, total);
}

}  // namespace tqacc::detail
