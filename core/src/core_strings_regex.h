#pragma once
// The regular-expression walk of split, in a file of its own; the engine itself is compiled only in
// core_regex_engine.cpp.
#include <string>
#include <vector>

namespace tqcore::detail {

// The pieces between the matches of an ECMAScript pattern (the token walk with -1); false, with
// no pieces, when the pattern is not a valid expression.
bool RegexSplit(const std::string& text, const std::string& pattern, std::vector<std::string>& pieces);

}  // namespace tqcore::detail
