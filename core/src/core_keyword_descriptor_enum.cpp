// Part of the "core_keyword_descriptor" module (see core_keyword_descriptor_enum.h); it has no
// scopes of its own.
#include "core_keyword_descriptor_enum.h"

#include <regex>

namespace tqcore::detail {

bool TakeEnumeration(std::string& value, std::string& alternatives) {
  static const std::regex enumeration("enum\\[([a-zA-Z0-9_\\|]+)\\]", std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_search(value, match, enumeration)) return false;
  alternatives = match[1].str();
  value.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)), "ENUM");
  return true;
}

}  // namespace tqcore::detail
