#pragma once
// Part of the "core_keyword_descriptor" module, kept in core_keyword_descriptor_enum.cpp with the
// module's regular expressions (compiled by core_regex_engine.cpp).
#include <string>

namespace tqcore::detail {

// Finds the first enumeration "enum[a|b|c]" in value, gives its alternatives ("a|b|c") and
// replaces it by "ENUM"; false, value untouched, when value has none.
bool TakeEnumeration(std::string& value, std::string& alternatives);

}  // namespace tqcore::detail
