// The engine's entry points: what init registers and in which order, a second init, teardown,
// names another module bound first, and the registry's type check on the exact signatures.
#include "core_app.h"
#include "en_coordconv_default_fixture.h"

namespace {

using namespace tqccdtest;

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new CEngineEnvironment);

// The operation names of this engine that are registered, in the table's order.
std::vector<std::string> RegisteredNames() {
  std::vector<std::string> names;
  for (const auto& name : OperationNames())
    if (Registry().contains(name)) names.push_back(name);
  return names;
}

// The names added while it lives, in the order of addition (the registry's console trace of
// numeric key 1023).
class CAdditions {
 public:
  CAdditions() : m_previous(tqcore::CApp::GetNumericKey(1023)) { tqcore::CApp::SetNumericKey(1023, 1); }
  ~CAdditions() { tqcore::CApp::SetNumericKey(1023, m_previous); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::vector<std::string> groups;
    std::string rest = m_console.errText;
    for (const auto& line : tqtest::RegexSplit(rest, "\n")) {
      if (tqtest::RegexMatch(line, "\\[ *en_coordconv_default\\]: ADD FASTLET (.*)", &groups)) out.push_back(groups[1]);
    }
    return out;
  }

 private:
  uint64_t m_previous;
  CConsoleCapture m_console;
};

TEST(CoordConvDefaultEngine, InitRegistersTheTwelveInOrderOnceAndTeardownRemovesThem) {
  Teardown();
  EXPECT_TRUE(RegisteredNames().empty());
  const uint64_t before = Registry().count();
  {
    CAdditions additions;
    Init();
    EXPECT_EQ(OperationNames(), additions.names());
  }
  EXPECT_EQ(OperationNames(), RegisteredNames());
  EXPECT_EQ(before + 12, Registry().count());
  for (const auto& name : OperationNames()) EXPECT_EQ("en_coordconv_default", Registry().moduleForFastlet(name));

  {
    CAdditions additions;
    Init();  // every name is bound already: nothing is added, nothing reported
    EXPECT_TRUE(additions.names().empty());
  }
  EXPECT_EQ(before + 12, Registry().count());
  EXPECT_EQ(OperationNames(), RegisteredNames());

  Teardown();
  EXPECT_EQ(before, Registry().count());
  Teardown();  // nothing left to remove
  EXPECT_EQ(before, Registry().count());
  Init();
  EXPECT_EQ(OperationNames(), RegisteredNames());
}

TEST(CoordConvDefaultEngine, ANameBoundByAnotherModuleStaysAndTeardownRemovesItToo) {
  Teardown();
  using Shift = std::function<SigLatLonShift>;
  Shift decoy = [](const Vec2d&, const Vec2d&) -> tqcore::CExpected<Vec2d, tqcore::CError> { return Vec2d{{1, 2}}; };
  auto add = Registry().fastletAdd<Shift>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT, decoy, "someone_else");
  ASSERT_FALSE(add.isError());
  Init();
  EXPECT_EQ("someone_else", Registry().moduleForFastlet(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT));
  auto r = Op<SigLatLonShift>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT)(Vec2d{{0, 0}}, Vec2d{{5, 5}});
  EXPECT_EQ(1.0, r.get().m_v[0]);
  Teardown();  // removes the name, whoever bound it
  EXPECT_FALSE(Registry().contains(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT));
  Init();
  EXPECT_EQ("en_coordconv_default", Registry().moduleForFastlet(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT));
}

TEST(CoordConvDefaultEngine, TheRegisteredTypesAreTheExactSignatures) {
  EXPECT_EQ(tqcore::GetTypeNameHelper<std::function<SigLatLonH2UtmEx>>::GetTypeName(),
            Registry().typeForFastlet(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX));
  // An int zone in place of the 64-bit one is the registry's type report, not the operation.
  using WrongZone = tqcore::CExpected<bool, tqcore::CError>(const Vec3d&, Vec4d&, double&, double&, int, bool);
  EXPECT_REPORT_COND(Op<WrongZone>(TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX),
                     std::string("Type mismatch for fastlet [COORD_CONV_DEFAULT::LATLONH2UTMEX] [") +
                         tqcore::GetTypeNameHelper<std::function<SigLatLonH2UtmEx>>::GetTypeName() + "]!=[" +
                         tqcore::GetTypeNameHelper<std::function<WrongZone>>::GetTypeName() + "]",
                     "pFastlet->type() != tqcore::GetTypeName<T>()");
  // ENCODE_EPSG takes const references, UTMUPSREVERSE plain values.
  using EpsgByValue = tqcore::CExpected<int, tqcore::CError>(int, bool);
  EXPECT_REPORT(Op<EpsgByValue>(TQ_FASTLET_COORD_CONV_DEFAULT_ENCODE_EPSG),
                std::string("Type mismatch for fastlet [COORD_CONV_DEFAULT::ENCODE_EPSG] [") +
                    tqcore::GetTypeNameHelper<std::function<SigEncodeEpsg>>::GetTypeName() + "]!=[" +
                    tqcore::GetTypeNameHelper<std::function<EpsgByValue>>::GetTypeName() + "]");
}

TEST(CoordConvDefaultEngine, LoadingThroughTheLoaderFromAPluginTree) {
  // A second loader object in the same process registers nothing of its own, and a scan of a
  // tree holding the engine finds and initialises it; the names stay bound once.
  const uint64_t before = Registry().count();
  tqacc::CCSEngineLoader loader;
  auto exp = loader.isValidEngine(PluginPath());
  EXPECT_FALSE(exp.isError()) << ErrorText(exp);
  EXPECT_EQ(before, Registry().count());
}

}  // namespace
