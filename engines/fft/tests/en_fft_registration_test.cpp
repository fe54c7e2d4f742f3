// Registration of the engine's operations and keywords: order, module, callable types, a second
// init, teardown, names already taken, and the keyword descriptors.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

const std::vector<std::string> kNames = {TQ_FASTLET_FFT_FFT,          TQ_FASTLET_FFT_FFT1D,
                                         TQ_FASTLET_FFT_FFTSHIFTF64,  TQ_FASTLET_FFT_FFTSHIFTF32,
                                         TQ_FASTLET_FFT_FFTSHIFTCPXF64, TQ_FASTLET_FFT_FFTZEROPAD};

// The registry's id of a name (ids grow in the order of addition).
struct SIds : tqacc::CCSFastletRegistry {
  static uint32_t Of(const tqacc::CCSFastletRegistry& fsr, const std::string& name) {
    auto lookup = &SIds::itemByName;
    const tqacc::CAbstractFastlet* p = (fsr.*lookup)(name, std::string());
    return p == nullptr ? 0 : p->id();
  }
};

// The engine's names that are registered, in the order they were added.
std::vector<std::string> EngineNames() {
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (const auto& name : kNames)
    if (Fastlets().contains(name)) entries.emplace_back(SIds::Of(Fastlets(), name), name);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.second);
  return names;
}

tqacc::CCSScriptingEngine& Scripts() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
}

// Runs one statement; its error text ("" when it succeeded).
std::string RunStatement(const std::string& text) {
  auto& engine = Scripts();
  engine.reset();
  EXPECT_EQ(1u, ValueOf(engine.load(text.c_str(), text.size())));
  return ErrorOf(engine.executeOneStep());
}

using Entries = std::vector<tqcore::CKeywordDescriptor::Entry>;

}  // namespace

TEST_F(EnFft, InitRegistersTheSixOperationsInOrderUnderTheEngineModule) {
  EXPECT_EQ(kNames, EngineNames());
  const std::vector<std::pair<std::string, std::string>> types = {
      {TQ_FASTLET_FFT_FFT, tqcore::GetTypeNameHelper<FnFFT>::GetTypeName()},
      {TQ_FASTLET_FFT_FFT1D, tqcore::GetTypeNameHelper<FnFFT1D>::GetTypeName()},
      {TQ_FASTLET_FFT_FFTSHIFTF64, tqcore::GetTypeNameHelper<FnFFTShift>::GetTypeName()},
      {TQ_FASTLET_FFT_FFTSHIFTF32, tqcore::GetTypeNameHelper<FnFFTShift>::GetTypeName()},
      {TQ_FASTLET_FFT_FFTSHIFTCPXF64, tqcore::GetTypeNameHelper<FnFFTShift>::GetTypeName()},
      {TQ_FASTLET_FFT_FFTZEROPAD, tqcore::GetTypeNameHelper<FnFFTZeroPad>::GetTypeName()}};
  for (const auto& [name, type] : types) {
    EXPECT_EQ("en_fft", Fastlets().moduleForFastlet(name)) << name;
    EXPECT_EQ(type, Fastlets().typeForFastlet(name)) << name;
  }
  // A second init adds nothing and reports nothing; the ids stay.
  const uint32_t first = SIds::Of(Fastlets(), TQ_FASTLET_FFT_FFT);
  const uint64_t count = Fastlets().count();
  tqacctest::CConsoleCapture console;
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ(count, Fastlets().count());
  EXPECT_EQ(first, SIds::Of(Fastlets(), TQ_FASTLET_FFT_FFT));
  EXPECT_EQ(kNames, EngineNames());
  EXPECT_EQ("", console.errText);
}

TEST_F(EnFft, TeardownRemovesTheOperationsAndLeavesTheKeywords) {
  tq_acc_plugin_teardown();
  EXPECT_TRUE(EngineNames().empty());
  for (const char* keyword : {kKEYWORD_FFT, kKEYWORD_FFT1D}) {
    auto handler = Scripts().keywordHandlerFor(keyword);
    EXPECT_FALSE(handler.isError()) << keyword;
    if (handler.isError()) (void)handler.error();
  }
  // Without the operations the statements fail at once, before their arguments are read.
  EXPECT_EQ("Related fastlet not found", RunStatement("algorithm.*.fft not-a-valid-word"));
  EXPECT_EQ("Related fastlet not found", RunStatement("algorithm.*.fft1d not-a-valid-word"));
  // A second teardown finds nothing to remove and says nothing.
  tqacctest::CConsoleCapture console;
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  EXPECT_EQ("", console.errText);
  // Loaded again, the plug-in binds its keywords anew without a report.
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ(kNames, EngineNames());
}

TEST_F(EnFft, ANameAlreadyTakenIsLeftToItsOwner) {
  tq_acc_plugin_teardown();
  const FnFFT other = [](const CImage2D&, const char*, const char*, CImage2D&, uint64_t&) -> Result { return true; };
  ASSERT_FALSE(Fastlets().fastletAdd<FnFFT>(TQ_FASTLET_FFT_FFT, other, "other").isError());
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ("other", Fastlets().moduleForFastlet(TQ_FASTLET_FFT_FFT));
  EXPECT_EQ("en_fft", Fastlets().moduleForFastlet(TQ_FASTLET_FFT_FFT1D));
  auto handler = Scripts().keywordHandlerFor(kKEYWORD_FFT);
  EXPECT_FALSE(handler.isError());
  if (handler.isError()) (void)handler.error();
}

TEST_F(EnFft, KeywordDescriptorsListInputsAndOutputsInOrder) {
  const Entries common = {{"image_in", "image", "The input image", "", "", ""},
                          {"user.mode", "enum[DIRECT|INVERSE]", "Working mode", "", "", ""},
                          {"user.work_directory", "path", "working directory", "", "", ""}};
  const Entries outputs = {{"image_out", "image", "The output image", "", "", ""},
                           {"height_out", "uint32", "The output height", "", "", ""}};
  Entries oneD = common;
  oneD.emplace_back("user.direction_is_col", "bool", "direction is col", "false", "true", "true");
  const struct {
    const char* keyword;
    const Entries& inputs;
  } cases[] = {{kKEYWORD_FFT, common}, {kKEYWORD_FFT1D, oneD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const tqcore::CKeywordDescriptor descriptor = Scripts().descriptorForKeyword(c.keyword);
    Entries in, out;
    descriptor.inputs(in);
    descriptor.outputs(out);
    EXPECT_EQ(c.inputs, in);
    EXPECT_EQ(outputs, out);
  }
}
