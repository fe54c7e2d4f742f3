// Datasets of a loaded file in the four dataset modes: conversions while loading, the deferred
// export on first access, the images' registration and labels, and their temporary files.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_image2d_reader.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"

namespace {

using tqacc::CHDLoader;
using tqacc::CHDLoaderRef;
using tqacc::CImage2D;
using namespace tqtest_hd;

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

std::string Pixels(const CImage2D& image) {
  tqacc::CImage2DReader reader(image);
  std::string out;
  for (uint64_t y = 0; y < image.info().szHeightInPixel; ++y)
    out.append(reinterpret_cast<const char*>(reader.unsafeScanlineAt(0, y)), image.info().szWidthInPixel);
  return out;
}

class HDLoaderDatasets : public CHDLoaderFixture {
 protected:
  void TearDown() override {
    Configuration().set<std::string>("acc.hdloader.dataset_mode", "");
    CHDLoaderFixture::TearDown();
  }
  static tqcore::CCSConfiguration& Configuration() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  }
  // The dataset's image holds the converter's bytes and names its file and node.
  void ExpectDatasetImage(const CImage2D& image) {
    ASSERT_FALSE(image.isNIL());
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), Pixels(image));
    EXPECT_EQ(m_path, tqcore::PGet<std::string>(image.properties(), "hd_file_path", ""));
    EXPECT_EQ("g/d", tqcore::PGet<std::string>(image.properties(), "hd_path", ""));
  }
};

TEST_F(HDLoaderDatasets, MemoryAndExportedLoadsRegisterTheConvertedImages) {
  for (CHDLoader::DatasetModeLoad mode : {CHDLoader::kMEMORY, CHDLoader::kEXPORTED}) {
    CHDLoaderRef ref = LoadSample(mode);
    ASSERT_FALSE(ref.isNIL());
    auto exp = ref.dataset2D("g/d", {}, CHDLoader::kAVAILABLE);
    ASSERT_FALSE(exp.isError()) << ErrorOf(exp);
    ExpectDatasetImage(exp.get());
    EXPECT_EQ("GRAY8", ref.dataTypeOf("g/d"));
    ref.unload();
  }
  // Only the exported load wrote a file, and only into working_dir.
  const std::vector<std::string> files = Files(m_work);
  ASSERT_FALSE(files.empty());
  for (const std::string& f : files) EXPECT_EQ(0u, f.find("tmp-hd-dataset-")) << f;
  size_t tgx = 0;
  for (const std::string& f : files) tgx += f.size() > 4 && f.compare(f.size() - 4, 4, ".tgx") == 0;
  EXPECT_EQ(1u, tgx);
  for (const std::string& f : Files(".")) EXPECT_NE(0u, f.find("tmp-hd-dataset")) << f;
}

TEST_F(HDLoaderDatasets, DeferredDatasetsExportOnFirstForcedAccess) {
  CHDLoaderRef ref = LoadSample(CHDLoader::kDEFERRED);
  EXPECT_TRUE(Files(m_work).empty());
  EXPECT_EQ("No dataset (NIL image) [g/d]", ErrorOf(ref.dataset2D("g/d", {}, CHDLoader::kAVAILABLE)));
  auto first = ref.dataset2D("g/d", {"scale", "missing"}, CHDLoader::kFORCE_DUMP);
  ASSERT_FALSE(first.isError()) << ErrorOf(first);
  ExpectDatasetImage(first.get());
  EXPECT_DOUBLE_EQ(2.5, tqcore::PGet<double>(first.get().properties(), "scale", 0.0));
  EXPECT_FALSE(first.get().properties().contains("missing"));
  auto again = ref.dataset2D("g/d", {}, CHDLoader::kAVAILABLE);
  ASSERT_FALSE(again.isError());
  EXPECT_EQ(first.get().id(), again.get().id());
  EXPECT_EQ(1u, m_images.count());
}

TEST_F(HDLoaderDatasets, ConcurrentForcedAccessesExportOnce) {
  CHDLoaderRef ref = LoadSample(CHDLoader::kDEFERRED);
  std::vector<uint32_t> ids(4, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i)
    threads.emplace_back([&ref, &ids, i] {
      auto exp = ref.dataset2D("g/d", {}, CHDLoader::kFORCE_DUMP);
      ids[i] = exp.isError() ? (static_cast<void>(exp.error()), 0u) : exp.get().id();
    });
  for (std::thread& t : threads) t.join();
  for (uint32_t id : ids) EXPECT_EQ(ids[0], id);
  EXPECT_NE(0u, ids[0]);
  EXPECT_EQ(1u, m_images.count());
}

TEST_F(HDLoaderDatasets, ModesWithoutAConversionEndWithErrors) {
  const std::string failed = "HD loading completed with errors, show log for major info.";
  EXPECT_EQ(failed, ErrorOf(CHDLoaderRef::Load(m_path, CHDLoader::kDIRECT, nullptr)));
  Configuration().set<std::string>("acc.hdloader.dataset_mode", "memory");
  EXPECT_EQ(failed, ErrorOf(CHDLoaderRef::Load(m_path, CHDLoader::kMEMORY, nullptr)));
  // The key does not touch DEFERRED loads.
  Configuration().set<std::string>("acc.hdloader.dataset_mode", "DEFERRED");
  CHDLoaderRef deferred = LoadSample(CHDLoader::kDEFERRED);
  EXPECT_FALSE(deferred.isNIL());
  deferred.unload();
  // "MEMORY" turns an exported load into conversions in memory: no file.
  Configuration().set<std::string>("acc.hdloader.dataset_mode", "MEMORY");
  CHDLoaderRef exported = LoadSample(CHDLoader::kEXPORTED);
  ASSERT_FALSE(exported.isNIL());
  EXPECT_FALSE(exported.dataset2D("g/d", {}, CHDLoader::kAVAILABLE).isError());
  EXPECT_TRUE(Files(m_work).empty());
  EXPECT_EQ(exported.id(), m_loaders.index(m_path));
}

TEST_F(HDLoaderDatasets, FailingConversionsFailTheLoadAndAreLoggedOnce) {
  m_converterFactory.fails = true;
  CLogCapture capture;
  EXPECT_EQ("HD loading completed with errors, show log for major info.",
            ErrorOf(CHDLoaderRef::Load(m_path, CHDLoader::kEXPORTED, nullptr)));
  const std::vector<std::string>& lines = capture.stop();
  size_t conversions = 0;
  for (const std::string& l : lines) conversions += l.find("Fake conversion failed") != std::string::npos;
  EXPECT_EQ(1u, conversions);
  EXPECT_EQ(0u, m_loaders.count());
  EXPECT_EQ(0u, m_images.count());
}

TEST_F(HDLoaderDatasets, StacksComeFromLayeredImagesOnly) {
  CHDLoaderRef ref = LoadSample(CHDLoader::kMEMORY);
  // A GRAY8 dataset is not split: its stack holds the dataset image itself.
  auto single = ref.dataset3D("g/d", {}, CHDLoader::kAVAILABLE);
  ASSERT_FALSE(single.isError()) << ErrorOf(single);
  EXPECT_EQ(1u, single.get().count());
  EXPECT_EQ(tqacc::GRAY8, single.get().info().type);
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = 2;
  info.szHeightInPixel = 1;
  info.type = tqacc::LYNU08;
  info.uDepthInBytes = 3;
  info.uSampleSizeInBits = 8;
  CImage2D layered = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__).get();
  tqacc::CImage2DWriter writer(layered);
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};  // pixel-interleaved: (1,2,3) (4,5,6)
  std::memcpy(writer.unsafeScanlineAt(0, 0), bytes, 6);
  auto exp = tqacc::CImage3D::CreateFromLayeredImage2D(layered);
  ASSERT_FALSE(exp.isError()) << ErrorOf(exp);
  const tqacc::CImage3D stack = exp.get();
  ASSERT_EQ(3u, stack.count());
  EXPECT_EQ(std::string("\x01\x04", 2), Pixels(stack.imageAtLayer(0)));
  EXPECT_EQ(std::string("\x03\x06", 2), Pixels(stack.imageAtLayer(2)));
  auto plain = tqacc::CImage3D::CreateFromLayeredImage2D(tqtest_hd::FakeImage());
  ASSERT_FALSE(plain.isError()) << ErrorOf(plain);
  EXPECT_EQ(1u, plain.get().count());
}

}  // namespace
