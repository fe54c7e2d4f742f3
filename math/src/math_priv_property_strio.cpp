// Text form of single math vector properties ("p:vec3d=[1.5, -2, 3]"); lists are in
// math_priv_property_strio_list.cpp, so that neither half is a slow build unit.
#include "math_priv_property_strio_shared.h"

namespace tqcore {


template <typename E, std::size_t N>
CExpected<uint64_t> CPropertyStringIO<tqmath::Vec<E, N>>::fromstring(CProperties& properties, const std::string& key,
                                                                     const std::string& text,
                                                                     const std::string& separator) const {
  TQ_TRACE_MODULE("math_priv_property_strio");
  TQ_TRACE_SCOPE((TextIOName<"CPropertyStringIO", E, N, "fromstring">()));
  std::string inner;
  if (!BracketedInner(text, inner) || inner.empty()) return CExpected<uint64_t>(TQ_ERROR("Not a vector"));
  const std::vector<std::string> parts = split(inner, separator);
  auto v = ParseElements<E, N>(parts, parts.size());
  if (v.isError()) return CExpected<uint64_t>(v.error());
  // More numbers than the vector holds is not this type's text: refused, nothing written.
  if (parts.size() > N) return CExpected<uint64_t>(TQ_ERROR("Too many elements for the vector"));
  auto stored = PSet(properties, key, v.get());
  if (stored.isError()) return CExpected<uint64_t>(stored.error());
  return CExpected<uint64_t>(0);
}

template <typename E, std::size_t N>
CExpected<uint64_t> CPropertyStringIO<tqmath::Vec<E, N>>::tostring(const CProperties& properties, const std::string& key,
                                                                   const std::string& options, std::string& out) const {
  TQ_TRACE_MODULE("math_priv_property_strio");
  TQ_TRACE_SCOPE((TextIOName<"CPropertyStringIO", E, N, "tostring">()));
  SKeptError kept;
  const tqmath::Vec<E, N> v = PGet(properties, key, tqmath::Vec<E, N>{}, kept.handler());
  if (kept.bCalled) return CExpected<uint64_t>(kept.error);
  std::string separator;
  auto precision = VectorTextOptions(___ct, options, separator);
  if (precision.isError()) return CExpected<uint64_t>(precision.error());
  out = VectorText<E, N>(v, precision.get(), separator);
  return CExpected<uint64_t>(0);
}

}  // namespace tqcore

namespace tqmath::detail {

void RegisterValueTextIO() {
#define TQMATH_VALUE_TEXT(name, ...) \
  HandConverter<tqcore::CPropertyStringIO<__VA_ARGS__>, __VA_ARGS__>(&tqcore::CTypes::RegisterPropertyStringIO);
  TQMATH_MAIN_VECS(TQMATH_VALUE_TEXT)
#undef TQMATH_VALUE_TEXT
}

}  // namespace tqmath::detail
