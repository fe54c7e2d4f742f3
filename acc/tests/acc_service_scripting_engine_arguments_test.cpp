// Statement arguments as keyword handlers read them: slots, locals, globals and the errors of
// malformed words.
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image2d.h"
#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"
#include "core_service_globals.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CStatementArgumentsBuilder;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;
using Item = tqcore::CAbstractScript::Item;

// Builders of the statements that the test keyword ran.
std::vector<CStatementArgumentsBuilder> gBuilt;

class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gBuilt.clear();
    ASSERT_TRUE(ValueOf(m_engine.setKeywordHandler("test.args", [](Item& item) -> tqcore::CExpected<bool> {
      item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
      CStatementArgumentsBuilder builder;
      builder.push(item.vArguments);
      tqcore::CExpected<bool> made = builder.make();
      if (made.isError()) return made.error();
      gBuilt.push_back(builder);
      return true;
    })));
  }
  void TearDown() override { gBuilt.clear(); }

  // Runs one statement: its error ("" when it ran), console output and error output.
  std::string run(const std::string& statement, std::string* out = nullptr, std::string* err = nullptr) {
    tqacctest::CConsoleCapture console;
    m_engine.reset();
    const std::string text = "test.args " + statement;
    EXPECT_EQ(1u, ValueOf(m_engine.load(text.c_str(), text.size())));
    std::string error = ErrorOf(m_engine.executeOneStep());
    if (out) *out = console.outText;
    if (err) *err = console.errText;
    return error;
  }

  tqacc::CCSEngineLoader m_loader;
  tqacc::CCSScriptingEngine& m_engine =
      tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
};

TEST_F(ArgumentsTest, MalformedWordsFailTheStatement) {
  const struct {
    const char* statement;
    const char* message;
  } cases[] = {
      {"x", "x: invalid pair"},
      {"x=", "x=: invalid pair"},
      {"a=1", "a is malformed"},
      {":string=x", "empty name"},
      {"@input#0:image=A @input#0:image=B", "Already set: 0"},
      {"@inputs#0:image=A", "Unrecognized: inputs"},
      {"a:nosuchtype=1", "nosuchtype: unknown type"},
      {"a:string==x", "a: empty value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    std::string out;
    std::string err;
    EXPECT_EQ("Bad command syntax", run(c.statement, &out, &err));
    EXPECT_EQ(std::string("ERROR: ") + c.message + "\n", out);
    EXPECT_EQ(std::string("tqacc::CStatementArgumentsBuilder::make, E=[") + c.message + "]\n", err);
  }
  // A value the type cannot read fails with the property set's message; the next make is clean.
  std::string out;
  EXPECT_EQ("Bad command syntax", run("n:uint64=abc", &out));
  EXPECT_EQ(0u, out.rfind("ERROR: ", 0));
  CStatementArgumentsBuilder builder;
  builder.push("x  a:string=1");
  EXPECT_EQ(1u, builder.errors().size());
  EXPECT_EQ("Bad command syntax", ErrorOf(builder.make()));
  EXPECT_TRUE(builder.errors().empty());
  EXPECT_TRUE(ValueOf(builder.make()));
  // Every message is cut at 127 characters.
  EXPECT_EQ("Bad command syntax", run(std::string(200, 'x'), &out));
  EXPECT_EQ("ERROR: " + std::string(127, 'x') + "\n", out);
}

TEST_F(ArgumentsTest, LocalsSlotsAndGlobals) {
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  globals.set<std::string>("acc12.G", "uint64=7");
  ASSERT_EQ("", run("s:string=a=b  n:uint64=42 v:vec4d=[1,2,3,4.5] @Input#0:string=x @input#1:string=K "
                    "@output#0:image=OUT @global#2:uint64=G g:uint64=@acc12.G @input#99999999999:string=big"));
  ASSERT_EQ(1u, gBuilt.size());
  const CStatementArgumentsBuilder& b = gBuilt.front();
  EXPECT_EQ("a", b.local<std::string>("s", ""));
  EXPECT_EQ(42u, b.local<uint64_t>("n", 0));
  const tqmath::Vec<double, 4> v = b.local<tqmath::Vec<double, 4>>("v", {});
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4.5}), (std::vector<double>{v.x(), v.y(), v.z(), v.w()}));
  EXPECT_EQ("x", b.local<std::string>("@Input#0", ""));
  EXPECT_EQ(7u, b.local<uint64_t>("g", 0));
  EXPECT_EQ(5u, b.local<uint64_t>("missing", 5));
  EXPECT_EQ("G", b.global(2));
  EXPECT_EQ("", b.global(3));

  tqacctest::CConsoleCapture console;
  const tqacc::CHDLoaderRef hdDefault(77);
  // Unset slots: images print and give NIL, loaders give the default and the error.
  auto image = b.input<tqacc::CImage2D>(3, tqacc::CImage2D());
  EXPECT_TRUE(image.first.isNIL());
  EXPECT_EQ("", image.second);
  EXPECT_EQ("Error while getting input: Not found\n", console.errText);
  auto loader = b.input<tqacc::CHDLoaderRef>(3, hdDefault);
  EXPECT_EQ(77u, loader.first.id());
  EXPECT_EQ("Not found", loader.second);
  // Declared with another type; an output key not registered yet.
  EXPECT_EQ("Type mismatch", b.input<tqacc::CImage2D>(1, tqacc::CImage2D()).second);
  EXPECT_EQ("Type mismatch", b.input<tqacc::CHDLoaderRef>(1, hdDefault).second);
  auto output = b.output<tqacc::CImage2D>(0, tqacc::CImage2D());
  EXPECT_TRUE(output.first.isNIL());
  EXPECT_EQ("OUT", output.second);
  EXPECT_EQ("Not found", (b.output<tqcore::CProperties>(1, tqcore::CProperties()).second));
  EXPECT_EQ("Type mismatch", (b.input<tqcore::CProperties>(4294967295u, tqcore::CProperties()).second));
  EXPECT_EQ("Error while getting input: Not found\n", console.errText);
}

TEST_F(ArgumentsTest, CopiesAndMoves) {
  CStatementArgumentsBuilder a;
  a.push("n:uint64=3 @global#0:uint64=K x");
  CStatementArgumentsBuilder copy(a);
  EXPECT_EQ(1u, copy.errors().size());
  CStatementArgumentsBuilder moved(std::move(copy));
  EXPECT_EQ(3u, moved.local<uint64_t>("n", 0));
  EXPECT_EQ("K", moved.global(0));
  CStatementArgumentsBuilder assigned;
  assigned = moved;
  EXPECT_EQ(3u, assigned.local<uint64_t>("n", 0));
  tqacctest::CConsoleCapture console;
  EXPECT_EQ("Bad command syntax", ErrorOf(a.make()));
  EXPECT_EQ(1u, assigned.errors().size());
  EXPECT_REPORT(copy.push("a:uint64=1"), "Implementation is NULL");
}

}  // namespace
