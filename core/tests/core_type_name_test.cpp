#include <random>
#include <string>
#include <vector>

#include "core_type_name.h"
#include "tq_test.h"

namespace {

// The type-name extraction as a regular-expression search: the reference the hand-written
// parser must agree with.
std::string Reference(const std::string& name, const std::string& param) {
  std::string text;
  std::vector<std::string> match;
  if (tqtest::RegexSearch(name, ".+\\[(?:with\\s+)?" + param + "\\s+=\\s+(.+)\\]", &match)) text = match[1];
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  auto blank = [](char c) { return c == '\t' || c == '\v' || c == '\f'; };
  size_t b = 0, e = out.size();
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  out = out.substr(b, e - b);
  std::vector<std::string> vmatch;
  if (tqtest::RegexSearch(out, "std::vector<(.+),\\s*std::allocator<.+>>", &vmatch)) out = "std::vector<" + vmatch[1] + ">";
  return out;
}

TEST(ExtractT, CompilerSpellings) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"static const char* tqcore::GetTypeNameHelper<T>::GetTypeName() [with T = unsigned int]", "unsignedint"},
      {"static const char* f() [with T = std::vector<int, std::allocator<int> >]", "std::vector<int>"},
      {"static const char* f() [with T = std::map<int, float>; U = int]", "std::map<int,float>;U=int"},
      {"static const char* f() [with T = tqmath::Vec<double, 3>]", "tqmath::Vec<double,3>"},
      {"static const char* f() [T = char]", "char"},
      {"void a[3]() [with T = x]", "x"},
      {"no list at all", ""},
      {"[with T = first]", ""},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(expected, tqcore::ExtractT(name.c_str(), "T")) << name;
    EXPECT_EQ(Reference(name, "T"), expected) << name;
  }
}

// Random names made of the pieces that matter to the search agree with the reference, for a
// parameter name and for none.
TEST(ExtractT, AgreesWithTheRegularExpressionOnGeneratedNames) {
  const std::vector<std::string> pieces = {"[", "]", "with", " ", "\t", "T", "U", "=", "x", ",", ">", ">>",
                                           "std::vector<", "std::allocator<", "int", "; ", "  "};
  std::mt19937 rng(12345);
  for (int i = 0; i < 6000; ++i) {
    std::string name;
    const int count = 1 + static_cast<int>(rng() % 14);
    for (int k = 0; k < count; ++k) name += pieces[rng() % pieces.size()];
    // The cache is keyed by the name alone, so the two parameter names get names of their own.
    for (const std::string& param : {std::string("T"), std::string()}) {
      const std::string keyed = (param.empty() ? "p:" : "q:") + name;
      ASSERT_EQ(Reference(keyed, param), tqcore::ExtractT(keyed.c_str(), param.c_str()))
          << "[" << keyed << "] param [" << param << "]";
    }
  }
}

}  // namespace
