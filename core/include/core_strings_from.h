#pragma once
// Values read back from their text forms. The optional 1st argument after `count` is the
// number base of integer forms (unsigned int, 0 = automatic, 2 to 36; default 10). Integers
// follow strtol/strtoul/strtoll rules in the "C" locale (leading white space, sign, base
// prefixes, trailing characters ignored, saturation); 8- and 16-bit forms keep the low bits
// of the 32-bit reading. A text without a digit is an error whose message is the text.
// bool: true for exactly "YES", "TRUE", "true" or "1". A list "[a,b]" splits at commas
// without trimming; a text that is not a bracketed list gives an empty vector.
#include <cstdint>
#include <string>
#include <vector>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

template <typename T>
CExpected<T> FromString(const std::string& text, int count = 0, ...);

#define TQ_DECLARE_FROM_STRING(T) \
  template <>                     \
  TQCORE_API CExpected<T> FromString<T>(const std::string& text, int count, ...);

TQ_DECLARE_FROM_STRING(signed char)
TQ_DECLARE_FROM_STRING(short)
TQ_DECLARE_FROM_STRING(int)
TQ_DECLARE_FROM_STRING(long)
TQ_DECLARE_FROM_STRING(long long)
TQ_DECLARE_FROM_STRING(unsigned char)
TQ_DECLARE_FROM_STRING(unsigned short)
TQ_DECLARE_FROM_STRING(unsigned int)
TQ_DECLARE_FROM_STRING(unsigned long)
TQ_DECLARE_FROM_STRING(unsigned long long)
TQ_DECLARE_FROM_STRING(float)
TQ_DECLARE_FROM_STRING(double)
TQ_DECLARE_FROM_STRING(bool)
TQ_DECLARE_FROM_STRING(std::string)
TQ_DECLARE_FROM_STRING(std::vector<std::string>)

#undef TQ_DECLARE_FROM_STRING

}  // namespace tqcore
