// Node queries of a loaded file: kinds and types, storage descriptions and their text, values
// as text, typed values (alias keys too) and the key-map template.
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_type_system.h"

namespace {

using tqacc::CHDLoader;
using tqacc::CHDLoaderRef;
using namespace tqtest_hd;

using HDLoaderQuery = CHDLoaderFixture;

template <typename T>
std::string Internal() {
  return tqcore::GetTypeNameHelper<T>::GetTypeName();
}

TEST_F(HDLoaderQuery, KindsAndTypes) {
  CHDLoaderRef ref = LoadSample();
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"", "GROUP", tqcore::CTypes::TypePublic(Internal<tqcore::NIL>().c_str())},
      {"g/d", "DATASET", "GRAY8"},
      {"title", "ATTRIBUTE", Internal<std::string>()},
      {"g/d/x", "ATTRIBUTE", Internal<std::vector<uint8_t>>()},
      {"g/d/y", "ATTRIBUTE", Internal<uint8_t>()},
      {"g/d/z", "ATTRIBUTE", Internal<tqmath::Vec<double, 3>>()},
      {"missing", "", ""}};
  for (const auto& [key, kind, type] : cases) {
    EXPECT_EQ(kind, ref.typeOf(key)) << key;
    EXPECT_EQ(type, ref.dataTypeOf(key)) << key;
  }
  EXPECT_EQ(Internal<uint8_t>(), ref.attributeNativeType("g/d/x"));
  EXPECT_TRUE(ref.isVector("g/d/x"));
  EXPECT_TRUE(ref.isVectorWithOneElement("g/d/x"));
  EXPECT_TRUE(ref.isVector("g/d/z"));
  EXPECT_FALSE(ref.isVectorWithOneElement("g/d/z"));
  EXPECT_FALSE(ref.isVector("g/d/y"));
  EXPECT_EQ("image", CHDLoaderRef::DataTypeToUserType("REAL32"));
  EXPECT_EQ("float64", CHDLoaderRef::DataTypeToUserType(Internal<double>()));
  EXPECT_EQ("undefined", CHDLoaderRef::DataTypeToUserType("nothing"));
}

TEST_F(HDLoaderQuery, EnumerationTypesFollowSignedness) {
  m_inspectorFactory.walk = {Group("."), Attribute("u", "INT16", false, {}, Bytes<uint16_t>({1})),
                             Attribute("s", "STRING", false, {}, "t")};
  CHDLoaderRef ref = LoadSample();
  std::vector<CHDLoaderRef::Tuple> seen;
  ref.enumerate([&seen](const CHDLoaderRef::Tuple& t) {
    seen.push_back(t);
    return true;
  });
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(Internal<unsigned short>(), std::get<2>(seen[1]));
  EXPECT_EQ(Internal<std::string>(), std::get<2>(seen[2]));
  seen.clear();
  ref.enumerate([&seen](const CHDLoaderRef::Tuple& t) {
    seen.push_back(t);
    return false;
  });
  EXPECT_EQ(1u, seen.size());
}

TEST_F(HDLoaderQuery, TypedValues) {
  CHDLoaderRef ref = LoadSample();
  EXPECT_EQ(7, ref.mapped<uint8_t>("g/d/x").get());
  EXPECT_EQ("Mismatch type [double] with attribute native type [" + Internal<uint8_t>() + "]",
            ErrorOf(ref.mapped<double>("g/d/x")));
  // A 1-byte scalar is never read as 8 bytes.
  EXPECT_EQ("Mismatch type [double] with attribute native type [" + Internal<uint8_t>() + "]",
            ErrorOf(ref.mapped<double>("g/d/y")));
  EXPECT_EQ(9, ref.mapped<uint8_t>("g/d/y").get());
  EXPECT_DOUBLE_EQ(2.5, ref.mapped<double>("scale").get());
  EXPECT_EQ((std::vector<uint8_t>{7}), ref.mapped<std::vector<uint8_t>>("g/d/x").get());
  const std::string vec3 = Internal<tqmath::Vec<double, 3>>();
  EXPECT_EQ("Not a vector [g/d/z] (type=" + vec3 + ")",
            ErrorOf(ref.mapped<std::vector<double>>("g/d/z")));
  EXPECT_EQ("No attribute [none]", ErrorOf(ref.mapped<double>("none")));
  EXPECT_EQ("Empty path", ErrorOf(ref.mapped<double>("")));
  EXPECT_EQ("Returned buffer is NIL [g]", ErrorOf(ref.mapped<double>("g")));
  EXPECT_EQ("NIL loader", ErrorOf(CHDLoaderRef().mapped<double>("scale")));
  EXPECT_EQ("Not a string [scale]", ErrorOf(ref.mapped<std::string>("scale")));
}

TEST_F(HDLoaderQuery, ValuesAsText) {
  CHDLoaderRef ref = LoadSample();
  EXPECT_EQ("a:b=c", ref.stringOf("title", 0).get());
  EXPECT_EQ("2.500000", ref.stringOf("scale", 1, 6).get());
  EXPECT_EQ("[7]", ref.stringOf("g/d/x", 2, 0, ";").get());
  EXPECT_EQ("[1;2;3]", ref.stringOf("g/d/z", 2, 0, ";").get());
  // A type without a text converter.
  m_inspectorFactory.walk = {Group("."), Attribute("big", "FLOAT32", true, {2, 2, 2, 2}, std::string(64, '\0'))};
  m_path = tqtest::TempDir() + "/other.fake";
  CHDLoaderRef other = LoadSample();
  EXPECT_EQ("String transformer missing [big]", ErrorOf(other.stringOf("big", 0)));
  EXPECT_EQ("NIL", ErrorOf(CHDLoaderRef().stringOf("title", 0)));
  EXPECT_EQ("Empty path", ErrorOf(ref.stringOf("", 0)));
  EXPECT_EQ("No attribute [nope]", ErrorOf(ref.stringOf("nope", 0)));
}

TEST_F(HDLoaderQuery, StorageDescriptions) {
  CHDLoaderRef ref = LoadSample();
  auto info = ref.attributeInfoAbout("g/d/z");
  ASSERT_FALSE(info.isError());
  EXPECT_EQ(24u, info.get().szSizeInBytes);
  EXPECT_EQ(8u, info.get().szItemSize);
  EXPECT_EQ(3u, info.get().szDims[0]);
  EXPECT_EQ("Not found [none]", ErrorOf(ref.attributeInfoAbout("none")));
  EXPECT_EQ("NIL loader", ErrorOf(CHDLoaderRef().attributeInfoAbout("x")));

  CHDLoaderRef::AttributeInfo a;
  a.szRank = 2;
  a.szSizeInBytes = 800;
  a.szCount = 200;
  a.szItemSize = 4;
  a.szDims[0] = 10;
  a.szDims[1] = 20;
  EXPECT_EQ("[R: 2 S:       800 N:       200 I:     4] 10x20", CHDLoaderRef::AttributeInfoToString(a));
  CHDLoaderRef::AttributeInfo scalar;
  EXPECT_EQ("[R: 0 S:         0 N:         0 I:     0] ", CHDLoaderRef::AttributeInfoToString(scalar));
  CHDLoaderRef::AttributeInfo wide;
  wide.szRank = 64;
  std::string dims;
  for (int i = 0; i < 64; ++i) {
    wide.szDims[i] = 4294967295u;
    dims += (i ? "x" : "") + std::string("4294967295");
  }
  EXPECT_EQ("[R:64 S:         0 N:         0 I:     0] " + dims, CHDLoaderRef::AttributeInfoToString(wide));
  wide.szRank = 1000;  // the dimensions stop at the 64 a node has
  EXPECT_EQ("[R:1000 S:         0 N:         0 I:     0] " + dims, CHDLoaderRef::AttributeInfoToString(wide));
}

TEST_F(HDLoaderQuery, KeyMapTemplateAndAliases) {
  CHDLoaderRef ref = LoadSample();
  const std::string file = tqtest::TempDir() + "/keys.txt";
  ASSERT_FALSE(ref.keyMapGenerate(file).isError());
  const std::string text = tqtest::ReadFile(file);
  EXPECT_EQ(0u, text.find("## FILE = " + m_path + "\n\n"));
  std::vector<std::string> paths;
  ref.enumerate([&paths](const CHDLoaderRef::Tuple& t) {
    paths.push_back(std::get<0>(t));
    return true;
  });
  for (size_t n = 0; n < paths.size(); ++n)
    EXPECT_NE(std::string::npos, text.find("\n# property-" + std::to_string(n) + " = " + paths[n] + "\n\n")) << n;
  EXPECT_NE(std::string::npos, text.find("######################      GROUP "));
  EXPECT_EQ(std::string::npos, text.find('\r'));
  // Uncommenting the entry of the root attribute "scale" makes an alias of it.
  std::string edited = text;
  const std::string entry = "# property-2 = scale";
  ASSERT_NE(std::string::npos, edited.find(entry));
  edited.replace(edited.find(entry), entry.size(), "property-2 = scale");
  tqtest::WriteFile(file, edited);
  ASSERT_FALSE(ref.keyMapperInstall(file).isError());
  EXPECT_EQ(file, ref.keyMapper());
  EXPECT_DOUBLE_EQ(2.5, ref.mapped<double>("property-2").get());
  EXPECT_EQ("scale", ref.mapping("property-2"));
  EXPECT_EQ("", ref.mapping("property-3"));
  EXPECT_EQ("property-3", ref.map("property-3"));
  // A failing install keeps the installed mapper.
  EXPECT_EQ("On " + tqtest::TempDir() + "/none.txt, invalid file",
            ErrorOf(ref.keyMapperInstall(tqtest::TempDir() + "/none.txt")));
  EXPECT_EQ(file, ref.keyMapper());
  ref.keyMapperReset();
  EXPECT_EQ("", ref.keyMapper());
  EXPECT_EQ("Could not create file", ErrorOf(ref.keyMapGenerate(tqtest::TempDir() + "/no/such/dir/k.txt")));
}

TEST_F(HDLoaderQuery, NodeDescriptions) {
  CHDLoaderRef ref = LoadSample();
  const std::string file = tqtest::TempDir() + "/desc.txt";
  tqtest::WriteFile(file, "# comment\ng/d = The dataset\n");
  ASSERT_FALSE(ref.keyNodeDescInstall(file).isError());
  EXPECT_EQ("The dataset", ref.description("g/d"));
  EXPECT_EQ("", ref.description("g"));
  ref.keyNodeDescReset();
  EXPECT_EQ("", ref.description("g/d"));
}

}  // namespace
