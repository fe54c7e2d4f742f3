#pragma once
// Type names as texts: the registry and the operation tables key native types by a text cut
// from the compiler's name of GetTypeNameHelper<T>::GetTypeName, spaces removed.
#include <cstdint>
#include "core_export.h"

namespace tqcore {

// Cuts T out of "tqcore::GetTypeNameHelper<" T ">::GetTypeName" (compilers that spell the
// qualified name only). The last two arguments are not read. The result lives until exit.
TQCORE_API const char* VSExtractT(const char* name, const char* unused1, const char* unused2);

// Cuts T out of a signature followed by "[param = T]" or "[with param = T]" (g++ and clang
// spelling of __PRETTY_FUNCTION__), removes spaces and folds "std::vector<E, std::allocator<...>>"
// to "std::vector<E>". The result lives until exit.
TQCORE_API const char* ExtractT(const char* name, const char* param);

// The internal name of T: the same text for the same T in every library of one build.
template <typename T>
struct GetTypeNameHelper {
  static const char* GetTypeName() {
    static const char* const pName = ExtractT(__PRETTY_FUNCTION__, "T");
    return pName;
  }
};

// The type id of T; specialised for every type that the registry knows (see core_type_system.h).
template <typename T>
struct GetTypeIDHelper;

}  // namespace tqcore
