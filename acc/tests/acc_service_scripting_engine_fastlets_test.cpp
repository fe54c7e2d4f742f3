// The fastlet keywords (list, type, dump) and the type-text rewriting behind the dump.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acc_image2d.h"
#include "acc_script_support.h"
#include "acc_scripting_engine_fastlets.h"
#include "acc_service_registry_fastlet.h"
#include "core_type_name.h"

namespace {

using tqacc::FastletTypeIO;
using tqacc::ManipulateFastletType;
using tqacctest::CScriptFixture;

struct SRewriteCase {
  const char* name;
  std::string type;
  std::string text;
  FastletTypeIO io;
};

TEST(FastletTypeText, FixedRowsAndArgumentDirections) {
  const SRewriteCase cases[] = {
      {"described example",
       "classstd::function<classtqcore::CExpected<bool,classtqcore::CError>__cdecl(classtqacc::CImage2Dconst&,double&,"
       "unsigned__int64)>",
       "std::function<tqcore::CExpected<bool,tqcore::CError>(tqacc::CImage2D const &, float64_t &, uint64_t )>",
       {{"O", "tqcore::CExpected<bool,tqcore::CError>"}, {"I", "tqacc::CImage2D"}, {"O", "float64_t"},
        {"I", "uint64_t"}}},
      {"normalised expected", "tqcore::CExpected<bool,tqcore::CError>", "EXBOOL", {}},
      {"string expected", "tqcore::CExpected<std::string,tqcore::CError>", "EXSTRING", {}},
      {"c string", "f(charconst*)", "f(cstringptr)", {}},
      {"pointers",
       "std::function<void(floatconst*,float*)>",
       "std::function<void( float32_t  const *, float32_t *)>",
       {{"O", "void"}, {"I", "float32_t"}, {"I", "float32_t *"}}},
      {"vector of integers", "std::vector<unsigned__int64,std::allocator<unsigned__int64>>", "std::vector<uint64_t>", {}},
      {"small vectors", "tqmath::Vec<__int64,2>|tqmath::Vec<unsignedchar,4>|tqmath::Vec<double,3>",
       "V2i64|V4u8|V3f64", {}},
      {"string types", "std::basic_string<char,std::char_traits<char>,std::allocator<char>>|std::__cxx11::basic_string<char>",
       "std::string|std::string", {}},
      {"platform integers", "tqmath::Vec<longint,2>|tqmath::Vec<shortunsignedint,3>|longunsignedint|shortint",
       "V2i64|V3u16| uint64_t | int16_t ", {}},
      {"comma inside an argument",
       "std::function<void(std::vector<tqmath::Vec<float,5>>const&,std::vector<tqmath::Vec<float,2>>const&)>",
       "std::function<void(std::vector<tqmath::Vec< float32_t ,5>> const &,std::vector<V2f32> const &)>",
       {{"O", "void"}, {"I", "std::vector<tqmath::Vec< float32_t"}, {"I", "5>>"}, {"I", "std::vector<V2f32>"}}},
      {"platform constant reference first", "std::function<bool(consttqacc::CImage2D&,double&)>",
       "std::function<bool( const tqacc::CImage2D&, float64_t &)>",
       {{"O", "bool"}, {"I", "tqacc::CImage2D"}, {"O", "float64_t"}}},
      {"no function", "int", "int", {}},
  };
  for (const SRewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    FastletTypeIO io;
    EXPECT_EQ(c.text, ManipulateFastletType(c.type, io));
    EXPECT_EQ(c.io, io);
  }
}

TEST(FastletTypeText, ThisCompilersNamesGiveTheSameDirections) {
  using Fn = std::function<tqcore::CExpected<bool>(const tqacc::CImage2D&, double&, uint64_t, const std::string&)>;
  FastletTypeIO io;
  const std::string text = ManipulateFastletType(tqcore::GetTypeNameHelper<Fn>::GetTypeName(), io);
  EXPECT_EQ(std::string::npos, text.find("longunsignedint")) << text;
  EXPECT_EQ(std::string::npos, text.find("basic_string")) << text;
  // This compiler leaves the default error type out of the name.
  const FastletTypeIO expected = {{"O", "tqcore::CExpected<bool>"},
                                  {"I", "tqacc::CImage2D"},
                                  {"O", "float64_t"},
                                  {"I", "uint64_t"},
                                  {"I", "std::string"}};
  EXPECT_EQ(expected, io) << text;
}

TEST(FastletTypeText, ManipulatorsRunInNameOrder) {
  const auto appender = [](const char* tail) {
    return [tail](const std::string& text, FastletTypeIO&) { return text + tail; };
  };
  tqacctest::CConsoleCapture console;
  tqacc::RegisterFastletTypeManipulator("acc12k.b", appender("B"));
  tqacc::RegisterFastletTypeManipulator("acc12k.a", appender("A"));
  tqacc::RegisterFastletTypeManipulator("acc12k.a", appender("X"));
  tqacc::RegisterFastletTypeManipulator("acc12k.c", nullptr);
  FastletTypeIO io;
  EXPECT_EQ("intAB", ManipulateFastletType("int", io));
  tqacc::UnregisterFastletTypeManipulator("acc12k.a");
  tqacc::UnregisterFastletTypeManipulator("acc12k.a");
  tqacc::UnregisterFastletTypeManipulator("acc12k.b");
  tqacc::UnregisterFastletTypeManipulator("acc12k.c");
  EXPECT_EQ("int", ManipulateFastletType("int", io));
  EXPECT_EQ("[RegisterFastletTypeManipulator]: Already registered \"acc12k.a\" !\n"
            "[UnregisterFastletTypeManipulator]: NO \"acc12k.a\" !\n",
            console.errText);
}

class FastletKeywords : public CScriptFixture {
 protected:
  using Fn = std::function<tqcore::CExpected<bool>(const tqacc::CImage2D&, double&)>;
  void SetUp() override {
    CScriptFixture::SetUp();
    for (const std::string& name : kNames) ASSERT_FALSE(registry().fastletAdd<Fn>(name, Fn(), "test").isError());
  }
  void TearDown() override {
    for (const std::string& name : kNames) EXPECT_FALSE(registry().fastletRemove(name).isError());
    CScriptFixture::TearDown();
  }
  static tqacc::CCSFastletRegistry& registry() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  }
  const std::vector<std::string> kNames = {"IMAGE2D::ACC12K", std::string(200, 'n')};
};

TEST_F(FastletKeywords, ListAndType) {
  std::string expected;
  registry().enumerate([&expected](const std::pair<std::string, std::string>& f) {
    expected += std::string(f.first.size() < 40 ? 40 - f.first.size() : 0, ' ') + f.first + "\n";
    return true;
  });
  tqacctest::SScriptRun r = run("tools.fastlet.list");
  EXPECT_EQ("", r.error);
  EXPECT_EQ(expected, r.out);
  EXPECT_NE(std::string::npos, r.out.find(std::string(25, ' ') + "IMAGE2D::ACC12K\n"));

  r = run("tools.fastlet.type name:string=IMAGE2D::ACC12K");
  EXPECT_EQ("", r.error);
  EXPECT_EQ(std::string(tqcore::GetTypeNameHelper<Fn>::GetTypeName()) + "\n", r.out);
  const struct {
    const char* statement;
    const char* error;
  } failures[] = {{"tools.fastlet.type", "Empty name"},
                  {"tools.fastlet.type name:string=NO::SUCH", "Fastlet not found"},
                  {"tools.fastlet.type name=x", "Bad command syntax"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.statement);
    EXPECT_EQ(f.error, errorOf(f.statement));
  }
}

TEST_F(FastletKeywords, DumpDeclaresEveryFastlet) {
  ASSERT_EQ("", errorOf("tools.fastlet.dump"));
  const std::string text = tqtest::ReadFile(tqtest::TempDir() + "/fastletdecl.h");
  const std::vector<std::string> lines = tqtest::RegexSplit(text, "\n");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ("TQ_TAG(fastletdecl); TQ_FUN(\"fastletdecl\");", lines[0]);
  EXPECT_EQ("auto& csm = tqcore::CCoreServiceManager::GetInstance();", lines[1]);
  EXPECT_EQ("auto& fsr = csm.service<tqacc::CCSFastletRegistry>();", lines[2]);
  EXPECT_EQ(registry().count() + 3, lines.size());
  FastletTypeIO io;
  const std::string type = ManipulateFastletType(tqcore::GetTypeNameHelper<Fn>::GetTypeName(), io);
  EXPECT_NE(std::string::npos, text.find("using t_IMAGE2D__ACC12K = " + type +
                                         "; auto IMAGE2D__ACC12K = fsr.fastlet(t_IMAGE2D__ACC12K,\"IMAGE2D::ACC12K\");\n"));
  // A name of 128 characters or more names its variable by its first 127.
  const std::string cut(127, 'n');
  EXPECT_NE(std::string::npos, text.find("using t_" + cut + " = " + type + "; auto " + cut + " = fsr.fastlet(t_" + cut +
                                         ",\"" + std::string(200, 'n') + "\");\n"));
}

TEST_F(FastletKeywords, DumpIntoAnUnwritableFileFails) {
  std::filesystem::create_directory(tqtest::TempDir() + "/fastletdecl.h");
  EXPECT_NE("", errorOf("tools.fastlet.dump"));
}

}  // namespace
