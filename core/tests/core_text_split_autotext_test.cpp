// Split of a 256-byte text into an array of 256-byte texts: counts, kept entries, final separators.
#include <string>

#include "core_array_split_autotext.h"
#include "tq_test.h"

namespace {

using Parts = tqcore::CArray<tqcore::CAutoText<256>, 8>;

// Parts after resetting every entry to "#" (so untouched entries show).
std::string Cut(const char* text, const char* separator, uint64_t* pCount = nullptr) {
  Parts parts;
  for (size_t i = 0; i < parts.size(); ++i) parts.at(i) = "#";
  tqcore::CExpected<uint64_t> exp = tqcore::Split(tqcore::CAutoText<256>(text), tqcore::CConstText(separator), parts);
  if (exp.isError()) return std::string("E:") + exp.error().messageOnly();
  const uint64_t n = exp.get();
  if (pCount != nullptr) *pCount = n;
  std::string out = std::to_string(n) + ":";
  for (uint64_t i = 0; i < n; ++i) out += std::string(i ? "|" : "") + parts.at(i).cstring();
  return out;
}

TEST(CoreSplitAutoText, Table) {
  struct Case {
    const char* text;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"a.b.tif", ".", "3:a|b|tif"}, {"a.tif.", ".", "2:a|tif."}, {"a..", ".", "2:a|."},
      {"plain", ".", "1:#"},         {"plain.", ".", "1:#"},      {".x", ".", "2:#|x"},
      {"640 480", " ", "2:640|480"}, {"640  480", " ", "3:640|#|480"}, {"", ".", "1:#"},
      {"a::b", "::", "2:a|b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Cut(c.text, c.separator)) << c.text;
}

TEST(CoreSplitAutoText, TooManyPartsIsTheArraysReport) {
  EXPECT_REPORT(Cut("1.2.3.4.5.6.7.8.9", "."), "Array out of bounds");
}

}  // namespace
