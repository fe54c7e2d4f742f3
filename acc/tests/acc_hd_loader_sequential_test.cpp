// Loading a file with every dataset as an image (SequentialLoad) and one dataset of a file
// without loading it (Dataset).
#include <map>
#include <string>
#include <vector>

#include "acc_hd_fixture.h"

namespace {

using tqacc::CHDLoader;
using tqacc::CHDLoaderRef;
using tqacc::CImage2D;
using namespace tqtest_hd;

class HDSequentialLoad : public CHDLoaderFixture {
 protected:
  void SetUp() override {
    CHDLoaderFixture::SetUp();
    m_inspectorFactory.walk = {Group("."), Dataset("a"), Dataset("b"), Dataset("c")};
  }
  std::vector<tqcore::CProgressInfo> calls;
  CHDLoader::ProgressFn Recorder() {
    return [this](const tqcore::CProgressInfo& pi) {
      if (pi.uStageID == 68) calls.push_back(pi);
      return true;
    };
  }
};

TEST_F(HDSequentialLoad, EveryDatasetBecomesAnImage) {
  for (CHDLoader::DatasetModeLoad mode : {CHDLoader::kMEMORY, CHDLoader::kEXPORTED}) {
    std::map<std::string, CImage2D> images;
    images["b"] = CImage2D();  // a name already in the map keeps its entry
    calls.clear();
    auto exp = CHDLoaderRef::SequentialLoad(m_path, images, mode, Recorder());
    ASSERT_FALSE(exp.isError()) << ErrorOf(exp);
    CHDLoaderRef ref = exp.get();
    EXPECT_EQ(m_path, ref.filename());
    ASSERT_EQ(3u, images.size());
    EXPECT_FALSE(images["a"].isNIL());
    EXPECT_TRUE(images["b"].isNIL());
    EXPECT_EQ("c", tqcore::PGet<std::string>(images["c"].properties(), "layer_name", ""));
    EXPECT_EQ("HDLoaderRef", tqcore::PGet<std::string>(images["c"].properties(), "creator_module", ""));
    ASSERT_EQ(3u, calls.size());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(3u, calls[i].uProgressTotal);
      EXPECT_EQ(i + 1, calls[i].uProgressCur);
    }
    ref.unload();
  }
}

TEST_F(HDSequentialLoad, FailingDatasetsArePrintedAndLeftOut) {
  m_converterFactory.fails = true;
  std::map<std::string, CImage2D> images;
  testing::internal::CaptureStderr();
  auto exp = CHDLoaderRef::SequentialLoad(m_path, images, CHDLoader::kMEMORY, Recorder());
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(exp.isError()) << ErrorOf(exp);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(3u, calls.size());
  size_t lines = 0;
  for (size_t at = err.find("Errors: "); at != std::string::npos; at = err.find("Errors: ", at + 1)) ++lines;
  EXPECT_EQ(3u, lines) << err;
  EXPECT_NE(std::string::npos, err.find("Fake conversion failed\n"));
}

TEST_F(HDSequentialLoad, OnlyExportedAndMemoryModes) {
  std::map<std::string, CImage2D> images;
  for (CHDLoader::DatasetModeLoad mode : {CHDLoader::kDEFERRED, CHDLoader::kDIRECT})
    EXPECT_EQ("Invalid mode specified", ErrorOf(CHDLoaderRef::SequentialLoad(m_path, images, mode, nullptr)));
  EXPECT_EQ(0u, m_loaders.count());
}

TEST_F(HDSequentialLoad, FileWithoutDatasets) {
  m_inspectorFactory.walk = {Group("."), Group("g")};
  std::map<std::string, CImage2D> images;
  auto exp = CHDLoaderRef::SequentialLoad(m_path, images, CHDLoader::kMEMORY, Recorder());
  ASSERT_FALSE(exp.isError());
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(HDSequentialLoad, DatasetOfAFileWithoutLoadingIt) {
  auto inMemory = CHDLoaderRef::Dataset(m_path, "a", "");
  ASSERT_FALSE(inMemory.isError()) << ErrorOf(inMemory);
  EXPECT_EQ("a", tqcore::PGet<std::string>(inMemory.get().properties(), "layer_name", ""));
  const std::string out = tqtest::TempDir() + "/a.tgx";
  auto written = CHDLoaderRef::Dataset(m_path, "a", out);
  ASSERT_FALSE(written.isError()) << ErrorOf(written);
  EXPECT_EQ(2u, written.get().info().szWidthInPixel);
  EXPECT_FALSE(tqtest::ReadFile(out).empty());
  EXPECT_EQ(0u, m_loaders.count());
  EXPECT_EQ("Node converter is NIL", ErrorOf(CHDLoaderRef::Dataset(tqtest::TempDir() + "/x.none", "a", "")));
}

}  // namespace
