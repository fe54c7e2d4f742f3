#include "core_strings_from.h"

#include <cstdarg>
#include <type_traits>

#include "core_byte_string.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_strings_from");

namespace tqcore {

namespace {

unsigned ReadBase(int count, va_list ap) { return count >= 1 ? va_arg(ap, unsigned) : 10u; }

// The reading of the C library routine of T's family, narrowed to T (low bits kept).
template <typename T>
CExpected<T> ReadNumber(const std::string& text, unsigned base) {
  const char* p = text.c_str();
  auto via = [&] {
    if constexpr (std::is_same_v<T, float>) return CByteString::CStringToReal32(p);
    else if constexpr (std::is_same_v<T, double>) return CByteString::CStringToReal64(p);
    else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) return CByteString::CStringToInt32(p, base);
    else if constexpr (std::is_signed_v<T>) return CByteString::CStringToInt64(p, base);
    else if constexpr (sizeof(T) <= 4) return CByteString::CStringToUInt32(p, base);
    else return CByteString::CStringToUInt64(p, base);
  }();
  if (via.isError()) return CExpected<T>(via.error());
  return static_cast<T>(via.get());
}

template <typename T>
CExpected<T> Read(const std::string& text, unsigned base) {
  if constexpr (std::is_same_v<T, bool>) {
    return text == "YES" || text == "TRUE" || text == "true" || text == "1";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return text;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    // The whole text must be "[" + at least one character other than CR or LF + "]".
    if (text.size() < 3 || text.front() != '[' || text.back() != ']' ||
        text.find_first_of("\r\n") != std::string::npos)
      return std::vector<std::string>();
    return split(text.substr(1, text.size() - 2), ",");
  } else {
    return ReadNumber<T>(text, base);
  }
}

}  // namespace

#define TQ_DEFINE_FROM_STRING(T)                                            \
  template <>                                                               \
  CExpected<T> FromString<T>(const std::string& text, int count, ...) { \
    va_list ap;                                                             \
    va_start(ap, count);                                                    \
    const unsigned base = (std::is_integral_v<T> && !std::is_same_v<T, bool>) ? ReadBase(count, ap) : 0u; \
    va_end(ap);                                                             \
    return Read<T>(text, base);                                             \
  }

TQ_DEFINE_FROM_STRING(signed char)
TQ_DEFINE_FROM_STRING(short)
TQ_DEFINE_FROM_STRING(int)
TQ_DEFINE_FROM_STRING(long)
TQ_DEFINE_FROM_STRING(long long)
TQ_DEFINE_FROM_STRING(unsigned char)
TQ_DEFINE_FROM_STRING(unsigned short)
TQ_DEFINE_FROM_STRING(unsigned int)
TQ_DEFINE_FROM_STRING(unsigned long)
TQ_DEFINE_FROM_STRING(unsigned long long)
TQ_DEFINE_FROM_STRING(float)
TQ_DEFINE_FROM_STRING(double)
TQ_DEFINE_FROM_STRING(bool)
TQ_DEFINE_FROM_STRING(std::string)
TQ_DEFINE_FROM_STRING(std::vector<std::string>)

}  // namespace tqcore
