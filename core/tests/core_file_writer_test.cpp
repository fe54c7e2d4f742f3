#include <string>

#include "core_file_writer.h"
#include "tq_test.h"

namespace {

using tqcore::CFileWriter;

const unsigned char* Bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(CFileWriter, FillRepeatsThePattern) {
  struct Case {
    uint64_t total;
    std::string expected;
  } cases[] = {{8, "abcabcab"}, {2, "ab"}, {0, ""}, {6, "abcabc"}};
  for (const auto& c : cases) {
    const std::string path = tqtest::TempDir() + "/fill.bin";
    {
      CFileWriter writer(path.c_str(), 0);
      ASSERT_FALSE(writer.isNIL());
      auto result = writer.fill(Bytes("abc"), 3, c.total);
      ASSERT_FALSE(result.isError()) << result.error().message();
    }
    EXPECT_EQ(c.expected, tqtest::ReadFile(path)) << c.total;
  }
}

TEST(CFileWriter, ModesTruncateOrAppend) {
  const std::string path = tqtest::TempDir() + "/modes.txt";
  tqtest::WriteFile(path, "old");
  CFileWriter writer;
  ASSERT_FALSE(writer.open(path.c_str(), CFileWriter::kOPEN_APPEND).isError());
  ASSERT_FALSE(writer.print("+new").isError());
  EXPECT_EQ("old+new", tqtest::ReadFile(path));
  ASSERT_FALSE(writer.open(path.c_str(), 0).isError());
  writer.close();
  EXPECT_EQ("", tqtest::ReadFile(path));
  ASSERT_FALSE(writer.open(path.c_str(), CFileWriter::kOPEN_CREATE | CFileWriter::kOPEN_APPEND).isError());
  ASSERT_FALSE(writer.write(Bytes("xyz"), 3).isError());
  writer.close();
  writer.close();
  EXPECT_EQ("xyz", tqtest::ReadFile(path));
}

TEST(CFileWriter, Errors) {
  CFileWriter writer;
  const std::string bad = tqtest::TempDir() + "/no/such/dir/f";
  auto opened = writer.open(bad.c_str(), 0);
  ASSERT_TRUE(opened.isError());
  EXPECT_EQ("Could not open file " + bad + ": 2", std::string(opened.error().messageOnly()).substr(0, 127));
  struct Case {
    std::function<tqcore::CExpected<bool>(CFileWriter&)> call;
    const char* message;
  } nilCases[] = {
      {[](CFileWriter& w) { return w.write(Bytes("a"), 1); }, "Cannot write on a NIL writer"},
      {[](CFileWriter& w) { return w.print("a"); }, "Cannot write on a NIL writer"},
      {[](CFileWriter& w) { return w.fill(Bytes("a"), 1, 2); }, "Cannot write on a NIL writer"},
  };
  for (auto& c : nilCases) {
    auto r = c.call(writer);
    ASSERT_TRUE(r.isError());
    EXPECT_STREQ(c.message, r.error().messageOnly());
  }
  EXPECT_REPORT_COND(writer.flush(), "Cannot flush a NIL file writer", "isNIL()");

  ASSERT_FALSE(writer.open((tqtest::TempDir() + "/e.txt").c_str(), 0).isError());
  struct Case2 {
    std::function<tqcore::CExpected<bool>(CFileWriter&)> call;
    const char* message;
  } openCases[] = {
      {[](CFileWriter& w) { return w.write(nullptr, 1); }, "Input buffer cannot be NULL"},
      {[](CFileWriter& w) { return w.write(Bytes("a"), 0); }, "Cannot write 0 bytes"},
      {[](CFileWriter& w) { return w.print(""); }, "Cannot write 0 bytes"},
      {[](CFileWriter& w) { return w.print(nullptr); }, "Input buffer cannot be NULL"},
      {[](CFileWriter& w) { return w.fill(Bytes("a"), 0, 3); }, "Cannot write 0 bytes"},
  };
  for (auto& c : openCases) {
    auto r = c.call(writer);
    ASSERT_TRUE(r.isError());
    EXPECT_STREQ(c.message, r.error().messageOnly());
  }
}

}  // namespace
