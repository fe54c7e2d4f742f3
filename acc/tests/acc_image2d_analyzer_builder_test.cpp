// The analyzer builder: registration of deep copies under registry ids, refusal of a second
// name, the registry's ownership of what the builder hands it, and misuse of the handler table.
#include <memory>
#include <string>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_support.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "tq_test.h"

TQ_TRACE_MODULE("acc_image2d_analyzer_builder_test");

namespace {

using tqacc::CImage2DAnalyzer;
using Package = CImage2DAnalyzer::DataPackage;

// A registry of the test's own in the service manager (the engine loader's is not running).
class AccImage2DAnalyzerBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(manager.exists(tqacc::CCSImage2DAnalyzerRegistry::Type()));
    m_pRegistry = std::make_unique<tqacc::CCSImage2DAnalyzerRegistry>();
    ASSERT_FALSE(manager.registerService(*m_pRegistry).isError());
  }
  void TearDown() override {
    EXPECT_FALSE(
        tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::CCSImage2DAnalyzerRegistry::Type()).isError());
    m_pRegistry.reset();
  }
  tqacc::CCSImage2DAnalyzerRegistry& registry() { return *m_pRegistry; }

 private:
  std::unique_ptr<tqacc::CCSImage2DAnalyzerRegistry> m_pRegistry;
};

// A GRAY8 handler that adds its tile's pixel sum to "sum".
tqcore::CExpected<bool> SumGray8(Package& p) {
  uint64_t sum = 0;
  for (uint32_t y = 0; y < p.imgInput.heightInPixel(); ++y)
    for (uint32_t x = 0; x < p.imgInput.widthInPixel(); ++x) sum += *tqacctest::CTestImage(p.imgInput).wpixel(x, y).get();
  auto exp = tqcore::PSet<uint64_t>(p.properties, "sum", sum);
  if (exp.isError()) return exp.error();
  return true;
}

TEST_F(AccImage2DAnalyzerBuilder, BuildRegistersACopyUnderAFreshId) {
  CImage2DAnalyzer* pBuilt = nullptr;
  int hooks = 0;
  {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName("T_SUM")
        .set(tqacc::GRAY8, SumGray8)
        .onStartUp([](tqacc::CImage2DModel&, const CImage2DAnalyzer::ResultEmitter&, const tqcore::CProperties&,
                      uint64_t value, const CImage2DAnalyzer::TileSelector&,
                      const CImage2DAnalyzer::SubImageSelector&) -> tqcore::CExpected<uint64_t> { return value; })
        .onEachThread([&hooks](tqacc::CImage2DModel&, tqacc::ThreadHookPhase, tqacc::CImage2D&,
                               const tqcore::CProperties&, const tqcore::CBuffer&, tqacc::CImage2D&) { ++hooks; });
    pBuilt = tqacctest::ValueOf(builder.build());
    ASSERT_NE(nullptr, pBuilt);
  }  // the builder goes; the registered copy stays
  EXPECT_STREQ("T_SUM", pBuilt->name());
  EXPECT_TRUE(tqtest::RegexMatch(pBuilt->id(), "A-\\d{8}")) << pBuilt->id();
  EXPECT_EQ(pBuilt, registry().itemByName("T_SUM"));
  EXPECT_EQ(pBuilt, registry().item(pBuilt->id()));
  EXPECT_TRUE(static_cast<bool>(pBuilt->startUpHandler()));
  EXPECT_TRUE(static_cast<bool>(pBuilt->threadHook()));
  EXPECT_FALSE(static_cast<bool>(pBuilt->handlerForImageType(tqacc::GRAY16)));

  // The registered analyzer works on its own.
  const tqacc::CImage2D image = tqacctest::InRAM(3, 2, tqacc::GRAY8);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) *tqacctest::CTestImage(image).wpixel(x, y).get() = static_cast<uint8_t>(10 * y + x);
  Package package;
  package.imgInput = image;
  const tqcore::CProperties out = pBuilt->asyncExecAnalysis(package).get();
  EXPECT_EQ(36u, tqcore::PGet<uint64_t>(out, "sum", 0));  // 0+1+2+10+11+12
  EXPECT_FALSE(out.contains("result"));
  EXPECT_FALSE(registry().itemRemove(pBuilt->id()).isError());
  EXPECT_EQ(0, hooks);
}

TEST_F(AccImage2DAnalyzerBuilder, ASecondBuildUnderOneNameIsRefused) {
  tqacc::CImage2DAnalyzerBuilder builder;
  builder.setName("STATS").set(tqacc::GRAY8, SumGray8);
  CImage2DAnalyzer* pFirst = tqacctest::ValueOf(builder.build());
  ASSERT_NE(nullptr, pFirst);
  EXPECT_EQ("A-00000001", pFirst->id());
  EXPECT_EQ("Analyzer with that name already registred", tqacctest::ErrorOf(builder.build()));
  EXPECT_EQ(pFirst, registry().itemByName("STATS"));
  EXPECT_EQ(1u, registry().count());
  // Another name builds; the registry's counter went on.
  builder.setName("STDDEV");
  CImage2DAnalyzer* pSecond = tqacctest::ValueOf(builder.build());
  ASSERT_NE(nullptr, pSecond);
  EXPECT_EQ("A-00000002", pSecond->id());
  // The builder's analyzer is its own: it has no id, and its later changes reach no copy.
  builder.setName("OTHER");
  EXPECT_STREQ("STATS", pFirst->name());
  for (CImage2DAnalyzer* p : {pFirst, pSecond}) EXPECT_FALSE(registry().itemRemove(p->id()).isError());
}

// Whatever a handler holds is released when its analyzer leaves the registry, and at once
// for a refused copy.
TEST_F(AccImage2DAnalyzerBuilder, TheRegistryReleasesWhatTheBuilderHandsIt) {
  auto token = std::make_shared<int>(0);
  std::string id;
  {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName("HOLDER").set(tqacc::RGBA, [token](Package&) -> tqcore::CExpected<bool> { return true; });
    id = tqacctest::ValueOf(builder.build())->id();
    EXPECT_EQ(3, token.use_count());  // the test, the builder, the registered copy
    EXPECT_EQ("Analyzer with that name already registred", tqacctest::ErrorOf(builder.build()));
    EXPECT_EQ(3, token.use_count());
  }
  EXPECT_EQ(2, token.use_count());
  EXPECT_FALSE(registry().itemRemove(id).isError());
  EXPECT_EQ(1, token.use_count());
  // A registered one left at the registry's end goes with it (checked under LeakSanitizer).
  tqacc::CImage2DAnalyzerBuilder builder;
  builder.setName("LEFT").set(tqacc::RGBA, [token](Package&) -> tqcore::CExpected<bool> { return true; });
  ASSERT_NE(nullptr, tqacctest::ValueOf(builder.build()));
  EXPECT_EQ(3, token.use_count());
  // A null analyzer is refused.
  EXPECT_EQ("Analyzer pointer is NULL", tqacctest::ErrorOf(registry().itemAdd(std::unique_ptr<CImage2DAnalyzer>())));
}

TEST_F(AccImage2DAnalyzerBuilder, AnOutOfRangeTypeIsAnUnhandledErrorReport) {
  tqacc::CImage2DAnalyzerBuilder builder;
  {
    tqtest::CReturningHandler returning;
    tqtest::ClearReports();
    builder.set(tqacc::PixelType(22), SumGray8);
    ASSERT_EQ(1u, tqtest::Reports().size());
    const tqtest::SReport& r = tqtest::Reports()[0];
    EXPECT_TRUE(r.isAbort);
    EXPECT_EQ("Error condition was not handled", r.condition);
    EXPECT_NE(std::string::npos, r.message.find("Pixel type is out of range or invalid")) << r.message;
    EXPECT_EQ("acc_image2d_analyzer", r.module);
    EXPECT_EQ("tqacc::CImage2DAnalyzer::setHandlerForImageType", r.function);
  }
  // Builder copies and moves assign the held analyzer.
  builder.setName("COPIED").set(tqacc::GRAY8, SumGray8);
  tqacc::CImage2DAnalyzerBuilder copy;
  copy = builder;
  tqacc::CImage2DAnalyzerBuilder moved;
  moved = std::move(builder);
  for (tqacc::CImage2DAnalyzerBuilder* b : {&copy, &moved}) {
    b->setName(b == &copy ? "COPY" : "MOVED");
    CImage2DAnalyzer* p = tqacctest::ValueOf(b->build());
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(static_cast<bool>(p->handlerForImageType(tqacc::GRAY8)));
    EXPECT_FALSE(registry().itemRemove(p->id()).isError());
  }
  // The moved-from builder holds an analyzer without state.
  EXPECT_REPORT_COND(builder.setName("X"), "Implementation is NULL", "nullptr == m_pImpl");
}

}  // namespace
