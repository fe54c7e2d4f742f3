#pragma once
// Cutting and gluing std::string texts: split at a regular expression, join, trims.
#include <string>
#include <vector>
#include "core_export.h"

namespace tqcore {

// The pieces of text between matches of separator, an ECMAScript regular expression (a lone
// backslash stands for itself). Empty pieces between matches are kept, an empty rest after
// the last match is dropped, and a text without any match is one piece (also when empty).
// A separator that is not a valid regular expression is taken as literal text.
TQCORE_API std::vector<std::string> split(const std::string& text, const std::string& separator);
// The parts with separator between neighbours; parts and separator are taken up to their
// first zero byte, except that a single part is returned whole.
TQCORE_API std::string join(const std::vector<std::string>& parts, const std::string& separator);
TQCORE_API std::string ltrim(const std::string& text);
TQCORE_API std::string rtrim(const std::string& text);
TQCORE_API std::string trim(const std::string& text);

}  // namespace tqcore
