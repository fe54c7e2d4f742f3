// The plug-in as the engine loader loads it: its file types and operations, and nothing of it
// left after the teardown.
#include <string>
#include <vector>

#include "io_jpeg_support.h"

namespace {

using namespace tqiojpegtest;

using JpegPluginFrame = JpegPlugin;

TEST_F(JpegPluginFrame, RegistersTypesAndOperationsAndRemovesThem) {
  auto& operations = Operations();
  const std::vector<std::string> names = {"CImage2DLoader::jpg", "CImage2DLoader::jpeg", "CImage2DSaver::jpg",
                                          "CImage2DSaver::jpeg", "Jpeg2Buffer"};
  for (const std::string& name : names) {
    EXPECT_TRUE(operations.contains(name)) << name;
    EXPECT_EQ("io_jpeg", operations.moduleForFastlet(name)) << name;
  }
  EXPECT_FALSE(operations.contains("CImage2DLoader::JPG"));
  EXPECT_FALSE(operations.contains("CImage2DSaver::JPEG"));
  for (const char* word : {"jpg", "jpeg", "JPG", "JPEG"}) {
    EXPECT_TRUE(Has(LoaderFormats(), word)) << word;
    EXPECT_TRUE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
  // The teardown, with the loader (which owns the registries) still alive.
  (void)ErrorOf(m_loader->unloadAllEngines());
  for (const std::string& name : names) EXPECT_FALSE(operations.contains(name)) << name;
  for (const char* word : {"jpg", "jpeg", "JPG", "JPEG"}) {
    EXPECT_FALSE(Has(LoaderFormats(), word)) << word;
    EXPECT_FALSE(tqacc::CImage2DSaver::IsFormatSupported(word)) << word;
  }
}

TEST_F(JpegPluginFrame, OnlyTheTwoEntryPointsAreExported) { ExpectOnlyEntryPointsExported(PluginFile()); }

TEST_F(JpegPluginFrame, WithoutHDRegistriesOnlyTheOperationsAreRegistered) {
  ExpectOperationsOnlyWithoutHDRegistries({"CImage2DLoader::jpg", "CImage2DLoader::jpeg", "CImage2DSaver::jpg", "CImage2DSaver::jpeg",
                                           "Jpeg2Buffer"});
}

}  // namespace
