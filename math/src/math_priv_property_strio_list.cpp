// Text form of lists of math vectors ("l:vector<vec2i>=[[1,2], [3,4]]"); see
// math_priv_property_strio_shared.h.
#include "math_priv_property_strio_shared.h"

namespace tqcore {

template <typename E, std::size_t N>
CExpected<uint64_t> CPropertyStringIOVectorVec<E, N>::fromstring(CProperties& properties, const std::string& key,
                                                                 const std::string& text,
                                                                 const std::string& separator) const {
  TQ_TRACE_MODULE("math_priv_property_strio");
  TQ_TRACE_SCOPE((TextIOName<"CPropertyStringIOVectorVec", E, N, "fromstring">()));
  if (text.empty()) return CExpected<uint64_t>(TQ_ERROR("Empty input"));
  std::string inner;
  // "[]" is the text of an empty list and reads back as one.
  if (!BracketedInner(text, inner)) return CExpected<uint64_t>(TQ_ERROR("Not a vector"));
  std::vector<tqmath::Vec<E, N>> list;
  std::string content;
  for (std::size_t pos = 0; NextGroup(text, pos, content);) {
    // Items past the N-th are neither converted nor looked at.
    const std::vector<std::string> parts = split(content, separator);
    auto v = ParseElements<E, N>(parts, parts.size() < N ? parts.size() : N);
    if (v.isError()) return CExpected<uint64_t>(v.error());
    list.push_back(v.get());
  }
  auto stored = PSet(properties, key, list);
  if (stored.isError()) return CExpected<uint64_t>(stored.error());
  return CExpected<uint64_t>(0);
}

template <typename E, std::size_t N>
CExpected<uint64_t> CPropertyStringIOVectorVec<E, N>::tostring(const CProperties& properties, const std::string& key,
                                                               const std::string& options, std::string& out) const {
  TQ_TRACE_MODULE("math_priv_property_strio");
  TQ_TRACE_SCOPE((TextIOName<"CPropertyStringIOVectorVec", E, N, "tostring">()));
  std::vector<tqmath::Vec<E, N>> list;
  // An empty list has a bare header as its memory form, which the getter refuses.
  if (!HoldsEmptyList(properties, key, GetTypeIDHelper<std::vector<tqmath::Vec<E, N>>>::GetTypeID())) {
    SKeptError kept;
    list = PGet(properties, key, std::vector<tqmath::Vec<E, N>>{}, kept.handler());
    if (kept.bCalled) return CExpected<uint64_t>(kept.error);
  }
  std::string separator;
  auto precision = VectorTextOptions(___ct, options, separator);
  if (precision.isError()) return CExpected<uint64_t>(precision.error());
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& v : list) texts.push_back(VectorText<E, N>(v, precision.get(), ","));
  out = "[" + join(texts, separator) + "]";
  return CExpected<uint64_t>(0);
}

}  // namespace tqcore

namespace tqmath::detail {

namespace {
// The list converter is named by element type and size.
template <typename T>
struct ListTextIO;
template <typename E, std::size_t N>
struct ListTextIO<Vec<E, N>> {
  using type = tqcore::CPropertyStringIOVectorVec<E, N>;
};
}  // namespace

// Lists of the 26 vector types, then of the ten types that are stored only in lists.
void RegisterListTextIO() {
#define TQMATH_LIST_TEXT(name, ...)                                                     \
  HandConverter<ListTextIO<__VA_ARGS__>::type, std::vector<__VA_ARGS__>>( \
      &tqcore::CTypes::RegisterPropertyStringIO);
  TQMATH_MAIN_VECS(TQMATH_LIST_TEXT)
  TQMATH_EXTRA_VECS(TQMATH_LIST_TEXT, TQMATH_NONE)
#undef TQMATH_LIST_TEXT
}

}  // namespace tqmath::detail
