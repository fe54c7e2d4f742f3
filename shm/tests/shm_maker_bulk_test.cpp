// The generated C declarations and the bulk-access header.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../../core/tests/support/core_console_capture.h"
#include "shm_maker.h"
#include "shm_test_support.h"
#include "tq_test.h"

namespace {

using tqshmtest::SInFolder;

TEST(ShmBulk, Declarations) {
  const struct {
    const char* name;
    const char* type;
    const char* decl;
  } cases[] = {{"", "uint16", "uint16_t"},        {"", "buffer_12", "tqchar_t"},
               {"v", "real32", "float32_t v;"},   {"v", "float64", "float64_t v;"},
               {"b", "buffer_0012kb", "tqchar_t b[0012kb];"}, {"s", "string_5", "tqchar_t s[5];"},
               {"x", "float", ""},                {"x", "undef", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.decl, tqshm::tqShmGetCDeclForString(c.name, c.type)) << c.type;
}

TEST(ShmBulk, QuietWritesNothing) {
  SInFolder here(tqtest::TempDir());
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto r = tqshm::tqShmGenerateBulkCode("not a descriptor", "shm_bulk.h");
  ASSERT_FALSE(r.isError());
  EXPECT_NE(0, ::access("shm_bulk.h", F_OK));
}

TEST(ShmBulk, HeaderOfTheMakerCompiles) {
  const std::string dir = tqtest::TempDir();
  SInFolder here(dir);
  tqtest::CCapturingConsole console;
  tqshm::tqShmMakerEnableQuitedMode(false);
  std::vector<uint8_t> block(530444);
  auto made = tqshm::tqShmMake(block.data(), block.size(), tqshm::tqShmDefaultDescriptor());
  tqshm::tqShmMakerEnableQuitedMode(true);
  ASSERT_FALSE(made.isError());
  EXPECT_EQ(
      "TQ_CORE_PACKED_STRUCT(LocalPacket {\n"
      "tqchar_t A_2_B[65536];\n"
      "tqchar_t B_2_A[65536];\n"
      "});\n"
      "static std::vector<tqshm::VarInfo<LocalPacket>> vvars;\n"
      "void BulkPopulateVars(std::vector<tqshm::VarInfo<LocalPacket>>& out) {\n"
      "out.push_back(TQ_SHM_VARINFO(LocalPacket,\"A_2_B\",tqchar_t,A_2_B));\n"
      "out.push_back(TQ_SHM_VARINFO(LocalPacket,\"B_2_A\",tqchar_t,B_2_A));\n"
      "}\n",
      tqtest::ReadFile(dir + "/shm_bulk.h"));

  // A node's data block holds the two variables: 131072 bytes.
  tqtest::WriteFile(dir + "/use.cpp",
                    "#include \"shm_bulk_kit.h\"\n#include \"shm_bulk.h\"\n"
                    "static_assert(sizeof(LocalPacket) == 131072);\n"
                    "int main() { std::vector<tqshm::VarInfo<LocalPacket>> v; BulkPopulateVars(v);\n"
                    "  return (v.size() == 2 && v[1].offset == 65536 && v[1].name == \"B_2_A\") ? 0 : 1; }\n");
  const auto cc = tqtest::RunProcess({"/usr/bin/g++", "-std=c++20", "-I" + std::string(TQ_SOURCE_DIR) + "/shm/include",
                                      "-I" + dir, dir + "/use.cpp", "-o", dir + "/use"});
  ASSERT_EQ(0, cc.exitCode) << cc.err;
  EXPECT_EQ(0, tqtest::RunProcess({dir + "/use"}).exitCode);
}

TEST(ShmBulk, MemberNamesAndOrder) {
  const std::string dir = tqtest::TempDir();
  SInFolder here(dir);
  tqshm::tqShmMakerEnableQuitedMode(false);
  auto r = tqshm::tqShmGenerateBulkCode("shm_node_property z.a-b uint32\nshm_node_property a float64\n", "out.h");
  tqshm::tqShmMakerEnableQuitedMode(true);
  ASSERT_FALSE(r.isError());
  const std::string text = tqtest::ReadFile(dir + "/out.h");
  EXPECT_NE(std::string::npos, text.find("uint32_t z_a_b;\nfloat64_t a;\n"));
  EXPECT_NE(std::string::npos, text.find("TQ_SHM_VARINFO(LocalPacket,\"z.a-b\",uint32_t,z_a_b)"));
}

}  // namespace
