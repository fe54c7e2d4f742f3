// The standard regular-expression engine is costly to compile, so the core compiles it in one
// file and every other file reaches it through core_regex_engine.h.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tq_test.h"

namespace {

bool IncludesRegex(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (tqtest::RegexMatch(line, R"(\s*#\s*include\s*<regex>.*)")) return true;
  }
  return false;
}

TEST(CoreRegexEngine, OnlyTheEngineFileIncludesTheStandardEngine) {
  const std::filesystem::path root = std::filesystem::path(TQ_SOURCE_DIR) / "core";
  if (!std::filesystem::is_directory(root / "src")) GTEST_SKIP() << "no core sources at " << root;
  std::vector<std::string> includers;
  for (const char* folder : {"src", "include"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (entry.is_regular_file() && IncludesRegex(entry.path()))
        includers.push_back(entry.path().lexically_relative(root).generic_string());
    }
  }
  EXPECT_EQ(std::vector<std::string>{"src/core_regex_engine.cpp"}, includers);
}

}  // namespace
