// Part of the "core_script_abstract" module (see core_script_abstract_slots.h); it has no scopes
// of its own.
#include "core_script_abstract_slots.h"

#include <utility>

#include "core_regex_engine.h"

namespace tqcore::detail {

std::vector<std::pair<std::string, std::string>> HelpSlots(const std::string& help) {
  static const CRegex kSlot(R"(([a-zA-Z0-9_\-@#]+):([a-zA-Z0-9_<>]+)=[A-Za-z0-9_\-\.\[\],<>]+)");
  std::vector<std::pair<std::string, std::string>> slots;
  for (CRegexMatch& slot : kSlot.searchAll(help)) slots.emplace_back(std::move(slot.groups[1]), std::move(slot.groups[2]));
  return slots;
}

}  // namespace tqcore::detail
