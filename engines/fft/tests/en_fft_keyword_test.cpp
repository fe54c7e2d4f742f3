// The keywords "algorithm.*.fft" and "algorithm.*.fft1d" run as script statements on images of
// the image registry.
#include <string>
#include <vector>

#include "acc_service_registry_image2d.h"
#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

tqacc::CCSScriptingEngine& Scripts() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
}

// Registers a copy of the image (sharing its pixels) under the name.
void Register(const std::string& name, const CImage2D& image) {
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  CImage2D copy = image;
  const uint32_t id = ValueOf(registry.itemAdd(copy));
  ASSERT_FALSE(registry.indexAdd(name, id).isError());
}

class Keywords : public EnFft {
 protected:
  void SetUp() override {
    EnFft::SetUp();
    std::vector<tqacc::SPixelComplexF32> px;
    for (int i = 0; i < 12; ++i) px.push_back(C32(float(i % 5) - 1.0f, float(i / 4)));
    m_in = Make<tqacc::SPixelComplexF32>(4, 3, px);
    m_out = tqacctest::InRAM(4, 3, tqacc::CPXF32);
    m_expected = tqacctest::InRAM(4, 3, tqacc::CPXF32);
    Register("IN", m_in);
    Register("OUT", m_out);
  }
  // Runs the statements; the error of each step ("" for success).
  std::vector<std::string> run(const std::string& text) {
    auto& engine = Scripts();
    engine.reset();
    std::vector<std::string> errors;
    (void)ValueOf(engine.load(text.c_str(), text.size()));
    for (uint64_t step = 0; step < engine.count() && !engine.isTerminated(); ++step) {
      auto exp = engine.executeOneStep();
      errors.push_back(exp.isError() ? exp.error().messageOnly() : "");
    }
    return errors;
  }
  CImage2D m_in, m_out, m_expected;
};

}  // namespace

TEST_F(Keywords, StatementsRunTheOperations) {
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  const std::string dir = " work_directory:string=" + workDir();
  const struct {
    const char* name;
    std::string statement;
    int kind;  // 0: 2-D forward, 1: 2-D inverse, 2: rows, 3: columns
  } cases[] = {
      {"defaults", "algorithm.*.fft @input#0:image=IN @output#0:image=OUT", 0},
      {"inverse", "algorithm.*.fft @input#0:image=IN @output#0:image=OUT mode:string=INVERSE" + dir, 1},
      {"mode as enum", "algorithm.*.fft @input#0:image=IN @output#0:image=OUT mode:enum=INVERSE work_directory:path=" +
                           workDir(), 1},
      {"rows by default", "algorithm.*.fft1d @input#0:image=IN @output#0:image=OUT" + dir, 2},
      {"columns", "algorithm.*.fft1d @input#0:image=IN @output#0:image=OUT direction_is_col:bool=false" + dir, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::vector<std::string>{""}, run(c.statement));
    uint64_t height = 0;
    switch (c.kind) {
      case 0: ASSERT_EQ("", ErrorOf(fft(m_in, "DIRECT", ".", m_expected, height))); break;
      case 1: ASSERT_EQ("", ErrorOf(fft(m_in, "INVERSE", ".", m_expected, height))); break;
      default: ASSERT_EQ("", ErrorOf(fft1d(m_in, "DIRECT", ".", c.kind == 2, m_expected, height))); break;
    }
    EXPECT_EQ(ReadComplex<tqacc::SPixelComplexF32>(m_expected), ReadComplex<tqacc::SPixelComplexF32>(m_out));
  }
}

TEST_F(Keywords, HandlersMarkTheirStatementDoneWhateverTheOutcome) {
  tqacctest::CConsoleCapture console;
  const struct {
    const char* keyword;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      // An unknown output key gives the NIL image, which the operation object refuses.
      {kKEYWORD_FFT, {"@input#0:image=IN", "@output#0:image=NOPE"}, "Only CPXF32 or CPXF64 output images allowed"},
      {kKEYWORD_FFT, {"@input#0:image=IN", "@output#0:image=OUT", "mode:string=Direct"},
       "Error. The MODE property must be a string. The allowed values are DIRECT or INVERSE."},
      {kKEYWORD_FFT1D, {"bad"}, "Bad command syntax"},
      {kKEYWORD_FFT1D, {"@input#0:image=IN", "@output#0:image=OUT", "work_directory:string=" + workDir()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto found = Scripts().keywordHandlerFor(c.keyword);
    ASSERT_FALSE(found.isError());
    const auto handler = found.get();
    tqcore::CAbstractScript::Item item;
    item.strKeyword = c.keyword;
    item.vArguments = c.arguments;
    EXPECT_EQ(c.message, ErrorOf(handler(item)));
    EXPECT_EQ(tqcore::CAbstractScript::kGO_NEXT_ITEM, item.uAction);
  }
  // Through the script engine a successful statement moves the script on.
  EXPECT_EQ((std::vector<std::string>{"", ""}),
            run("algorithm.*.fft @input#0:image=IN @output#0:image=OUT\n"
                "algorithm.*.fft1d @input#0:image=IN @output#0:image=OUT\n"));
  EXPECT_TRUE(Scripts().isTerminated());
}
