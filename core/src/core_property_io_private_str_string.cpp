#include "core_property_io_private_str_string.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_trace.h"
#include "core_typed_io_names.h"

TQ_TRACE_MODULE("core_property_io_private_str_string");

namespace tqcore {

namespace {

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

// The bracketed form "[...]" with at least one character inside and no line break: the
// inner text, or false.
bool InnerOfVectorText(const std::string& text, std::string& inner) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  inner = text.substr(1, text.size() - 2);
  return true;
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

template <typename F>
bool ReadsBackAs(const std::string& text, F value) {
  F back{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  if (std::isnan(value)) return std::isnan(back) && (std::signbit(value) == std::signbit(back));
  return back == value && std::signbit(back) == std::signbit(value);
}

template <typename F>
std::string FloatTextImpl(F value, unsigned int precision, bool bExact) {
  // Fixed point needs up to 309 integer digits, a sign, a point and the decimals.
  std::string buf(330 + static_cast<size_t>(precision), '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(value), std::chars_format::fixed,
                         static_cast<int>(precision));
  std::string fixed(buf.data(), r.ptr);
  if (!bExact) return fixed;
  if (fixed.size() > 63) fixed.resize(63);
  if (ReadsBackAs<F>(fixed, value)) return fixed;
  char shortest[64];
  auto s = std::to_chars(shortest, shortest + sizeof(shortest), value);
  return std::string(shortest, s.ptr);
}

}  // namespace

std::string FloatText(double value, unsigned int precision, bool bExact) {
  return FloatTextImpl<double>(value, precision, bExact);
}
std::string FloatText(float value, unsigned int precision, bool bExact) {
  return FloatTextImpl<float>(value, precision, bExact);
}

template <typename T>
CExpected<uint64_t> CPropertyStringIO<T>::fromstring(CProperties& properties, const std::string& key,
                                                     const std::string& text, const std::string& /*separator*/) const {
  TQ_TRACE_SCOPE((TypedIOName<TagFrom, T>("tqcore::CPropertyStringIO", "::fromstring")));
  if constexpr (std::is_same_v<T, CBuffer>) {
    if (text.empty()) return CExpected<uint64_t>(TQ_ERROR("Empty buffer"));
    if (text.size() % 2 != 0) return CExpected<uint64_t>(TQ_ERROR("Odd number of hexadecimal digits"));
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return CExpected<uint64_t>(TQ_ERROR("Text is not hexadecimal"));
    CHeapBuffer buffer = CHeapBuffer::FromHex(text.c_str(), text.size(), 0, ___ct, __LINE__);
    if (buffer.isNIL()) return CExpected<uint64_t>(TQ_ERROR("Empty buffer"));
    auto expSet = PSet<CBuffer>(properties, key, buffer);
    if (expSet.isError()) return CExpected<uint64_t>(expSet.error());
    return CExpected<uint64_t>(0);
  } else {
    auto expValue = ParseValue<T>(text);
    if (expValue.isError()) return CExpected<uint64_t>(expValue.error());
    auto expSet = PSet<T>(properties, key, expValue.get());
    if (expSet.isError()) return CExpected<uint64_t>(expSet.error());
    return CExpected<uint64_t>(0);
  }
}

template <typename T>
CExpected<uint64_t> CPropertyStringIO<T>::tostring(const CProperties& properties, const std::string& key,
                                                   const std::string& /*options*/, std::string& out) const {
  TQ_TRACE_SCOPE((TypedIOName<TagTo, T>("tqcore::CPropertyStringIO", "::tostring")));
  CKeptError kept;
  T value = PGet<T>(properties, key, T{}, kept.handler());
  if (kept.bCalled) return CExpected<uint64_t>(kept.error);
  if constexpr (std::is_same_v<T, std::string>) {
    out = value;
  } else if constexpr (std::is_same_v<T, CBuffer>) {
    out = value.toHex();
  } else if constexpr (std::is_same_v<T, bool>) {
    out = value ? "YES" : "NO";
  } else {
    // Floating-point values get 40 decimals, or a form that reads back exactly when those
    // 40 decimals (cut at 63 characters) would change the number.
    out = NumberText<T>(value, 40, true);
  }
  return CExpected<uint64_t>(CountOf(value));
}

template <typename T>
CExpected<uint64_t> CPropertyStringIOVector<T>::fromstring(CProperties& properties, const std::string& key,
                                                           const std::string& text,
                                                           const std::string& separator) const {
  TQ_TRACE_SCOPE((TypedIOName<TagVecFrom, T>("tqcore::CPropertyStringIOVector", "::fromstring")));
  std::string inner;
  if (!InnerOfVectorText(text, inner)) return CExpected<uint64_t>(TQ_ERROR("Not a vector"));
  std::vector<std::string> pieces = split(inner, separator);
  if (pieces.empty()) return CExpected<uint64_t>(TQ_ERROR("Empty"));
  std::vector<T> values;
  values.reserve(pieces.size());
  for (const auto& piece : pieces) {
    auto expValue = ParseValue<T>(piece);
    if (expValue.isError()) return CExpected<uint64_t>(expValue.error());
    values.push_back(expValue.get());
  }
  auto expSet = PSet<std::vector<T>>(properties, key, values);
  if (expSet.isError()) return CExpected<uint64_t>(expSet.error());
  return CExpected<uint64_t>(0);
}

template <typename T>
CExpected<uint64_t> CPropertyStringIOVector<T>::tostring(const CProperties& properties, const std::string& key,
                                                         const std::string& options, std::string& out) const {
  TQ_TRACE_SCOPE((TypedIOName<TagVecTo, T>("tqcore::CPropertyStringIOVector", "::tostring")));
  std::vector<std::string> vopt = split(options, kOptionSeparator);
  if (vopt.size() < 3) {
    TQ_BUG("vopt.size() < 3", "Invalid option size");
    return CExpected<uint64_t>(TQ_ERROR("Invalid option size"));
  }
  auto expPrecision = FromString<unsigned int>(vopt[1], 1, 10u);
  if (expPrecision.isError()) {
    std::string strMsg = expPrecision.error().messageOnly();
    TQ_BUG("exp.isError()", strMsg.c_str());
    return CExpected<uint64_t>(TQ_ERROR(strMsg.c_str()));
  }
  const unsigned int uPrecision = expPrecision.get();
  const std::string& strSeparator = vopt[2];

  CKeptError kept;
  std::vector<T> values = PGet<std::vector<T>>(properties, key, std::vector<T>(), kept.handler());
  if (kept.bCalled) return CExpected<uint64_t>(kept.error);

  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += strSeparator;
    if constexpr (std::is_same_v<T, std::string>) {
      text += values[i];
    } else {
      text += NumberText<T>(values[i], uPrecision, uPrecision >= kExactPrecision);
    }
  }
  text += "]";
  out = std::move(text);
  return CExpected<uint64_t>(values.size());
}

#define TQ_STRIO_SCALAR(T) template class CPropertyStringIO<T>
#define TQ_STRIO_BOTH(T)   \
  TQ_STRIO_SCALAR(T);      \
  template class CPropertyStringIOVector<T>
TQ_STRIO_SCALAR(bool);
TQ_STRIO_SCALAR(CBuffer);
TQ_STRIO_BOTH(int8_t);
TQ_STRIO_BOTH(uint8_t);
TQ_STRIO_BOTH(int16_t);
TQ_STRIO_BOTH(uint16_t);
TQ_STRIO_BOTH(int32_t);
TQ_STRIO_BOTH(uint32_t);
TQ_STRIO_BOTH(int64_t);
TQ_STRIO_BOTH(uint64_t);
TQ_STRIO_BOTH(float);
TQ_STRIO_BOTH(double);
TQ_STRIO_BOTH(std::string);
#undef TQ_STRIO_BOTH
#undef TQ_STRIO_SCALAR

namespace {
template <typename T>
void RegisterScalarAndVector() {
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<T>::GetTypeName(), new CPropertyStringIO<T>());
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<std::vector<T>>::GetTypeName(), new CPropertyStringIOVector<T>());
}
}  // namespace

void RegisterCorePropertyStringIO() {
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<bool>::GetTypeName(), new CPropertyStringIO<bool>());
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<CBuffer>::GetTypeName(), new CPropertyStringIO<CBuffer>());
  RegisterScalarAndVector<int8_t>();
  RegisterScalarAndVector<uint8_t>();
  RegisterScalarAndVector<int16_t>();
  RegisterScalarAndVector<uint16_t>();
  RegisterScalarAndVector<int32_t>();
  RegisterScalarAndVector<uint32_t>();
  RegisterScalarAndVector<int64_t>();
  RegisterScalarAndVector<uint64_t>();
  RegisterScalarAndVector<float>();
  RegisterScalarAndVector<double>();
  RegisterScalarAndVector<std::string>();
}

}  // namespace tqcore
