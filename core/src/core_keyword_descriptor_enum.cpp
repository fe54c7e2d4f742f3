// Part of the "core_keyword_descriptor" module (see core_keyword_descriptor_enum.h); it has no
// scopes of its own.
#include "core_keyword_descriptor_enum.h"

#include <utility>

#include "core_regex_engine.h"

namespace tqcore::detail {

bool TakeEnumeration(std::string& value, std::string& alternatives) {
  static const CRegex enumeration("enum\\[([a-zA-Z0-9_\\|]+)\\]");
  CRegexMatch match;
  if (!enumeration.search(value, match)) return false;
  alternatives = std::move(match.groups[1]);
  value.replace(match.position, match.length, "ENUM");
  return true;
}

}  // namespace tqcore::detail
