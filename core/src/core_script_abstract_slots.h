#pragma once
// Part of the "core_script_abstract" module, kept in core_script_abstract_slots.cpp with the
// module's regular expressions (compiled by core_regex_engine.cpp).
#include <string>
#include <utility>
#include <vector>

namespace tqcore::detail {

// The slot declarations of a keyword's help text ("name:type=value"), as (name, type), in the
// order of the text.
std::vector<std::pair<std::string, std::string>> HelpSlots(const std::string& help);

}  // namespace tqcore::detail
