// Shared by the files of the text converters of math vector properties: the register functions
// in math_priv_property_strio.cpp, and the converters themselves, compiled by element family in
// math_priv_property_strio_<family>.cpp (one family per file keeps each a quick build unit).
// Text form of math vector properties and of lists of them, as property files carry them
// ("p:vec3d=[1.5, -2, 3]", "l:vector<vec2i>=[[1,2], [3,4]]"). Every text the writers produce
// reads back as the same values. Lines can be long (a list of many vectors on one line), so
// the texts are checked and scanned by hand, in one pass, never with a regular expression
// over the whole line.
#pragma once
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core_error.h"
#include "core_properties.h"
#include "core_property_io_private_str_string.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_strings_to.h"
#include "core_trace.h"
#include "math_names.h"
#include "math_type_io.h"

namespace tqcore {

// One vector property as text: "[" elements joined by the separator "]".
template <typename E, std::size_t N>
class CPropertyStringIO<tqmath::Vec<E, N>> : public CAbstractPropertyStringIO {
 public:
  CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                 const std::string& separator) const override;
  CExpected<uint64_t> tostring(const CProperties& properties, const std::string& key, const std::string& options,
                               std::string& out) const override;
};

// A list of vectors as text: "[[e,e], [e,e]]", the separator between the vectors.
template <typename E, std::size_t N>
class CPropertyStringIOVectorVec : public CAbstractPropertyStringIO {
 public:
  CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                 const std::string& separator) const override;
  CExpected<uint64_t> tostring(const CProperties& properties, const std::string& key, const std::string& options,
                               std::string& out) const override;
};

namespace {

using tqmath::detail::DigitsOf;
using tqmath::detail::FixedText;
using tqmath::detail::Joined;
using tqmath::detail::TypeSpelling;

// "tqcore::<Class><E,N>::<Member>", as the trace names of these converters are spelled.
template <FixedText Class, typename E, std::size_t N, FixedText Member>
constexpr const char* TextIOName() {
  return Joined<FixedText{"tqcore::"}, Class, FixedText{"<"}, TypeSpelling<E>::value, FixedText{","}, DigitsOf<N>(),
                FixedText{">::"}, Member>::value.data();
}

// Text of one element: integers in decimal, floating elements with the decimals asked for,
// or the exact short form where those decimals would change the value.
template <typename E>
std::string ElementText(E value, unsigned int precision) {
  if constexpr (std::is_floating_point_v<E>) return FloatText(value, precision, true);
  else return ToString<E>(value, 0);
}

// Elements of one vector from the parts of its text: parts beyond the first n are the
// caller's business; elements without a part stay zero. The conversion's own error on failure.
template <typename E, std::size_t N>
CExpected<tqmath::Vec<E, N>> ParseElements(const std::vector<std::string>& parts, std::size_t n) {
  tqmath::Vec<E, N> v{};
  for (std::size_t i = 0; i < n && i < N; ++i) {
    auto exp = FromString<E>(parts[i], 0);
    if (exp.isError()) return CExpected<tqmath::Vec<E, N>>(exp.error());
    v.m_v[i] = exp.get();
  }
  return CExpected<tqmath::Vec<E, N>>(v);
}

// Length of the group token at j: a digit, sign, point, blank or comma, an exponent mark after
// a digit or point, or the words the writer uses for infinities and NaNs; 0 for anything else.
inline std::size_t GroupTokenAt(const std::string& text, std::size_t j) {
  const char c = text[j];
  if ((c >= '0' && c <= '9') || c == ',' || c == '+' || c == '-' || c == '.' || c == ' ') return 1;
  if ((c == 'e' || c == 'E') && j > 0 && (std::isdigit(static_cast<unsigned char>(text[j - 1])) || text[j - 1] == '.'))
    return 1;
  for (const char* word : {"infinity", "inf", "nan"}) {
    const std::size_t len = std::strlen(word);
    if (text.size() - j >= len && ::strncasecmp(text.c_str() + j, word, len) == 0) return len;
  }
  return 0;
}

// The next bracketed vector from pos on: "[" one or more group tokens "]". Brackets around
// anything else are passed over. On success pos is just after the group's "]".
inline bool NextGroup(const std::string& text, std::size_t& pos, std::string& content) {
  while ((pos = text.find('[', pos)) != std::string::npos) {
    std::size_t j = pos + 1;
    while (j < text.size()) {
      const std::size_t k = GroupTokenAt(text, j);
      if (k == 0) break;
      j += k;
    }
    if (j > pos + 1 && j < text.size() && text[j] == ']') {
      content.assign(text, pos + 1, j - pos - 1);
      pos = j + 1;
      return true;
    }
    ++pos;
  }
  return false;
}

// Keeps the error that a read hands to its handler.
struct SKeptError {
  bool bCalled = false;
  CError error;
  CPropertyErrorHandler handler() {
    return [this](const std::string&, const CError& e) {
      bCalled = true;
      error = e;
    };
  }
};

template <typename E, std::size_t N>
std::string VectorText(const tqmath::Vec<E, N>& v, unsigned int precision, const std::string& separator) {
  std::vector<std::string> items;
  items.reserve(N);
  for (std::size_t i = 0; i < N; ++i) items.push_back(ElementText<E>(v.m_v[i], precision));
  return "[" + join(items, separator) + "]";
}

}  // namespace

}  // namespace tqcore

// The members of the two converters, compiled only in the family files (see
// TQMATH_COMPILE_TEXT_FAMILY below); the register functions never instantiate them.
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

// The families of element types, one file each (about eight converters per file).
enum class ETextFamily { kInt, kUInt, kShort, kUShort, kWide, kByte, kFloat, kDouble };

template <typename E>
constexpr ETextFamily TextFamilyOf() {
  if constexpr (std::is_same_v<E, float>) return ETextFamily::kFloat;
  else if constexpr (std::is_same_v<E, double>) return ETextFamily::kDouble;
  else if constexpr (sizeof(E) == 8) return ETextFamily::kWide;
  else if constexpr (sizeof(E) == 4) return std::is_signed_v<E> ? ETextFamily::kInt : ETextFamily::kUInt;
  else if constexpr (sizeof(E) == 2) return std::is_signed_v<E> ? ETextFamily::kShort : ETextFamily::kUShort;
  else return ETextFamily::kByte;
}

// The converter of a single vector and of a list of vectors.
template <typename T>
struct TextIOOf;
template <typename E, std::size_t N>
struct TextIOOf<Vec<E, N>> {
  static constexpr ETextFamily kFamily = TextFamilyOf<E>();
  using single = tqcore::CPropertyStringIO<Vec<E, N>>;
  using list = tqcore::CPropertyStringIOVectorVec<E, N>;
};

// Where one converter is compiled: make() exists only for the family of its element type and
// is defined only in that family's file, so every converter is compiled once, there.
template <typename Converter, ETextFamily F, bool kMine>
struct STextUnit {};
template <typename Converter, ETextFamily F>
struct STextUnit<Converter, F, true> {
  static tqcore::CAbstractPropertyStringIO* make();  // null when it cannot be allocated
};

template <typename T>
using SingleTextUnit = STextUnit<typename TextIOOf<T>::single, TextIOOf<T>::kFamily, true>;
template <typename T>
using ListTextUnit = STextUnit<typename TextIOOf<T>::list, TextIOOf<T>::kFamily, true>;

}  // namespace tqmath::detail

// The body of one family's file, which defines TQMATH_TEXT_FAMILY first: the converters of
// every vector type whose elements are of that family (single values of the main list, lists of
// all), and nothing for the others.
#define TQMATH_SINGLE_TEXT_UNIT(name, ...)                                                 \
  template struct tqmath::detail::STextUnit<tqmath::detail::TextIOOf<__VA_ARGS__>::single, \
                                            TQMATH_TEXT_FAMILY,                            \
                                            tqmath::detail::TextIOOf<__VA_ARGS__>::kFamily == TQMATH_TEXT_FAMILY>;
#define TQMATH_LIST_TEXT_UNIT(name, ...)                                                 \
  template struct tqmath::detail::STextUnit<tqmath::detail::TextIOOf<__VA_ARGS__>::list, \
                                            TQMATH_TEXT_FAMILY,                          \
                                            tqmath::detail::TextIOOf<__VA_ARGS__>::kFamily == TQMATH_TEXT_FAMILY>;
#define TQMATH_COMPILE_TEXT_FAMILY()                                                         \
  template <typename Converter, tqmath::detail::ETextFamily G>                               \
  tqcore::CAbstractPropertyStringIO* tqmath::detail::STextUnit<Converter, G, true>::make() { \
    return new (std::nothrow) Converter();                                                   \
  }                                                                                          \
  TQMATH_MAIN_VECS(TQMATH_SINGLE_TEXT_UNIT)                                                  \
  TQMATH_MAIN_VECS(TQMATH_LIST_TEXT_UNIT)                                                    \
  TQMATH_EXTRA_VECS(TQMATH_LIST_TEXT_UNIT, TQMATH_NONE)
