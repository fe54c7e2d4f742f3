// Regular-expression oracles of the tests, compiled once (see tq_test.h).
#include <regex>
#include <string>
#include <vector>

#include "tq_test.h"

namespace tqtest {

namespace {
bool RegexRun(bool whole, const std::string& text, const std::string& pattern, std::vector<std::string>* groups) {
  const std::regex re(pattern, std::regex::ECMAScript);
  std::smatch m;
  const bool found = whole ? std::regex_match(text, m, re) : std::regex_search(text, m, re);
  if (found && groups != nullptr) {
    groups->clear();
    for (const auto& g : m) groups->push_back(g.str());
  }
  return found;
}
}  // namespace

bool RegexMatch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups) {
  return RegexRun(true, text, pattern, groups);
}

bool RegexSearch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups) {
  return RegexRun(false, text, pattern, groups);
}

std::vector<std::string> RegexSplit(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern, std::regex::ECMAScript);
  std::vector<std::string> out;
  for (std::sregex_token_iterator it(text.begin(), text.end(), re, -1), end; it != end; ++it) out.push_back(it->str());
  return out;
}

}  // namespace tqtest
