#pragma once
// Readable type texts of fastlets: the registry keeps each operation's type as the compiler's
// name with the blanks removed; ManipulateFastletType rewrites it into declaration form (fixed
// replacements, then every registered manipulator in ascending name order) and lists the
// function's result and arguments as ("O" | "I", type) pairs: the result and arguments taken
// by non-constant reference are outputs, every other argument an input.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"

namespace tqacc {

using FastletTypeIO = std::vector<std::pair<std::string, std::string>>;
using FastletTypeManipulator = std::function<std::string(const std::string&, FastletTypeIO&)>;

// The rewritten text; io gets the result and argument pairs appended.
TQACC_API std::string ManipulateFastletType(const std::string& type, FastletTypeIO& io);
// A name already registered keeps its manipulator (a line on the console's error output).
TQACC_API void RegisterFastletTypeManipulator(const std::string& name, const FastletTypeManipulator& manipulator);
TQACC_API void UnregisterFastletTypeManipulator(const std::string& name);

}  // namespace tqacc
