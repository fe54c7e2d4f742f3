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
#include "core_service_serdes_properties.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_trace.h"
#include "core_typed_io_names.h"
#include "core_property_io_private_str_string_shared.h"

TQ_TRACE_MODULE("core_property_io_private_str_string");

namespace tqcore {

CCoreTraceModule& strio::Module() { return ___cm; }

using namespace strio;

namespace {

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

bool BracketedInner(const std::string& text, std::string& inner) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  inner = text.substr(1, text.size() - 2);
  return true;
}

CExpected<unsigned int> VectorTextOptions(const CCoreTrace& ___ct, const std::string& options,
                                          std::string& separator) {
  std::vector<std::string> vopt = split(options, kOptionSeparator);
  if (vopt.size() < 3) {
    TQ_BUG("vopt.size() < 3", "Invalid option size");
    return CExpected<unsigned int>(TQ_ERROR("Invalid option size"));
  }
  auto expPrecision = FromString<unsigned int>(vopt[1], 1, 10u);
  if (expPrecision.isError()) {
    std::string strMsg = expPrecision.error().messageOnly();
    TQ_BUG("exp.isError()", strMsg.c_str());
    return CExpected<unsigned int>(TQ_ERROR(strMsg.c_str()));
  }
  separator = vopt[2];
  return expPrecision;
}

bool HoldsEmptyList(const CProperties& properties, const std::string& key, uint32_t listTypeID) {
  if (!properties.contains(key)) return false;
  auto [tid, pBlock, size] = CPropertyAccessHelper::get(properties, key);
  if (tid != listTypeID || pBlock == nullptr || size < sizeof(Pack)) return false;
  Pack pack;
  std::memcpy(&pack, pBlock, sizeof(pack));
  return pack.uM == kPACK_VECTOR && pack.szN == 0;
}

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

#define TQ_STRIO_SCALAR(T) template class CPropertyStringIO<T>
TQ_STRIO_SCALAR(bool);
TQ_STRIO_SCALAR(CBuffer);
TQ_STRIO_SCALAR(int8_t);
TQ_STRIO_SCALAR(uint8_t);
TQ_STRIO_SCALAR(int16_t);
TQ_STRIO_SCALAR(uint16_t);
TQ_STRIO_SCALAR(int32_t);
TQ_STRIO_SCALAR(uint32_t);
TQ_STRIO_SCALAR(int64_t);
TQ_STRIO_SCALAR(uint64_t);
TQ_STRIO_SCALAR(float);
TQ_STRIO_SCALAR(double);
TQ_STRIO_SCALAR(std::string);
#undef TQ_STRIO_SCALAR

namespace {
template <typename T>
void RegisterScalarAndVector() {
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<T>::GetTypeName(), new CPropertyStringIO<T>());
  RegisterVector<T>();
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
