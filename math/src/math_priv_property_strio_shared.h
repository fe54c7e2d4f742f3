// Shared by the two files of the text converters (single vectors in math_priv_property_strio.cpp,
// lists in math_priv_property_strio_list.cpp). Text form of math vector properties and of lists of them, as property files carry them
// ("p:vec3d=[1.5, -2, 3]", "l:vector<vec2i>=[[1,2], [3,4]]"). Every text the writers produce
// reads back as the same values. Lines can be long (a list of many vectors on one line), so
// the texts are checked and scanned by hand, in one pass, never with a regular expression
// over the whole line.
#pragma once
#include <cctype>
#include <cstring>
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
