// Text form of vector property values ("[" elements joined by a separator "]"). Part of the
// text converters' module (see core_property_io_private_str_string.cpp); a file of its own so
// that neither half is a slow build unit.
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_property_io_private_str_string_shared.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_typed_io_names.h"

// Scopes and errors of this file belong to the converters' one trace module.
static ::tqcore::CCoreTraceModule& ___cm = ::tqcore::strio::Module();

namespace tqcore {

using namespace strio;

template <typename T>
CExpected<uint64_t> CPropertyStringIOVector<T>::fromstring(CProperties& properties, const std::string& key,
                                                           const std::string& text,
                                                           const std::string& separator) const {
  TQ_TRACE_SCOPE((TypedIOName<TagVecFrom, T>("tqcore::CPropertyStringIOVector", "::fromstring")));
  std::string inner;
  if (!BracketedInner(text, inner)) return CExpected<uint64_t>(TQ_ERROR("Not a vector"));
  // "[]" is the text of an empty list: it reads back as one, so such a list survives a save.
  std::vector<std::string> pieces;
  if (!inner.empty()) {
    pieces = split(inner, separator);
    if (pieces.empty()) return CExpected<uint64_t>(TQ_ERROR("Empty"));
  }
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
  std::string strSeparator;
  auto expPrecision = VectorTextOptions(___ct, options, strSeparator);
  if (expPrecision.isError()) return CExpected<uint64_t>(expPrecision.error());
  const unsigned int uPrecision = expPrecision.get();

  std::vector<T> values;
  if (!HoldsEmptyList(properties, key, GetTypeIDHelper<std::vector<T>>::GetTypeID())) {
    CKeptError kept;
    values = PGet<std::vector<T>>(properties, key, std::vector<T>(), kept.handler());
    if (kept.bCalled) return CExpected<uint64_t>(kept.error);
  }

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

template <typename T>
void strio::RegisterVector() {
  CTypes::RegisterPropertyStringIO(GetTypeNameHelper<std::vector<T>>::GetTypeName(), new CPropertyStringIOVector<T>());
}

#define TQ_STRIO_VECTOR(T)                       \
  template class CPropertyStringIOVector<T>; \
  template void strio::RegisterVector<T>()
TQ_STRIO_VECTOR(int8_t);
TQ_STRIO_VECTOR(uint8_t);
TQ_STRIO_VECTOR(int16_t);
TQ_STRIO_VECTOR(uint16_t);
TQ_STRIO_VECTOR(int32_t);
TQ_STRIO_VECTOR(uint32_t);
TQ_STRIO_VECTOR(int64_t);
TQ_STRIO_VECTOR(uint64_t);
TQ_STRIO_VECTOR(float);
TQ_STRIO_VECTOR(double);
TQ_STRIO_VECTOR(std::string);
#undef TQ_STRIO_VECTOR

}  // namespace tqcore
