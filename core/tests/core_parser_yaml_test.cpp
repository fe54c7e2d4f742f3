#include <string>

#include "core_buffer.h"
#include "core_parser_yaml.h"
#include "core_properties.h"
#include "support/core_parser_nil_inputs.h"
#include "tq_test.h"

namespace {

tqcore::CBuffer View(const std::string& s) { return tqcore::CBuffer::AssumeInside(s.data(), s.size(), s.size()); }

TEST(ParserYAML, AnyTextGivesZero) {
  tqcore::CProperties props;
  tqcore::CParserYAML& yaml = tqcore::CParserYAML::CreateInstance(props);
  EXPECT_FALSE(yaml.isNIL());
  for (const char* text : {"key: value\nlist:\n  - a\n", "{{{ not yaml"}) {
    auto r = yaml.parse(View(text));
    ASSERT_FALSE(r.isError());
    EXPECT_EQ(0u, r.get());
  }
  auto direct = yaml.parse("", 0);
  ASSERT_FALSE(direct.isError());
  EXPECT_EQ(0u, direct.get());
  tqtest::ExpectNilInputsRefused(yaml);
  tqcore::CParserYAML::DestroyInstance(yaml);
  EXPECT_REPORT(tqcore::CParserYAML::DestroyInstance(yaml), "Unallocated parser");
}

}  // namespace
