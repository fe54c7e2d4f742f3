// Opening and saving by format word: built-in formats, plug-in fastlets, registered words, the
// errors of file names, the load properties, copies into a writer's image, and the creator's
// choice of format.
#include <unistd.h>

#include <ctime>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_image2d_ppm.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d_handler.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DLoader;
using tqacc::CImage2DSaver;
using namespace tqacctest;

std::string Path(const std::string& name) { return tqtest::TempDir() + "/" + name; }

// A fastlet registry registered as the process's service for the test, emptied afterwards.
class AccImage2DLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_registry).isError());
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_handlers).isError());
  }
  void TearDown() override {
    for (const char* name : {"CImage2DLoader::tif", "CImage2DSaver::png"})
      if (m_registry.contains(name)) {
        EXPECT_FALSE(m_registry.fastletRemove(name).isError());
      }
    EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(m_registry.type()).isError());
    EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(m_handlers.type()).isError());
    CImage2DLoader::UnregisterFileTypes({"tif", "TIF"});
    CImage2DSaver::UnregisterFileTypes({"png"});
  }
  tqacc::CCSFastletRegistry m_registry;
  tqacc::CCSImage2DHandlerRegistry m_handlers;
};

// A handler kept in the handler registry that serves the word "pgx" with PPM files; it records
// the words it was asked about.
class CPgxHandler : public CTestMapHandler {
 public:
  bool isSupported(const char* word) const override {
    asked += std::string(word) + " ";
    return std::string(word) == "pgx";
  }
  tqacc::CImage2DHandler* create(const char* fileName, const tqacc::CImage2DOptions& options) override {
    return tqacc::CI2DHandlerPPM::Create(fileName, options);
  }
  mutable std::string asked;
};

TEST_F(AccImage2DLoader, FormatWordsOfFileNames) {
  tqtest::WriteFile(Path("x.b.tif"), "data");
  EXPECT_EQ("Unsupported file format \"tif\"", ErrorOf(CImage2DLoader::Load(Path("x.b.tif").c_str(), {})));
  tqtest::WriteFile(Path("scene.PPM"), "data");
  EXPECT_EQ("Unsupported file format \"PPM\"", ErrorOf(CImage2DLoader::Load(Path("scene.PPM").c_str(), {})));
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {{"a..", "Empty file extension"}, {"noext", "Filename without extension"},
                        {"", "Filename is an empty string"}};
  for (const Case& c : cases) EXPECT_EQ(c.error, ErrorOf(CImage2DLoader::Load(c.name, {}))) << c.name;
  EXPECT_EQ("NULL pointer to filename", ErrorOf(CImage2DLoader::Load(static_cast<const char*>(nullptr), {})));
  EXPECT_EQ("Format string pointer cannot be NULL", ErrorOf(CImage2DLoader::Load("a.ppm", nullptr, {})));
  const std::string missing = Path("missing.ppm");
  EXPECT_EQ("On " + missing + ", invalid file", ErrorOf(CImage2DLoader::Load(missing.c_str(), {})));
  EXPECT_EQ("Empty file extension", ErrorOf(CImage2DSaver::Save("a..", InRAM(1, 1, tqacc::RGBA), tqcore::CProperties())));
}

TEST_F(AccImage2DLoader, PluginFastletLoadsItsWords) {
  tqacc::Image2DLoaderFastlet loader = [](const char* fileName, const tqacc::CImage2DOptions&) {
    return std::string(fileName).find("nil") == std::string::npos ? InRAM(4, 3, tqacc::GRAY8) : CImage2D();
  };
  ASSERT_FALSE(m_registry.fastletAdd("CImage2DLoader::tif", loader, "test").isError());
  CImage2DLoader::RegisterFileTypes({"tif", "TIF"});
  tqcore::CArray<tqcore::CConstText, 256> formats;
  EXPECT_EQ(8u, CImage2DLoader::SupportedFormats(formats));
  EXPECT_STREQ("TGX", formats.at(5).cstring());
  EXPECT_STREQ("TIF", formats.at(7).cstring());
  EXPECT_TRUE(CImage2DLoader::IsFormatSupported("TIF"));

  const std::string path = Path("a.TIF");
  tqtest::WriteFile(path, "data");
  const std::time_t before = std::time(nullptr);
  const CImage2D image = ValueOf(CImage2DLoader::Load(path.c_str(), {}));
  const tqcore::CProperties& p = image.properties();
  EXPECT_EQ(4u, image.widthInPixel());
  EXPECT_EQ("TIF", tqcore::PGet<std::string>(p, "format", ""));
  EXPECT_EQ(path, tqcore::PGet<std::string>(p, "filename", ""));
  EXPECT_EQ(uint64_t(getpid()), tqcore::PGet<uint64_t>(p, "process_id", 0));
  EXPECT_NE(0u, tqcore::PGet<uint64_t>(p, "thread_id", 0));
  EXPECT_FALSE(tqcore::PGet<bool>(p, "is_layer", true));
  EXPECT_EQ("", tqcore::PGet<std::string>(p, "layer_of", "x"));
  const uint64_t loadTime = tqcore::PGet<uint64_t>(p, "load_time", 0);
  EXPECT_GE(loadTime, uint64_t(before));
  EXPECT_LE(loadTime, uint64_t(std::time(nullptr)));
  EXPECT_TRUE(tqtest::RegexMatch(tqcore::PGet<std::string>(p, "load_date", ""),
                                 "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}"));

  const std::string nil = Path("nil.tif");
  tqtest::WriteFile(nil, "data");
  EXPECT_EQ("Could not load", ErrorOf(CImage2DLoader::Load(nil.c_str(), {})));
}

TEST_F(AccImage2DLoader, HandlerRegistryServesFormatsWithoutFastlet) {
  CPgxHandler pgx;
  pgx.setID(7);
  ASSERT_FALSE(m_handlers.itemAdd(pgx).isError());
  const std::string path = Path("img.PGX");
  (void)ValueOf(tqacc::CImage2DCreator::Create(Path("img.ppm").c_str(), InfoOf(2, 2, tqacc::RGB24), {}));
  tqtest::WriteFile(path, tqtest::ReadFile(Path("img.ppm")));
  const CImage2D image = ValueOf(CImage2DLoader::Load(path.c_str(), {}));
  EXPECT_EQ(tqacc::RGB24, image.info().type);
  EXPECT_EQ("PGX", tqcore::PGet<std::string>(image.properties(), "format", ""));
  EXPECT_EQ("pgx ", pgx.asked);
  pgx.asked.clear();
  tqtest::WriteFile(Path("img.Abc"), "data");
  EXPECT_EQ("Unsupported file format \"Abc\"", ErrorOf(CImage2DLoader::Load(Path("img.Abc").c_str(), {})));
  EXPECT_EQ("abc ABC ", pgx.asked);
  EXPECT_FALSE(m_handlers.itemRemove(7).isError());
}

TEST_F(AccImage2DLoader, RegisteredWordLists) {
  CImage2DLoader::RegisterFileTypes({"tif"});
  CImage2DLoader::RegisterFileTypes({"tif"});
  tqcore::CArray<tqcore::CConstText, 256> formats;
  EXPECT_EQ(8u, CImage2DLoader::SupportedFormats(formats));
  EXPECT_FALSE(CImage2DLoader::IsFormatSupported("TIF"));
  CImage2DLoader::UnregisterFileTypes({"tif", "never"});
  EXPECT_EQ(6u, CImage2DLoader::SupportedFormats(formats));
  EXPECT_FALSE(CImage2DLoader::IsFormatSupported("tif"));
  CImage2DSaver::RegisterFileTypes({"png"});
  EXPECT_TRUE(CImage2DSaver::IsFormatSupported("png"));
  EXPECT_FALSE(CImage2DLoader::IsFormatSupported("png"));
  EXPECT_EQ(7u, CImage2DSaver::SupportedFormats(formats));
  EXPECT_EQ("CImage2DLoader::jpeg", CImage2DLoader::ExternalLoaderID("JPEG"));
  EXPECT_EQ("CImage2DSaver::tif", CImage2DSaver::ExternalSaverID("Tif"));
  EXPECT_EQ(127u, CImage2DLoader::ExternalLoaderID(std::string(200, 'A').c_str()).size());
}

TEST_F(AccImage2DLoader, CanLoadAndCanSave) {
  EXPECT_EQ("", ErrorOf(CImage2DLoader::CanLoad("scene.PPM")));
  EXPECT_EQ("", ErrorOf(CImage2DLoader::CanLoad(tqcore::CAutoText<256>("a.b.tgx"))));
  EXPECT_EQ("Unsupported file format \"\"", ErrorOf(CImage2DLoader::CanLoad("noext")));
  EXPECT_EQ("Unsupported file format \"tif\"", ErrorOf(CImage2DLoader::CanLoad("a.tif")));
  CImage2DLoader::RegisterFileTypes({"tif"});
  EXPECT_EQ("", ErrorOf(CImage2DLoader::CanLoad("a.tif")));
  EXPECT_EQ("Unsupported file format \"tif\"", ErrorOf(CImage2DSaver::CanSave("a.tif")));
  EXPECT_EQ("NULL pointer to filename", ErrorOf(CImage2DLoader::CanLoad(static_cast<const char*>(nullptr))));
  EXPECT_EQ("Pointer to filename si NULL", ErrorOf(CImage2DSaver::CanSave(static_cast<const char*>(nullptr))));
  std::string manyDots;
  for (int i = 0; i < 64; ++i) manyDots += "a.";
  manyDots += "ppm";
  EXPECT_EQ("Filename too long", ErrorOf(CImage2DLoader::CanLoad(manyDots.c_str())));
  EXPECT_EQ("Filename too long", ErrorOf(CImage2DSaver::CanSave((std::string(256, 'n') + ".ppm").c_str())));
  EXPECT_FALSE(tqacc::CImage2DCreator::CanCreate((std::string(256, 'n') + ".ppm").c_str()));
}

TEST_F(AccImage2DLoader, SaverDispatch) {
  const CImage2D image = InRAM(2, 2, tqacc::RGBA);
  EXPECT_EQ("Not implemented yet.", ErrorOf(CImage2DSaver::Save(Path("a.ppm").c_str(), image, tqcore::CProperties())));
  EXPECT_EQ("Unsupported file format", ErrorOf(CImage2DSaver::Save(Path("a.PNG").c_str(), image, tqcore::CProperties())));
  std::string seen;
  tqacc::Image2DSaverFastlet saver = [&seen](const char* name, const CImage2D& img, const tqcore::CProperties& pro)
      -> tqcore::CExpected<bool> {
    seen = std::string(name) + " " + std::to_string(img.widthInPixel()) + " " +
           tqcore::PGet<std::string>(pro, "quality", "");
    return true;
  };
  ASSERT_FALSE(m_registry.fastletAdd("CImage2DSaver::png", saver, "test").isError());
  tqcore::CProperties pro;
  (void)tqcore::PSet<std::string>(pro, "quality", "high");
  EXPECT_EQ("", ErrorOf(CImage2DSaver::Save("x.PNG", image, pro)));
  EXPECT_EQ("x.PNG 2 high", seen);
  tqacc::CImage2DReader reader(image);
  EXPECT_EQ("Not implemented yet", ErrorOf(CImage2DSaver::Save("x.png", reader)));
  EXPECT_EQ("NULL pointer to filename", ErrorOf(CImage2DSaver::Save(nullptr, reader)));
}

TEST_F(AccImage2DLoader, LoadIntoAWriterCopiesTheCommonRectangle) {
  const std::string path = Path("src.ppm");
  (void)ValueOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(3, 2, tqacc::RGBA), {1, 2, 3, 4}));
  CImage2D target = InRAM(2, 4, tqacc::RGBA);
  tqacc::CImage2DPixelWriter<tqacc::SPixelRGBA> clear(target);
  for (uint64_t y = 0; y < 4; ++y)
    for (uint64_t x = 0; x < 2; ++x) ValueOf(clear.scanlineAt(x, y))->px.u4Word = 0;
  tqacc::CImage2DWriter writer(target);
  const CImage2D loaded = ValueOf(CImage2DLoader::Load(path.c_str(), writer, {}));
  EXPECT_EQ(3u, loaded.widthInPixel());
  tqacc::CImage2DPixelReader<tqacc::SPixelRGBA> check(target);
  EXPECT_EQ(0x04030201u, ValueOf(check.scanlineAt(1, 1))->px.u4Word);
  EXPECT_EQ(0u, ValueOf(check.scanlineAt(1, 2))->px.u4Word);

  CImage2D grey = InRAM(3, 2, tqacc::GRAY8);
  tqacc::CImage2DWriter greyWriter(grey);
  EXPECT_EQ("Pixel type mismatch", ErrorOf(CImage2DLoader::Load(path.c_str(), greyWriter, {})));
  EXPECT_EQ("NULL pointer to filename", ErrorOf(CImage2DLoader::Load(nullptr, greyWriter, {})));
}

TEST_F(AccImage2DLoader, OpenModeZeroLoadsReadOnly) {
  const std::string path = Path("ro.ppm");
  (void)ValueOf(tqacc::CImage2DCreator::Create(path.c_str(), InfoOf(2, 2, tqacc::RGB24), {}));
  tqacc::CImage2DOptions options;
  options.uOpenMode = 0;
  CImage2D image = ValueOf(CImage2DLoader::Load(path.c_str(), options));
  EXPECT_TRUE(image.isReadOnly());
  EXPECT_REPORT(tqacc::CImage2DPixelWriter<tqacc::SPixelRGB24>{image}, "Cannot write to read-only image");
  const CImage2D viaHandle = ValueOf(CImage2D::Load(path, {}));
  EXPECT_FALSE(viaHandle.isReadOnly());
}

TEST(AccImage2DCreator, FormatsByExtension) {
  EXPECT_TRUE(tqacc::CImage2DCreator::CanCreate("a.b.tga"));
  for (const char* name : {"a.TGA", "tga", "a.tga.", "a."}) EXPECT_FALSE(tqacc::CImage2DCreator::CanCreate(name)) << name;
  for (const char* name : {"plain", "a.png"})
    EXPECT_EQ("Unsupported file format", ErrorOf(tqacc::CImage2DCreator::Create(name, CImage2D::Info{}, {}))) << name;
  tqcore::CArray<tqcore::CConstText, 256> formats;
  formats.at(3) = "keep";
  EXPECT_EQ(3u, tqacc::CImage2DCreator::SupportedFormats(formats));
  EXPECT_STREQ("ppm", formats.at(0).cstring());
  EXPECT_STREQ("tgx", formats.at(2).cstring());
  EXPECT_STREQ("keep", formats.at(3).cstring());
}

TEST(AccImage2DCreator, HandleCreateIsInRam) {
  const CImage2D image = ValueOf(CImage2D::Create(InfoOf(5, 4, tqacc::CPXF64), {}));
  EXPECT_EQ(16u, image.depthInBytes());
  EXPECT_EQ(320u, image.sizeInBytes());
  EXPECT_EQ("tqacc::CImage2D::Create", std::get<1>(image.petitioner()));
}

}  // namespace
