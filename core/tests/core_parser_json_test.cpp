#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_parser_json.h"
#include "core_properties.h"
#include "support/core_parser_nil_inputs.h"
#include "tq_test.h"

namespace {

using tqcore::CParserJSON;

struct CJsonFixture {
  tqcore::CProperties props;
  CParserJSON& parser = CParserJSON::CreateInstance(props);
  ~CJsonFixture() { CParserJSON::DestroyInstance(parser); }
};

tqcore::CBuffer View(const std::string& s) { return tqcore::CBuffer::AssumeInside(s.data(), s.size(), s.size()); }

struct SCase {
  const char* text;
  uint64_t tokens;      // when error is null
  const char* error;
};

TEST(ParserJSON, TokenCountsAndErrors) {
  const SCase kCases[] = {
      {"", 0, nullptr},
      {"   \n", 0, nullptr},
      {"{}", 1, nullptr},
      {"{\"a\":\"b\"}", 3, nullptr},
      {"[]", 1, nullptr},
      {"[1, \"two\", {\"three\": [3]}]", 7, nullptr},
      {"{\"e\":\"\"}", 3, nullptr},
      {"{\"a\":[1}", 0, "Corrupted input"},
      {"{\"a\":1]", 0, "Corrupted input"},
      {"[tr\x01ue]", 0, "Corrupted input"},
      {"{\"a\":\"\\q\"}", 0, "Corrupted input"},
      {"{\"a\":1", 0, "Incomplete input"},
      {"[1, [2, 3]", 0, "Incomplete input"},
      {"{\"a\":\"unterminated", 0, "Incomplete input"},
  };
  CJsonFixture f;
  for (const SCase& c : kCases) {
    auto r = f.parser.parse(c.text, std::char_traits<char>::length(c.text));
    if (nullptr == c.error) {
      ASSERT_FALSE(r.isError()) << c.text << ": " << r.error().messageOnly();
      EXPECT_EQ(c.tokens, r.get()) << c.text;
    } else {
      ASSERT_TRUE(r.isError()) << c.text;
      EXPECT_STREQ(c.error, r.error().messageOnly()) << c.text;
    }
  }
}

TEST(ParserJSON, LongStringValueAndBufferForms) {
  CJsonFixture f;
  const std::string text = "{\"long\":\"" + std::string(1000, 'y') + "\"}";
  auto r = f.parser.parse(View(text));
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(3u, r.get());
  tqtest::ExpectNilInputsRefused(f.parser);
  auto nil = f.parser.parse(tqcore::CBuffer::NIL());
  ASSERT_TRUE(nil.isError());
  EXPECT_STREQ("tqcore::CParserJSON::parse", nil.error().function());
  EXPECT_STREQ("core_parser_json", nil.error().module());
}

// Every file that jq accepts parses.
TEST(ParserJSON, CorpusAcceptedByJqParses) {
  const std::string dir = std::string(TQ_SOURCE_DIR) + "/core/tests/data/json";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(nullptr, d);
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") files.push_back(dir + "/" + name);
  }
  closedir(d);
  ASSERT_FALSE(files.empty());
  CJsonFixture f;
  for (const auto& path : files) {
    const auto jq = tqtest::RunProcess({"/usr/bin/jq", "empty", path});
    ASSERT_EQ(0, jq.exitCode) << path << ": " << jq.err;
    const std::string text = tqtest::ReadFile(path);
    auto r = f.parser.parse(View(text));
    ASSERT_FALSE(r.isError()) << path << ": " << r.error().messageOnly();
    EXPECT_GT(r.get(), 0u) << path;
  }
}

uint64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

// A small text takes a token area of its own size, not hundreds of megabytes.
TEST(ParserJSON, SmallTextAllocatesLittle) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer shadow memory dominates the resident size";
#endif
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // peak resident size back to the current one
  }
  const uint64_t before = StatusKiB("VmRSS");
  CJsonFixture f;
  for (int i = 0; i < 3; ++i) {
    auto r = f.parser.parse("[1,2,3,4]", 10);
    ASSERT_FALSE(r.isError());
    EXPECT_EQ(5u, r.get());
  }
  const uint64_t peak = StatusKiB("VmHWM");
  EXPECT_LT(peak, before + 16 * 1024) << "peak " << peak << " KiB, before " << before << " KiB";
}

}  // namespace
