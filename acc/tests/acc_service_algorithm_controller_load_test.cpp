// The render-server side's loads and exports: workers on the task pool, answered by the pump
// once their futures are ready; a loaded file binds a dataset to a workspace.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_model.h"
#include "acc_image2d_reader.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_algorithm_controller_support.h"
#include "acc_service_scripting_engine.h"
#include "core_service_configuration.h"

namespace {

using tqacctest::CRecordingController;
using namespace tqtest_hd;

const char* U64Type() { return tqcore::GetTypeNameHelper<uint64_t>::GetTypeName(); }

bool Exists(const std::string& path) {
  struct stat info {};
  return 0 == ::stat(path.c_str(), &info);
}

// Deliveries of "full_res_<tag>" / "image" seen by the render server's own handler; the core
// link keeps the first handler of a property for the process, so it is registered once.
std::vector<std::string>& FullResDeliveries() {
  static std::vector<std::string> seen;
  return seen;
}
void RegisterFullResHandler(const char* group) {
  auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
  std::string name = group;
  link.registerProperty(group, "image", tqcore::GetTypeNameHelper<std::string>::GetTypeName(),
                        [name](const tqcore::CCoreLinkProperty&, const uint8_t*, uint64_t size) {
                          FullResDeliveries().push_back(name + ":" + std::to_string(size));
                        });
}

class SlaveLoadTest : public CHDLoaderFixture {
 protected:
  void SetUp() override {
    CHDLoaderFixture::SetUp();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    m_store = std::make_unique<tqcore::CCSExchangeStore>();
    ASSERT_FALSE(manager.registerService(*m_store).isError());
    ASSERT_FALSE(manager.registerService(m_engine).isError());
    m_controller = std::make_unique<CRecordingController>();
    m_controller->setWorkingMode(tqacc::CCSAlgorithmController::SLAVE);
    RegisterFullResHandler("full_res_A");
    FullResDeliveries().clear();
  }
  void TearDown() override {
    m_controller.reset();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    manager.service<tqcore::CCSConfiguration>().set<std::string>("acc.algorithm_controller.dataset_mode", "EXPORTED");
    EXPECT_FALSE(manager.unregisterService(m_engine.type()).isError());
    EXPECT_FALSE(manager.unregisterService(tqcore::CCSExchangeStore::Type()).isError());
    CHDLoaderFixture::TearDown();
  }
  // A "load" or "data_export" command as the master sends it: the text travels as a key text.
  void command(const char* property, uint64_t id, const std::string& text, const std::string& tag) {
    const std::string key = tqacc::TqPrivExchangeStoreSetFilename(tag, text.c_str(), m_counter);
    ASSERT_FALSE(key.empty());
    const std::string payload = std::string(reinterpret_cast<const char*>(&id), 8) + key + '\0' + tag + '\0';
    auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
    ASSERT_TRUE(link.fireSyntheticProperty("controller", property, tqcore::GetTypeNameHelper<std::string>::GetTypeName(),
                                           payload.data(), payload.size()));
  }
  // Pumps until count answers were published (a worker's end is not timed; the bound only
  // keeps a broken worker from hanging the test).
  void pumpUntil(std::size_t count) {
    for (int i = 0; i < 20000 && m_controller->published.size() < count; ++i) m_controller->monitor();
    ASSERT_EQ(count, m_controller->published.size());
  }
  // The request id of answer index, and the error text after it (empty for success).
  std::pair<uint64_t, std::string> answer(std::size_t index, const std::string& property) {
    const tqacctest::SSent& sent = m_controller->published.at(index);
    EXPECT_EQ("controller###" + property, sent.command);
    EXPECT_EQ(U64Type(), sent.type);
    uint64_t id = ~0ull;
    if (sent.payload.size() >= 8) std::memcpy(&id, sent.payload.data(), 8);
    std::string error = sent.payload.size() > 8 ? sent.payload.substr(8) : std::string();
    if (!error.empty() && '\0' == error.back()) error.pop_back();
    return {id, error};
  }
  std::vector<std::string> exportedDatasets() {
    std::vector<std::string> out;
    if (DIR* d = opendir(m_work.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("tmp-hd-dataset-", 0) == 0) out.emplace_back(e->d_name);
      closedir(d);
    }
    return out;
  }

  std::unique_ptr<tqcore::CCSExchangeStore> m_store;
  tqacc::CCSScriptingEngine m_engine;
  std::unique_ptr<CRecordingController> m_controller;
  std::size_t m_counter = 0;
};

TEST_F(SlaveLoadTest, AFileIsAnsweredWhenLoadedAndALoadedFileAtOnce) {
  tqacc::CImage2DModel model;
  ASSERT_TRUE(m_controller->setImageModelForTag("A", &model).get());
  command("load", 4, m_path, "");
  pumpUntil(1);
  EXPECT_EQ(std::make_pair(uint64_t{4}, std::string()), answer(0, "feedback.load"));
  const uint32_t loaderID = m_loaders.index(m_path);
  ASSERT_NE(0u, loaderID);

  // The file is loaded now: the second load binds the band of the tag and answers in its own
  // pump call.
  command("load", 5, m_path, "A@@@g/d");
  m_controller->monitor();
  ASSERT_EQ(2u, m_controller->published.size());
  EXPECT_EQ(std::make_pair(uint64_t{5}, std::string()), answer(1, "feedback.load"));
  EXPECT_EQ(loaderID, m_loaders.index("A"));
  const uint32_t imageID = m_images.index("A");
  ASSERT_NE(0u, imageID);
  EXPECT_EQ(imageID, model.managedImage().id());
  EXPECT_EQ(2u, model.managedImage().info().szWidthInPixel);
  EXPECT_EQ((std::vector<std::string>{"full_res_A:0"}), FullResDeliveries());

  // A later binding of the same tag replaces the earlier ones.
  command("load", 6, m_path, "A@@@g/d");
  m_controller->monitor();
  EXPECT_EQ(std::make_pair(uint64_t{6}, std::string()), answer(2, "feedback.load"));
  EXPECT_EQ(loaderID, m_loaders.index("A"));
  EXPECT_EQ(2u, FullResDeliveries().size());
}

TEST_F(SlaveLoadTest, TagsThatBindNothingAreLoggedAndStillAnswered) {
  {
    auto loaded = tqacc::CHDLoaderRef::Load(m_path, tqacc::CHDLoader::kDEFERRED, nullptr);
    ASSERT_FALSE(loaded.isError());
  }
  CLogCapture capture;
  // No "@@@": no dataset named. "Z" has no image model; "Q"'s model is null and nobody
  // handles "full_res_Q".
  ASSERT_TRUE(m_controller->setImageModelForTag("Q", nullptr).get());
  command("load", 1, m_path, "A");
  command("load", 2, m_path, "Z@@@g/d");
  command("load", 3, m_path, "Q@@@g/d");
  for (int i = 0; i < 3; ++i) m_controller->monitor();
  const std::vector<std::string>& lines = capture.stop();
  ASSERT_EQ(3u, m_controller->published.size());
  for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(std::make_pair(i + 1, std::string()), answer(i, "feedback.load"));
  auto logged = [&lines](const std::string& text) {
    for (const std::string& line : lines)
      if (std::string::npos != line.find(text)) return true;
    return false;
  };
  EXPECT_TRUE(logged("Invalid tag format"));
  EXPECT_TRUE(logged("No image model for tag Z"));
  EXPECT_TRUE(logged("Image model is NULL for tag Q"));
  EXPECT_TRUE(logged("No handler"));
  EXPECT_EQ(0u, m_loaders.index("A"));
  EXPECT_NE(0u, m_loaders.index("Z"));
  EXPECT_TRUE(FullResDeliveries().empty());
}

TEST_F(SlaveLoadTest, FailedLoadsAreAnsweredWithTheirError) {
  const std::string missing = tqtest::TempDir() + "/missing.none";
  CLogCapture capture;
  command("load", 8, missing, "");
  pumpUntil(1);
  const auto [id, error] = answer(0, "feedback.load");
  EXPECT_EQ(8u, id);
  EXPECT_FALSE(error.empty());
  bool logged = false;
  for (const std::string& line : capture.stop()) logged = logged || std::string::npos != line.find("ERROR: " + error);
  EXPECT_TRUE(logged);
}

TEST_F(SlaveLoadTest, LoadsOfOnePathAreAnsweredOnceEach) {
  command("load", 1, m_path, "");
  command("load", 2, m_path, "");
  m_controller->monitor();
  m_controller->monitor();
  pumpUntil(2);
  std::vector<uint64_t> ids{answer(0, "feedback.load").first, answer(1, "feedback.load").first};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ((std::vector<uint64_t>{1, 2}), ids);
  for (int i = 0; i < 5; ++i) m_controller->monitor();
  EXPECT_EQ(2u, m_controller->published.size());
  EXPECT_EQ(1u, m_loaders.count());
}

TEST_F(SlaveLoadTest, TheDatasetModeIsDeferredOnlyWhenConfiguredExactly) {
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const struct {
    const char* text;
    bool exported;
  } cases[] = {{"deferred", true}, {"DEFERRED", false}, {"EXPORTED", true}};
  uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    configuration.set<std::string>("acc.algorithm_controller.dataset_mode", c.text);
    command("load", ++id, m_path, "");
    pumpUntil(id);
    // An exported load converts its datasets while loading.
    EXPECT_EQ(c.exported, !exportedDatasets().empty());
    tqacc::CHDLoaderRef(m_loaders.index(m_path)).unload();
    for (const std::string& f : exportedDatasets()) ::unlink((m_work + "/" + f).c_str());
  }
}

TEST_F(SlaveLoadTest, ExportsSaveTheDatasetThroughTheOutputsExtension) {
  // The EPS writer is a plug-in's saver; this one records what it is given.
  tqacc::CCSFastletRegistry fastlets;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_FALSE(manager.registerService(fastlets).isError());
  std::string seen;
  tqacc::Image2DSaverFastlet eps = [&seen](const char* name, const tqacc::CImage2D& img,
                                           const tqcore::CProperties& pro) -> tqcore::CExpected<bool> {
    seen = std::string(name) + " " + (tqacc::RGB24 == img.info().type ? "RGB24" : "other") + " " +
           std::to_string(tqcore::PGet<float>(pro, "gain", 0.0f)) + " [" +
           tqcore::PGet<std::string>(pro, "overlaid_text", "<none>") + "]";
    return true;
  };
  ASSERT_FALSE(fastlets.fastletAdd("CImage2DSaver::eps", eps, "test").isError());

  const std::string tgx = m_work + "/out.tgx";
  const std::string out = m_work + "/out.eps";
  const std::string bad = m_work + "/bad.tgx";
  const char* sep = " _#_ ";
  command("data_export", 1, m_path + sep + "g/d" + sep + tgx + sep + "1.5", "@PRIVATE");
  command("data_export", 2, m_path + sep + "g/d" + sep + out + sep + "1.5", "@PRIVATE");
  command("data_export", 3, m_path + sep + "g/d" + sep + bad + sep + "abc", "@PRIVATE");
  command("data_export", 4, m_path + sep + "g/d" + sep + bad, "@PRIVATE");
  for (int i = 0; i < 4; ++i) m_controller->monitor();
  pumpUntil(4);
  std::map<uint64_t, std::string> errors;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [id, error] = answer(i, "feedback.data_export");
    errors[id] = error;
  }
  ASSERT_EQ(4u, errors.size());
  EXPECT_EQ("", errors[1]);
  EXPECT_EQ("", errors[2]);
  EXPECT_NE("", errors[3]);
  EXPECT_EQ("Invalid export command", errors[4]);
  EXPECT_FALSE(Exists(bad));

  // The raw dataset is saved as it is; any other extension is rendered to RGB first.
  tqacc::CImage2DOptions options{};
  auto raw = tqacc::CImage2DLoader::Load(tgx.c_str(), options);
  ASSERT_FALSE(raw.isError()) << ErrorOf(raw);
  EXPECT_EQ(tqacc::GRAY8, raw.get().info().type);
  tqacc::CImage2DReader reader(raw.get());
  EXPECT_EQ(3, reader.unsafeScanlineAt(0, 1)[0]);
  EXPECT_EQ(out + " RGB24 1.500000 []", seen);
  EXPECT_FALSE(fastlets.fastletRemove("CImage2DSaver::eps").isError());
  EXPECT_FALSE(manager.unregisterService(fastlets.type()).isError());
}

}  // namespace
