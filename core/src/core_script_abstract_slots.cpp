// Part of the "core_script_abstract" module (see core_script_abstract_slots.h); it has no scopes
// of its own.
#include "core_script_abstract_slots.h"

#include <regex>

namespace tqcore::detail {

std::vector<std::pair<std::string, std::string>> HelpSlots(const std::string& help) {
  static const std::regex kSlot(R"(([a-zA-Z0-9_\-@#]+):([a-zA-Z0-9_<>]+)=[A-Za-z0-9_\-\.\[\],<>]+)",
                                std::regex::ECMAScript);
  std::vector<std::pair<std::string, std::string>> slots;
  for (std::sregex_iterator it(help.begin(), help.end(), kSlot), end; it != end; ++it)
    slots.emplace_back((*it)[1], (*it)[2]);
  return slots;
}

}  // namespace tqcore::detail
