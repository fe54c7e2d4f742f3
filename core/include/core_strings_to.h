#pragma once
// Text forms of values. Optional arguments follow `count` in a C variable list and are read
// only when count reaches their position:
//   1st unsigned int   digits after the decimal point (float, double and their vectors;
//                      default 0 for one value, 3 for a vector; skipped by integer forms)
//   2nd const char*    printf flags and width of integer forms ("05", "+"); only the flag
//                      characters "-+ #0", a width and a precision are taken
//   3rd const char*    separator of vector forms, used only when count is exactly 3 (","
//                      by default and for a null pointer)
// Numbers are written locale-independently and are never cut.
#include <cstdint>
#include <string>
#include <vector>
#include "core_export.h"

namespace tqcore {

template <typename T>
std::string ToString(const T& value, int count = 0, ...);

#define TQ_DECLARE_TO_STRING(T) \
  template <>                   \
  TQCORE_API std::string ToString<T>(const T& value, int count, ...);
#define TQ_DECLARE_TO_STRING_WITH_VECTOR(T) \
  TQ_DECLARE_TO_STRING(T)                   \
  TQ_DECLARE_TO_STRING(std::vector<T>)

TQ_DECLARE_TO_STRING_WITH_VECTOR(signed char)
TQ_DECLARE_TO_STRING_WITH_VECTOR(short)
TQ_DECLARE_TO_STRING_WITH_VECTOR(int)
TQ_DECLARE_TO_STRING_WITH_VECTOR(long)
TQ_DECLARE_TO_STRING_WITH_VECTOR(long long)
TQ_DECLARE_TO_STRING_WITH_VECTOR(unsigned char)
TQ_DECLARE_TO_STRING_WITH_VECTOR(unsigned short)
TQ_DECLARE_TO_STRING_WITH_VECTOR(unsigned int)
TQ_DECLARE_TO_STRING_WITH_VECTOR(unsigned long)
TQ_DECLARE_TO_STRING_WITH_VECTOR(unsigned long long)
TQ_DECLARE_TO_STRING_WITH_VECTOR(float)
TQ_DECLARE_TO_STRING_WITH_VECTOR(double)
TQ_DECLARE_TO_STRING_WITH_VECTOR(bool)
TQ_DECLARE_TO_STRING_WITH_VECTOR(std::string)

#undef TQ_DECLARE_TO_STRING_WITH_VECTOR
#undef TQ_DECLARE_TO_STRING

}  // namespace tqcore
