// Part of the "core_strings" module (see core_strings_regex.h); it has no scopes of its own.
#include "core_strings_regex.h"

#include <stdexcept>

#include "core_regex_engine.h"

namespace tqcore::detail {

bool RegexSplit(const std::string& text, const std::string& pattern, std::vector<std::string>& pieces) {
  pieces.clear();
  CRegex re;
  try {
    re.assign(pattern);
  } catch (const std::runtime_error&) {  // the engine's std::regex_error: not a valid expression
    return false;
  }
  pieces = re.split(text);
  return true;
}

}  // namespace tqcore::detail
