#pragma once
// Pieces shared by the two files of the text converters (scalars in
// core_property_io_private_str_string.cpp, vectors in core_property_io_private_str_string_vector.cpp):
// one trace module, the value parsing and the number texts.
#include <charconv>
#include <functional>
#include <string>
#include <type_traits>

#include "core_error.h"
#include "core_expected.h"
#include "core_property_io_private_str_string.h"
#include "core_strings_from.h"
#include "core_trace.h"

namespace tqcore::strio {

// The converters' one trace module (defined with the scalar converters).
CCoreTraceModule& Module();

// Tags of the qualified operation names (trace scopes and error origins).
struct TagFrom;
struct TagTo;
struct TagVecFrom;
struct TagVecTo;

constexpr const char* kOptionSeparator = "___#___";
// The precision from which a vector's floating-point elements are written so that they read
// back as the same number (property files are saved with 18).
constexpr unsigned int kExactPrecision = 18;

// Text of one number (integers: plain decimal; floats: fixed point with the decimals).
template <typename T>
std::string NumberText(T value, unsigned int precision, bool bExact) {
  if constexpr (std::is_floating_point_v<T>) {
    return FloatText(value, precision, bExact);
  } else {
    char buf[32];
    // int8/int16 are widened with their sign, unsigned types with zeros: to_chars prints the
    // number, never a character.
    auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value));
    return std::string(buf, r.ptr);
  }
}

// Error handler for PGet that remembers the first error it is given.
struct CKeptError {
  bool bCalled = false;
  CError error;
  std::function<void(const std::string&, const CError&)> handler() {
    return [this](const std::string&, const CError& e) {
      if (!bCalled) {
        bCalled = true;
        error = e;
      }
    };
  }
};

// Parses one element or scalar text by the rules of the scalar of T.
template <typename T>
CExpected<T> ParseValue(const std::string& text) {
  if constexpr (std::is_same_v<T, std::string>) {
    return CExpected<T>(text);
  } else if constexpr (std::is_same_v<T, bool>) {
    return CExpected<T>(text == "YES" || text == "TRUE" || text == "true" || text == "1");
  } else if constexpr (std::is_floating_point_v<T>) {
    return FromString<T>(text, 0);
  } else {
    return FromString<T>(text, 1, 10u);
  }
}

template <typename T>
uint64_t CountOf(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.size();
  } else if constexpr (std::is_same_v<T, CBuffer>) {
    return value.countInBytes();
  } else {
    return sizeof(T);
  }
}

// Registers the vector converter of T (defined with the vector converters).
template <typename T>
void RegisterVector();

}  // namespace tqcore::strio
