#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_type_system.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqcore::PGet;
using tqcore::PSet;

std::string PathOf(const char* name) { return tqtest::TempDir() + "/" + name; }

CProperties LoadText(const std::string& text) {
  const std::string path = PathOf("in.properties");
  tqtest::WriteFile(path, text);
  auto exp = CProperties::Load(path);
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().message();
    return CProperties();
  }
  return std::move(exp.get());
}

std::string LoadError(const std::string& text) {
  const std::string path = PathOf("bad.properties");
  tqtest::WriteFile(path, text);
  auto exp = CProperties::Load(path);
  if (!exp.isError()) return "no error";
  return exp.error().messageOnly();
}

TEST(PropertiesText, SaveWritesTypedLinesInKeyOrder) {
  CProperties pro;
  ASSERT_FALSE(PSet<uint32_t>(pro, "count", 42).isError());
  ASSERT_FALSE(PSet<std::string>(pro, "name", "hello world").isError());
  const std::string path = PathOf("out.properties");
  auto exp = CProperties::Save(pro, path, true);
  ASSERT_FALSE(exp.isError()) << exp.error().message();
  EXPECT_TRUE(exp.get());
  EXPECT_EQ("count:uint32=42\nname:string=hello world\n", tqtest::ReadFile(path));

  auto expUntyped = CProperties::Save(pro, path, false);
  ASSERT_FALSE(expUntyped.isError()) << expUntyped.error().message();
  EXPECT_EQ("count=42\nname=hello world\n", tqtest::ReadFile(path));
}

TEST(PropertiesText, LoadSkipsCommentsBlankLinesAndCarriageReturns) {
  CProperties pro = LoadText(
      "# a comment\r\n"
      "\r\n"
      "   \t \r\n"
      "count:uint32=42\r\n"
      "  # indented comment\r\n"
      "name = hello world\r\n"
      "ratios:vector<float64>=[0.5, 0.25]\r\n"
      "folder:path=C:\\data\r\n"
      "hash=a#b");
  EXPECT_EQ(5u, pro.keyCount());
  EXPECT_EQ(42u, PGet<uint32_t>(pro, "count", 0, nullptr));
  EXPECT_EQ("hello world", PGet<std::string>(pro, "name", "", nullptr));
  EXPECT_EQ((std::vector<double>{0.5, 0.25}), PGet<std::vector<double>>(pro, "ratios", {}, nullptr));
  EXPECT_EQ("C:\\data", PGet<std::string>(pro, "folder", "", nullptr));
  EXPECT_EQ(12u, pro.typeFor("folder").get());
  EXPECT_EQ("a#b", PGet<std::string>(pro, "hash", "", nullptr));

  EXPECT_EQ(0u, LoadText("# only\n\n   \n").keyCount());
  EXPECT_EQ(0u, LoadText(std::string("\0a=b\n", 5)).keyCount());
}

TEST(PropertiesText, LineCases) {
  struct Case {
    const char* line;
    const char* key;
    uint32_t type;
    const char* text;  // stringOf of the key
  } cases[] = {
      {"a=b=c", "a", 12, "b=c"},
      {"a=b=", "a", 12, "b"},
      {"a=", "a", 12, ""},
      {"n:uint32=42", "n", 4, "42"},
      {"a:b:c=d", "a:b:c", 12, "d"},
      {"later=1\nlater=2", "later", 12, "2"},
      {"t=1\nt:int8=-3", "t", 9, "-3"},
  };
  for (const auto& c : cases) {
    CProperties pro = LoadText(c.line);
    ASSERT_TRUE(pro.contains(c.key)) << c.line;
    EXPECT_EQ(c.type, pro.typeFor(c.key).get()) << c.line;
    EXPECT_EQ(c.text, pro.stringOf(c.key, 0)) << c.line;
  }
  EXPECT_EQ("property-string-io [k=s;t=string=b] not found", LoadError("s:string=b=c"));
  EXPECT_EQ("property-string-io [k=a;t=b] not found", LoadError("ok=1\na:b=c"));
  EXPECT_EQ("property-string-io [k=n ;t= uint32 ] not found", LoadError("n : uint32 = 42"));
  EXPECT_EQ("abc", LoadError("n:int32=abc"));
}

TEST(PropertiesText, LoadOfMissingOrEmptyFileFails) {
  auto expMissing = CProperties::Load(PathOf("missing"));
  ASSERT_TRUE(expMissing.isError());
  EXPECT_NE(std::string::npos, std::string(expMissing.error().messageOnly()).find("Could not open file"));
  tqtest::WriteFile(PathOf("empty"), "");
  auto exp = CProperties::Load(PathOf("empty"));
  EXPECT_TRUE(exp.isError());
  if (exp.isError()) exp.error();
}

TEST(PropertiesText, DescriptorSetsOneProperty) {
  CProperties pro;
  ASSERT_FALSE(pro.setPropertyFromDescriptor("x:y:vector<int16>=[1;2;3]", ";").isError());
  EXPECT_EQ((std::vector<int16_t>{1, 2, 3}), PGet<std::vector<int16_t>>(pro, "x:y", {}, nullptr));
  EXPECT_EQ("x:y:vector<int16>=[1|2|3]", pro.descriptorForProperty("x:y", 0, "|"));
  auto exp = pro.setPropertyFromDescriptor("novalue=1", ",");
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Bad-formed key:type [novalue]", exp.error().messageOnly());
  EXPECT_EQ("Property zz does not exist", pro.descriptorForProperty("zz", 0, ", "));
}

TEST(PropertiesText, EveryCoreTypeSurvivesSaveAndLoad) {
  CProperties pro;
  ASSERT_FALSE(PSet<bool>(pro, "bool", true).isError());
  ASSERT_FALSE(PSet<uint64_t>(pro, "uint64", std::numeric_limits<uint64_t>::max()).isError());
  ASSERT_FALSE(PSet<int64_t>(pro, "int64", std::numeric_limits<int64_t>::min()).isError());
  ASSERT_FALSE(PSet<uint32_t>(pro, "uint32", 4000000000u).isError());
  ASSERT_FALSE(PSet<int32_t>(pro, "int32", -2000000000).isError());
  ASSERT_FALSE(PSet<uint16_t>(pro, "uint16", 65535).isError());
  ASSERT_FALSE(PSet<int16_t>(pro, "int16", -32768).isError());
  ASSERT_FALSE(PSet<uint8_t>(pro, "uint8", 255).isError());
  ASSERT_FALSE(PSet<int8_t>(pro, "int8", -128).isError());
  ASSERT_FALSE(PSet<float>(pro, "float32", 0.1f).isError());
  ASSERT_FALSE(PSet<float>(pro, "float32tiny", 1.4e-45f).isError());
  ASSERT_FALSE(PSet<double>(pro, "float64", 0.1).isError());
  ASSERT_FALSE(PSet<double>(pro, "float64big", 1e300).isError());
  ASSERT_FALSE(PSet<double>(pro, "float64small", 1e-300).isError());
  ASSERT_FALSE(PSet<std::string>(pro, "string", " lead, comma; # hash").isError());
  ASSERT_FALSE(PSet<std::string>(pro, "long", std::string(10000, 'x')).isError());
  const unsigned char bytes[] = {0x00, 0xAB, 0x10};
  ASSERT_FALSE(PSet<tqcore::CBuffer>(pro, "buffer", tqcore::CHeapBuffer::FromData(bytes, 3, 0, tqcore::CCoreTrace::Empty(), 0)).isError());
  ASSERT_FALSE(PSet<std::vector<uint64_t>>(pro, "v_uint64", {0, std::numeric_limits<uint64_t>::max()}).isError());
  ASSERT_FALSE(PSet<std::vector<int64_t>>(pro, "v_int64", {-1, 1}).isError());
  ASSERT_FALSE(PSet<std::vector<uint32_t>>(pro, "v_uint32", {1, 2}).isError());
  ASSERT_FALSE(PSet<std::vector<int32_t>>(pro, "v_int32", {-1, 2, 3}).isError());
  ASSERT_FALSE(PSet<std::vector<uint16_t>>(pro, "v_uint16", {7}).isError());
  ASSERT_FALSE(PSet<std::vector<int16_t>>(pro, "v_int16", {-7, 8}).isError());
  ASSERT_FALSE(PSet<std::vector<uint8_t>>(pro, "v_uint8", {65, 66}).isError());
  ASSERT_FALSE(PSet<std::vector<int8_t>>(pro, "v_int8", {-65, 66}).isError());
  ASSERT_FALSE(PSet<std::vector<float>>(pro, "v_float32", {0.1f, 3.4e38f, 1e-30f}).isError());
  ASSERT_FALSE(PSet<std::vector<double>>(pro, "v_float64", {0.5, 1e300, 1e-300, 1.0 / 3.0}).isError());
  ASSERT_FALSE(PSet<std::vector<std::string>>(pro, "v_string", {"a", "b c", " d"}).isError());

  const std::string path = PathOf("all.properties");
  auto expSave = CProperties::Save(pro, path, true);
  ASSERT_FALSE(expSave.isError()) << expSave.error().message();
  auto expLoad = CProperties::Load(path);
  ASSERT_FALSE(expLoad.isError()) << expLoad.error().message();
  CProperties& back = expLoad.get();

  std::vector<std::pair<std::string, uint32_t>> keys, backKeys;
  pro.keys(keys);
  back.keys(backKeys);
  ASSERT_EQ(keys, backKeys);
  for (const auto& [key, type] : keys) {
    // Equal values have equal exact text forms.
    EXPECT_EQ(pro.stringOf(key, 2, 40u, "|"), back.stringOf(key, 2, 40u, "|")) << key;
  }
  EXPECT_EQ(1e300, PGet<double>(back, "float64big", 0, nullptr));
  EXPECT_EQ(1e-300, PGet<double>(back, "float64small", 0, nullptr));
  EXPECT_EQ((std::vector<double>{0.5, 1e300, 1e-300, 1.0 / 3.0}), PGet<std::vector<double>>(back, "v_float64", {}, nullptr));
  EXPECT_EQ((std::vector<std::string>{"a", "b c", " d"}), PGet<std::vector<std::string>>(back, "v_string", {}, nullptr));
  EXPECT_EQ(" lead, comma; # hash", PGet<std::string>(back, "string", "", nullptr));
  EXPECT_EQ(std::string(10000, 'x'), PGet<std::string>(back, "long", "", nullptr));
}

TEST(PropertiesText, SaveRefusesValuesThatWouldBeLost) {
  const std::string path = PathOf("keep.properties");
  tqtest::WriteFile(path, "old:uint32=1\n");
  struct Case {
    const char* what;
    void (*fill)(CProperties&);
  } cases[] = {
      {"nested set", [](CProperties& p) { (void)PSet<CProperties>(p, "k", CProperties()); }},
      {"line feed", [](CProperties& p) { (void)PSet<std::string>(p, "k", "two\nlines"); }},
      {"equals in typed string", [](CProperties& p) { (void)PSet<std::string>(p, "k", "b=c"); }},
      {"trailing blank", [](CProperties& p) { (void)PSet<std::string>(p, "k", "x "); }},
      {"key with equals", [](CProperties& p) { (void)PSet<uint32_t>(p, "a=b", 1); }},
  };
  for (const auto& c : cases) {
    CProperties pro;
    ASSERT_FALSE(PSet<uint32_t>(pro, "first", 1).isError());
    c.fill(pro);
    auto exp = CProperties::Save(pro, path, true);
    ASSERT_TRUE(exp.isError()) << c.what;
    exp.error();
    EXPECT_EQ("old:uint32=1\n", tqtest::ReadFile(path)) << c.what;
  }

  CProperties nested;
  ASSERT_FALSE(PSet<CProperties>(nested, "k", CProperties()).isError());
  auto expNested = CProperties::Save(nested, path, true);
  ASSERT_TRUE(expNested.isError());
  EXPECT_STREQ("Property [k] of type properties has no text form", expNested.error().messageOnly());
}

TEST(PropertiesText, SaveOfEmptySetLeavesEmptyFile) {
  const std::string path = PathOf("empty.properties");
  tqtest::WriteFile(path, "old=1\n");
  auto exp = CProperties::Save(CProperties(), path, true);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("No properties", exp.error().messageOnly());
  EXPECT_EQ("", tqtest::ReadFile(path));

  auto expDir = CProperties::Save(CProperties(), tqtest::TempDir() + "/no/such/dir/x", true);
  ASSERT_TRUE(expDir.isError());
  EXPECT_STREQ("Could not create file", expDir.error().messageOnly());
}

TEST(PropertiesText, BinaryFormOnlyInTheDefaultFormat) {
  CProperties pro;
  ASSERT_FALSE(PSet<uint32_t>(pro, "a", 5).isError());
  auto expFormat = CProperties::SaveEx(pro, PathOf("x.bin"), "text");
  ASSERT_TRUE(expFormat.isError());
  EXPECT_STREQ("Only default allowed now", expFormat.error().messageOnly());
  auto expPath = CProperties::LoadEx("", "default");
  ASSERT_TRUE(expPath.isError());
  EXPECT_STREQ("Empty filename not allowed", expPath.error().messageOnly());
  auto expLoadFormat = CProperties::LoadEx(PathOf("x.bin"), "text");
  ASSERT_TRUE(expLoadFormat.isError());
  EXPECT_STREQ("Only default allowed now", expLoadFormat.error().messageOnly());

  if (!tqcore::CCoreServiceManager::GetInstance().exists("tqcore::CCSSerDesProperties")) {
    // The serialiser is one of the services the manager creates; until it is there the
    // lookup is the described bug report.
    EXPECT_REPORT(CProperties::SaveEx(pro, PathOf("x.bin"), "default"),
                  "No such service: tqcore::CCSSerDesProperties");
    return;
  }
  auto expSave = CProperties::SaveEx(pro, PathOf("x.bin"), "default");
  ASSERT_FALSE(expSave.isError()) << expSave.error().message();
  auto expLoad = CProperties::LoadEx(PathOf("x.bin"), "default");
  ASSERT_FALSE(expLoad.isError()) << expLoad.error().message();
  EXPECT_EQ(5u, PGet<uint32_t>(expLoad.get(), "a", 0, nullptr));
}

}  // namespace

namespace {

std::string Points(size_t n) { return std::string(n, '.'); }

}  // namespace

TEST(PropertiesText, DumpListsTheSetOnTheErrorStream) {
  CProperties one;
  ASSERT_FALSE(PSet<uint32_t>(one, "alpha", 5).isError());
  {
    tqtest::CCapturingConsole console;
    one.dump(0);
    EXPECT_EQ(" alpha " + Points(59) + " [         uint32] = 5\n", console.errText);
    EXPECT_EQ("", console.outText);
  }

  // Nested sets are listed one level deeper, lists of sets with their count and indices;
  // the precision reaches list elements, single floating-point values keep their own form.
  CProperties inner;
  ASSERT_FALSE(PSet<int32_t>(inner, "x", 1).isError());
  CProperties item;
  ASSERT_FALSE(PSet<double>(item, "y", 1.5).isError());
  CProperties pro;
  ASSERT_FALSE(PSet<std::string>(pro, "a", "text").isError());
  ASSERT_FALSE(PSet<CProperties>(pro, "n", inner).isError());
  ASSERT_FALSE(PSet<std::vector<CProperties>>(pro, "v", {item, item}).isError());
  ASSERT_FALSE(PSet<std::vector<double>>(pro, std::string(70, 'k'), {1.5, 2}).isError());
  tqtest::CCapturingConsole console;
  pro.dump(3);
  const std::string expected = " a " + Points(63) + " [         string] = text\n" +
                               " " + std::string(70, 'k') + "  [vector<float64>] = [1.500, 2.000]\n" +
                               " n " + Points(63) + " [     properties]\n" +
                               "|. x " + Points(61) + " [          int32] = 1\n" +
                               " v " + Points(63) + " [vector<properties>] N:2\n" +
                               " v " + Points(63) + " [              0]\n" +
                               "|. y " + Points(61) + " [        float64] = 1.5" + std::string(39, '0') + "\n" +
                               " v " + Points(63) + " [              1]\n" +
                               "|. y " + Points(61) + " [        float64] = 1.5" + std::string(39, '0') + "\n";
  EXPECT_EQ(expected, console.errText);
}
