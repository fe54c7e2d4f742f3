#pragma once
// Library-internal parts of the maker module.
#include <cstdint>
#include <string>

namespace tqshm {

// Size in bytes of a type word ("buffer_65536" gives 65536); 0 for a word that is not sized.
uint64_t tqShmGetSizeForString(const std::string& word);

}  // namespace tqshm
