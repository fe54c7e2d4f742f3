// The plug-in frame: the "PRS" factory in the factory registry, the three operations, init
// without the factory registry, teardown, and the converter frame (provider, kinds).
#include "en_coordconv_vaveru_fixture.h"

namespace tqccvtest {
namespace {

tqacc::CCSCoordConvFactoryRegistry& Factories() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoordConvFactoryRegistry>();
}

// The ids of the registered factories whose provider is "PRS".
std::vector<uint32_t> PrsFactories() {
  std::vector<uint32_t> ids;
  Factories().enumerate([&ids](const uint32_t& id) {
    if (Factories().item(id)->provider() == "PRS") ids.push_back(id);
    return true;
  });
  return ids;
}

const char* const kNAMES[] = {TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD, TQ_FASTLET_COORD_CONV_VAVERU_LOOK_VIEW_ANGLES,
                              TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES};

TEST(CoordConvVaveruPlugin, InitAddsOnePrsFactoryForKindsFourAndSeven) {
  const auto ids = PrsFactories();
  ASSERT_EQ(1u, ids.size());
  tqacc::CCoordConvFactory* factory = Factories().item(ids[0]);
  for (int kind = 0; kind < 16; ++kind) {
    const auto type = static_cast<tqacc::CCoordConv::Type>(kind);
    const bool supported = 4 == kind || 7 == kind;
    EXPECT_EQ(supported, factory->isCordConvTypeSupported(type)) << kind;
    tqacc::CCoordConv* converter = factory->create(type, tqcore::CProperties());
    EXPECT_EQ(supported, nullptr != converter) << kind;
    if (nullptr != converter) {
      EXPECT_EQ("PRS", converter->provider());
      EXPECT_EQ(std::vector<tqacc::CCoordConv::Type>{type}, converter->supportedConvTypes());
      EXPECT_TRUE(converter->suppertedCustomConvTypes().empty());
    }
    factory->destroy(converter);
  }
  for (const char* text : {"PRS", "kRowCol2LatLonH", "7", ""}) EXPECT_FALSE(factory->isCordConvTypeSupported(std::string(text)));
  // A request for another kind finds no factory of the provider.
  for (auto type : {tqacc::CCoordConv::kCartesian2LatLonH, tqacc::CCoordConv::kIncidenceAngle}) {
    tqcore::CProperties none;
    EXPECT_EQ("Unsupported provider type", ErrorText(tqacc::CCoordConvRef::Create(type, none, "PRS")));
  }
  for (const char* name : kNAMES) EXPECT_TRUE(Registry().contains(name)) << name;
}

TEST(CoordConvVaveruPlugin, OperationsHaveTheirExactTypes) {
  EXPECT_NO_REPORT((void)Op<SigLookAngleByHD>(TQ_FASTLET_COORD_CONV_VAVERU_LOOK_ANGLE_BY_HD));
  EXPECT_NO_REPORT((void)Op<SigLookViewAngles>(TQ_FASTLET_COORD_CONV_VAVERU_LOOK_VIEW_ANGLES));
  EXPECT_NO_REPORT((void)Op<SigSunAngles>(TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES));
  using SigDoubles = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CHDLoaderRef&, double&, double&);
  std::string message;
  try {
    (void)Op<SigDoubles>(TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES);
  } catch (const ::tqtest::CReportException& e) {
    message = e.report.message;
  }
  EXPECT_EQ(0u, message.find("Type mismatch for fastlet [COORD_CONV_VAVERU::SUN_ANGLES]")) << message;
}

TEST(CoordConvVaveruPlugin, InitWithoutTheFactoryRegistryStillRegistersTheOperations) {
  // Teardown first: the factory and the names go.
  CallEntry(ThisPlugin(), "tq_acc_plugin_teardown");
  EXPECT_TRUE(PrsFactories().empty());
  for (const char* name : kNAMES) EXPECT_FALSE(Registry().contains(name)) << name;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  tqacc::CCSCoordConvFactoryRegistry& factories = Factories();
  ASSERT_FALSE(manager.unregisterService(tqacc::CCSCoordConvFactoryRegistry::Type()).isError());
  std::string lines;
  {
    CLogCapture log(tqcore::CCSLogger::kLEVEL_CRITICAL);
    CallEntry(ThisPlugin(), "tq_acc_plugin_init");
    lines = log.stop();
  }
  for (const char* name : kNAMES) EXPECT_TRUE(Registry().contains(name)) << name;
  EXPECT_NE(std::string::npos, lines.find("Could not load: missing registries !")) << lines;
  // A teardown without the registry removes the names and has no factory to remove.
  CallEntry(ThisPlugin(), "tq_acc_plugin_teardown");
  for (const char* name : kNAMES) EXPECT_FALSE(Registry().contains(name)) << name;
  ASSERT_FALSE(manager.registerService(factories).isError());
  EXPECT_TRUE(PrsFactories().empty());
  // Back to the normal state.
  CallEntry(ThisPlugin(), "tq_acc_plugin_init");
  EXPECT_EQ(1u, PrsFactories().size());
  for (const char* name : kNAMES) EXPECT_TRUE(Registry().contains(name)) << name;
}

}  // namespace
}  // namespace tqccvtest
