// Part of the "core_strings" module (see core_strings_regex.h); it has no scopes of its own.
#include "core_strings_regex.h"

#include <regex>

namespace tqcore::detail {

bool RegexSplit(const std::string& text, const std::string& pattern, std::vector<std::string>& pieces) {
  pieces.clear();
  std::regex re;
  try {
    re.assign(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    return false;
  }
  for (std::sregex_token_iterator it(text.begin(), text.end(), re, -1), end; it != end; ++it)
    pieces.push_back(it->str());
  return true;
}

}  // namespace tqcore::detail
