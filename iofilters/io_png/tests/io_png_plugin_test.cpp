// The plug-in as the engine loader loads it: its file types and operations, and nothing of it
// left after the teardown.
#include <string>
#include <vector>

#include "io_plugin_entry.h"
#include "io_png_support.h"

namespace {

using namespace tqiopngtest;

using PngPluginFrame = PngPlugin;

TEST_F(PngPluginFrame, RegistersTypesAndOperationsAndRemovesThem) {
  auto& operations = Operations();
  const std::vector<std::string> names = {"CImage2DLoader::png", "CImage2DSaver::png"};
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_png", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::PNG"));
  EXPECT_FALSE(operations.contains("CImage2DSaver::PNG"));
  for (const char* word : {"png", "PNG"}) {
    EXPECT_TRUE(Has(LoaderFormats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
  // The teardown, with the loader (which owns the registries) still alive.
  (void)ErrorOf(m_loader->unloadAllEngines());
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const char* word : {"png", "PNG"}) {
    EXPECT_FALSE(Has(LoaderFormats(), word)) << word;
    EXPECT_FALSE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
}

TEST_F(PngPluginFrame, OnlyTheTwoEntryPointsAreExported) { ExpectOnlyEntryPointsExported(PluginFile()); }

TEST_F(PngPluginFrame, WithoutHDRegistriesOnlyTheOperationsAreRegistered) {
  ExpectOperationsOnlyWithoutHDRegistries({"CImage2DLoader::png", "CImage2DSaver::png"});
}

}  // namespace

namespace {

// A second registration under a taken name, or the removal of an absent one, is dropped
// quietly: it neither replaces the plug-in's operation nor raises an unhandled-error report.
TEST_F(PngPluginFrame, TakenAndAbsentOperationNamesAreDroppedQuietly) {
  auto& operations = Operations();
  tqtest::ClearReports();
  const tqtest::CReturningHandler returning;  // a report from a destructor is recorded, not thrown
  const tqacc::Image2DLoaderFastlet other = [](const char*, const tqacc::CImage2DOptions&) { return tqacc::CImage2D(); };
  tqiohd::AddOperation(operations, "CImage2DLoader::png", other, "another_module");
  tqiohd::AddOperation(operations, "", other, "another_module");
  tqiohd::RemoveOperation(operations, "CImage2DLoader::no_such_type");
  EXPECT_TRUE(tqtest::Reports().empty());
  EXPECT_EQ("io_png", operations.moduleForFastlet("CImage2DLoader::png"));
}

}  // namespace
