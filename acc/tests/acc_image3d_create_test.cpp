// Creation of band stacks: layers in memory, in temporary files through the image cache, by the
// image creator, and from the datasets of a hierarchical-data file (fake reader plug-ins).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_image3d.h"
#include "acc_image3d_support.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using namespace tqacc3dtest;

std::vector<std::string> Rasters(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tgx") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AccImage3DCreate, LayersInMemoryAreTagged) {
  tqacc::CImage2DOptions options;
  options.strBaseName = "C:\\data\\cube.tgx";
  const CImage3D stack = ValueOf(CImage3D::Create(InfoOf(6, 4, tqacc::REAL32), 3, CImage3D::kCREATE_IN_RAM, options));
  ASSERT_EQ(3u, stack.count());
  EXPECT_EQ(6u, stack.info().szWidthInPixel);
  EXPECT_EQ(4u, stack.info().szHeightInPixel);
  EXPECT_EQ(tqacc::REAL32, stack.info().type);
  for (uint64_t z = 0; z < 3; ++z) {
    const tqcore::CProperties& p = stack.imageAtLayer(z).properties();
    EXPECT_TRUE(tqcore::PGet<bool>(p, "is_layer", false));
    EXPECT_EQ(z, tqcore::PGet<uint64_t>(p, "layer_id", 99));
    EXPECT_EQ(options.strBaseName, tqcore::PGet<std::string>(p, "layer_of", ""));
  }
  EXPECT_EQ(1u, ValueOf(CImage3D::Create(InfoOf(2, 2, tqacc::CH4F32), 1, CImage3D::kCREATE_IN_RAM, {})).count());
}

TEST(AccImage3DCreate, ArgumentChecksInOrder) {
  const tqacc::CImage2DOptions none;
  EXPECT_EQ("0 layers are not allowed", ErrorOf(CImage3D::Create(InfoOf(2, 2, tqacc::UNDEF), 0, CImage3D::kCREATE_IN_RAM, none)));
  EXPECT_EQ("Undefined pixel-type", ErrorOf(CImage3D::Create(InfoOf(2, 2, tqacc::UNDEF), 1, CImage3D::kCREATE_IN_RAM, none)));
  for (tqacc::PixelType lyn : {tqacc::LYNU08, tqacc::LYNU16, tqacc::LYNF32})
    EXPECT_EQ("Cannot create with that pixel-type", ErrorOf(CImage3D::Create(InfoOf(2, 2, lyn), 1, CImage3D::kCREATE_IN_RAM, none)));
  EXPECT_REPORT((void)CImage3D::Create(InfoOf(2, 2, tqacc::GRAY8), 1, static_cast<CImage3D::CreateFlag>(3), none),
                "Invalid creation flag !");
}

// Each test gets an image cache whose folder, and the temporary folder, is a fresh one.
class AccImage3DFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_tmp = tqtest::TempDir() + "/tmp";
    ASSERT_EQ(0, ::mkdir(m_tmp.c_str(), 0700));
    m_folders = std::make_unique<CLocalFolders>(m_tmp);
    // The cache takes its folder from the configuration when it is made.
    m_cache = std::make_unique<tqacc::CCSImage2DCache>();
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(*m_cache).isError());
  }
  void TearDown() override {
    (void)tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::CCSImage2DCache::Type());
    m_cache.reset();
    m_folders.reset();
  }
  std::string m_tmp;
  std::unique_ptr<CLocalFolders> m_folders;
  std::unique_ptr<tqacc::CCSImage2DCache> m_cache;
};

TEST_F(AccImage3DFiles, TemporaryLayersAreMappedZeroFilledFiles) {
  CImage3D stack = ValueOf(CImage3D::Create(InfoOf(64, 32, tqacc::REAL32), 3, CImage3D::kCREATE_TEMP_FILES, {}));
  ASSERT_EQ(3u, stack.count());
  const std::vector<std::string> files = Rasters(m_tmp);
  ASSERT_EQ(3u, files.size());
  for (size_t z = 0; z < files.size(); ++z) {
    // A hexadecimal base name, "-" and the layer index, then the temporary image's number.
    EXPECT_TRUE(tqtest::RegexMatch(files[z], "[0-9a-f]+-" + std::to_string(z) + "_[0-9a-f]{16}\\.tgx")) << files[z];
    EXPECT_EQ(std::string(8192, '\0'), Slurp(m_tmp + "/" + files[z]));
  }
  ASSERT_TRUE(ValueOf(CImage3D::PixelClear(stack, 7)));
  // The layers stay mapped: the files show the new pixels while the stack lives.
  for (const std::string& file : files) EXPECT_EQ(std::string("\x00\x00\xe0\x40", 4), Slurp(m_tmp + "/" + file).substr(0, 4));
}

TEST_F(AccImage3DFiles, NamedTemporaryLayersComeBackFromTheCache) {
  tqacc::CImage2DOptions options;
  options.strBaseName = "/data/scene\\cube.bsq";
  const CImage3D first = ValueOf(CImage3D::Create(InfoOf(4, 2, tqacc::GRAY16), 2, CImage3D::kCREATE_TEMP_FILES, options));
  const std::vector<std::string> files = Rasters(m_tmp);
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(0u, files[0].find("cube.bsq-0_"));
  const CImage3D second = ValueOf(CImage3D::Create(InfoOf(4, 2, tqacc::GRAY16), 2, CImage3D::kCREATE_TEMP_FILES, options));
  EXPECT_EQ(files, Rasters(m_tmp));
  ASSERT_EQ(2u, second.count());
  EXPECT_EQ(1u, tqcore::PGet<uint64_t>(second.imageAtLayer(1).properties(), "layer_id", 9));
  // Files made by the image creator carry no extension it knows: a miss stays an error.
  EXPECT_FALSE(ErrorOf(CImage3D::Create(InfoOf(4, 2, tqacc::GRAY8), 1, CImage3D::kCREATE_FILES, {})).empty());
}

class AccImage3DFromHD : public tqtest_hd::CHDLoaderFixture {};

TEST_F(AccImage3DFromHD, DatasetsInByteOrder) {
  m_inspectorFactory.walk = {tqtest_hd::Group("."), tqtest_hd::Dataset("b"), tqtest_hd::Group("a"),
                             tqtest_hd::Dataset("a/2"), tqtest_hd::Dataset("a/10")};
  tqacc::CHDLoaderRef ref = LoadSample(tqacc::CHDLoader::kMEMORY);
  ASSERT_FALSE(ref.isNIL());
  const CImage3D stack = ValueOf(CImage3D::CreateFromLayeredHD(ref));
  ASSERT_EQ(3u, stack.count());
  // Each dataset's image is registered under its key when it is converted.
  const std::vector<std::string> order = {"a/10", "a/2", "b"};
  for (uint64_t z = 0; z < 3; ++z) {
    auto again = ref.dataset2D(order[z], {}, tqacc::CHDLoader::kAVAILABLE);
    ASSERT_FALSE(again.isError());
    EXPECT_EQ(again.get().id(), stack.imageAtLayer(z).id()) << order[z];
  }
  EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), BytesOf(stack.imageAtLayer(0)));
  ref.unload();
}

TEST_F(AccImage3DFromHD, EmptyFilesAndUnreadableDatasets) {
  m_inspectorFactory.walk = {tqtest_hd::Group(".")};
  tqacc::CHDLoaderRef empty = LoadSample(tqacc::CHDLoader::kMEMORY);
  EXPECT_EQ(0u, ValueOf(CImage3D::CreateFromLayeredHD(empty)).count());
  empty.unload();
  m_inspectorFactory.walk = tqtest_hd::SampleWalk();
  tqacc::CHDLoaderRef deferred = LoadSample(tqacc::CHDLoader::kDEFERRED);
  EXPECT_EQ("No dataset (NIL image) [g/d]", ErrorOf(CImage3D::CreateFromLayeredHD(deferred)));
  deferred.unload();
  const CImage3D single = ValueOf(CImage3D::CreateFromDataset(m_path, "g/d"));
  ASSERT_EQ(1u, single.count());
  EXPECT_EQ(tqacc::GRAY8, single.info().type);
}

}  // namespace
