#pragma once
// Spelling of value types in the qualified names that the typed converters give their trace
// scopes and errors ("tqcore::CScalarBufferSetter<int>::set"). Core types use their fixed
// spellings; any other type (math vectors...) uses its internal type name.
#include <cstdint>
#include <string>
#include <vector>

#include "core_type_name.h"

namespace tqcore {

class CBuffer;

template <typename T>
struct TypedIOSpelling {
  static const char* Get() { return GetTypeNameHelper<T>::GetTypeName(); }
};
#define TQ_TYPED_IO_SPELLING(T, SPELLING)               \
  template <>                                           \
  struct TypedIOSpelling<T> {                           \
    static const char* Get() { return SPELLING; }       \
  }
TQ_TYPED_IO_SPELLING(bool, "bool");
TQ_TYPED_IO_SPELLING(int8_t, "signed char");
TQ_TYPED_IO_SPELLING(uint8_t, "unsigned char");
TQ_TYPED_IO_SPELLING(int16_t, "short");
TQ_TYPED_IO_SPELLING(uint16_t, "unsigned short");
TQ_TYPED_IO_SPELLING(int32_t, "int");
TQ_TYPED_IO_SPELLING(uint32_t, "unsigned int");
TQ_TYPED_IO_SPELLING(int64_t, "__int64");
TQ_TYPED_IO_SPELLING(uint64_t, "unsigned __int64");
TQ_TYPED_IO_SPELLING(float, "float");
TQ_TYPED_IO_SPELLING(double, "double");
TQ_TYPED_IO_SPELLING(std::string, "std::string");
TQ_TYPED_IO_SPELLING(CBuffer, "tqcore::CBuffer");
#undef TQ_TYPED_IO_SPELLING

// "prefix<spelling>suffix", built once per instance and kept for the life of the process
// (trace scopes keep the pointer).
template <typename Tag, typename T>
const char* TypedIOName(const char* prefix, const char* suffix) {
  static const std::string* pName = new std::string(std::string(prefix) + "<" + TypedIOSpelling<T>::Get() + ">" + suffix);
  return pName->c_str();
}

}  // namespace tqcore
