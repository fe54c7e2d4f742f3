#include "core_strings_to.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core_format.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_strings_to");

namespace tqcore {

namespace {

struct SOptions {
  unsigned digits;
  const char* flags;
  const char* separator;
};

// Integer flags become part of a printf format: only flag characters, a width and a precision
// of at most four digits each are taken, anything else is ignored.
bool AcceptableFlags(const char* f) {
  size_t i = 0;
  while (f[i] != '\0' && std::strchr("-+ #0", f[i]) != nullptr) ++i;
  auto digits = [&] {
    const size_t first = i;
    while (std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    return i - first <= 4;
  };
  if (!digits()) return false;
  if (f[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return f[i] == '\0' && i <= 24;
}

SOptions ReadOptions(int count, va_list ap, unsigned defaultDigits) {
  SOptions o{defaultDigits, "", ","};
  if (count >= 1) o.digits = va_arg(ap, unsigned);
  if (count >= 2) {
    const char* f = va_arg(ap, const char*);
    if (f != nullptr && AcceptableFlags(f)) o.flags = f;
  }
  if (count == 3) {
    const char* s = va_arg(ap, const char*);
    if (s != nullptr) o.separator = s;
  }
  return o;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename V>
std::string FormatInteger(const char* specFormat, const char* flags, V v) {
  char spec[32];
  TqF(spec, sizeof(spec), specFormat, flags);
  char small[64];
  const int n = std::snprintf(small, sizeof(small), spec, v);
  if (n < 0) return std::string();
  if (size_t(n) < sizeof(small)) return std::string(small, size_t(n));
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec, v);
  out.resize(size_t(n));
  return out;
}
#pragma GCC diagnostic pop

// printf "%.<digits>f" in the "C" locale, never cut. A double has at most 1074 significant
// fraction digits; further digits are zeros (capped at 65535 digits in all).
std::string FormatReal(double v, unsigned digits) {
  constexpr unsigned kExactDigits = 1074;
  const unsigned exact = std::min(digits, kExactDigits);
  std::string out(320 + exact + 8, '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, int(exact));
  out.resize(size_t(r.ptr - out.data()));
  if (digits > exact && std::isfinite(v)) out.append(std::min(digits, 65535u) - exact, '0');
  return out;
}

template <typename T>
std::string Format(const T& v, const SOptions& o) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "YES" : "NO";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatReal(double(v), o.digits);
  } else if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) <= sizeof(int)) return FormatInteger("%%%sd", o.flags, int(v));
    else return FormatInteger("%%%slld", o.flags, static_cast<long long>(v));
  } else {
    if constexpr (sizeof(T) <= sizeof(unsigned)) return FormatInteger("%%%su", o.flags, unsigned(v));
    else return FormatInteger("%%%sllu", o.flags, static_cast<unsigned long long>(v));
  }
}

template <typename E>
std::string Format(const std::vector<E>& values, const SOptions& o) {
  TQ_TRACE_SCOPE("tqcore::ToString");
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const E& e : values) {
    if constexpr (std::is_same_v<E, std::string>) texts.push_back("\"" + e + "\"");
    else texts.push_back(Format(E(e), o));
  }
  return join({"[", join(texts, o.separator), "]"}, "");
}

template <typename T>
struct DefaultDigits : std::integral_constant<unsigned, 0> {};
template <typename E>
struct DefaultDigits<std::vector<E>> : std::integral_constant<unsigned, 3> {};

}  // namespace

#define TQ_DEFINE_TO_STRING(T)                                                 \
  template <>                                                                  \
  std::string ToString<T>(const T& value, int count, ...) {                    \
    va_list ap;                                                                \
    va_start(ap, count);                                                       \
    const SOptions options = ReadOptions(count, ap, DefaultDigits<T>::value);  \
    va_end(ap);                                                                \
    return Format(value, options);                                             \
  }
#define TQ_DEFINE_TO_STRING_WITH_VECTOR(T) \
  TQ_DEFINE_TO_STRING(T)                   \
  TQ_DEFINE_TO_STRING(std::vector<T>)

TQ_DEFINE_TO_STRING_WITH_VECTOR(signed char)
TQ_DEFINE_TO_STRING_WITH_VECTOR(short)
TQ_DEFINE_TO_STRING_WITH_VECTOR(int)
TQ_DEFINE_TO_STRING_WITH_VECTOR(long)
TQ_DEFINE_TO_STRING_WITH_VECTOR(long long)
TQ_DEFINE_TO_STRING_WITH_VECTOR(unsigned char)
TQ_DEFINE_TO_STRING_WITH_VECTOR(unsigned short)
TQ_DEFINE_TO_STRING_WITH_VECTOR(unsigned int)
TQ_DEFINE_TO_STRING_WITH_VECTOR(unsigned long)
TQ_DEFINE_TO_STRING_WITH_VECTOR(unsigned long long)
TQ_DEFINE_TO_STRING_WITH_VECTOR(float)
TQ_DEFINE_TO_STRING_WITH_VECTOR(double)
TQ_DEFINE_TO_STRING_WITH_VECTOR(bool)
TQ_DEFINE_TO_STRING_WITH_VECTOR(std::string)

}  // namespace tqcore
