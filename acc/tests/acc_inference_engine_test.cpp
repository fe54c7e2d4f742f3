// Inference engines: the manager's prototypes and engine ids, and the handle that looks its
// engine up again on every call.
#include <memory>
#include <string>
#include <vector>

#include "acc_inference_engine_ref.h"
#include "acc_service_inference_manager.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CCSInferenceManager;
using tqacc::CImage3D;
using tqacc::CInferenceEngineAbstract;
using tqacc::CInferenceEngineRef;

template <typename V>
std::string ErrorText(tqcore::CExpected<V>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

// Counts what reaches it; as a prototype it makes engines of its own platform.
class CTestEngine : public CInferenceEngineAbstract {
 public:
  struct Calls {
    int run = 0;
    int stop = 0;
    int feed = 0;
    int destroyed = 0;
  };
  CTestEngine(std::string platform, std::shared_ptr<Calls> calls, uint32_t ownId = TQ_ACC_INFENG_INVALID_ID)
      : m_platform(std::move(platform)), m_calls(std::move(calls)) {
    if (ownId != TQ_ACC_INFENG_INVALID_ID) setId(ownId);
  }
  ~CTestEngine() override { ++m_calls->destroyed; }

  tqcore::CProperties& configuration() override { return m_config; }
  void reserved() override {}
  std::string platform() override { return m_platform; }
  std::vector<std::string> deviceList() override { return {"cpu0", "cpu1"}; }
  std::vector<CImage3D>& inputs() override { return m_inputs; }
  std::vector<CImage3D>& outputs() override { return m_outputs; }
  tqcore::CExpected<bool> feed(const std::vector<CImage3D>& images) override {
    ++m_calls->feed;
    m_inputs = images;
    return true;
  }
  tqcore::CExpected<bool> configure(const tqcore::CProperties&) override { return true; }
  tqcore::CExpected<bool> run() override {
    ++m_calls->run;
    setIsRunning(true);
    return true;
  }
  tqcore::CExpected<bool> stop() override {
    ++m_calls->stop;
    setIsRunning(false);
    return true;
  }
  tqcore::CExpected<bool> monitor(const MonitorCallback&) override { return true; }
  void injectPreProcessor(const Processor&) override {}
  void injectPostProcessor(const Processor&) override {}
  tqcore::CExpected<CInferenceEngineAbstract*> create(const std::string&, const std::string&,
                                                      const tqcore::CProperties&) override {
    return static_cast<CInferenceEngineAbstract*>(new CTestEngine(m_platform, m_calls));
  }

 private:
  std::string m_platform;
  std::shared_ptr<Calls> m_calls;
  tqcore::CProperties m_config;
  std::vector<CImage3D> m_inputs, m_outputs;
};

// A registered manager for each test.
class AccInference : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(manager).isError());
  }
  void TearDown() override {
    auto r = tqcore::CCoreServiceManager::GetInstance().unregisterService(CCSInferenceManager::Type());
    EXPECT_FALSE(r.isError());
  }
  CInferenceEngineRef Create(const std::string& platform) {
    auto made = manager.engineCreate(platform, "model.bin", "cpu0", tqcore::CProperties());
    if (made.isError()) {
      ADD_FAILURE() << made.error().messageOnly();
      return CInferenceEngineRef();
    }
    return made.get();
  }

  CCSInferenceManager manager;
  std::shared_ptr<CTestEngine::Calls> calls = std::make_shared<CTestEngine::Calls>();
};

TEST_F(AccInference, DefaultHandleNamesNoEngine) {
  CInferenceEngineRef ref;
  EXPECT_TRUE(ref.isNIL());
  EXPECT_FALSE(ref.isRunning());
  EXPECT_EQ(0xFFFFFFFFu, ref.id());
  EXPECT_EQ("", ref.platform());
  EXPECT_TRUE(ref.deviceList().empty());
  EXPECT_EQ("Invalid ID", ErrorText(ref.run()));
  EXPECT_EQ("Invalid ID", ErrorText(ref.stop()));
  EXPECT_EQ("Invalid ID", ErrorText(ref.feed({})));
  EXPECT_EQ("Invalid ID", ErrorText(ref.configure(tqcore::CProperties())));
  EXPECT_EQ("Invalid ID", ErrorText(ref.monitor(nullptr)));
  EXPECT_EQ("Invalid ID", ErrorText(ref.dispose()));
  auto failed = ref.run();
  ASSERT_TRUE(failed.isError());
  const tqcore::CError& error = failed.error();
  EXPECT_STREQ("acc_inference_engine_ref", error.module());
  EXPECT_STREQ("tqacc::CInferenceEngineRef::run", error.function());
}

TEST_F(AccInference, ReferenceOperationsReportAnInvalidId) {
  CInferenceEngineRef ref;
  EXPECT_REPORT_COND(ref.configuration(), "Invalid ID", "TQ_ACC_INFENG_INVALID_ID == m_id");
  EXPECT_REPORT_COND(ref.inputs(), "Invalid ID", "TQ_ACC_INFENG_INVALID_ID == m_id");
  EXPECT_REPORT_COND(ref.injectPreProcessor(nullptr), "Invalid ID", "TQ_ACC_INFENG_INVALID_ID == m_id");
}

TEST_F(AccInference, NewEngineIsNilWithoutId) {
  CTestEngine engine("a", calls);
  EXPECT_EQ(TQ_ACC_INFENG_INVALID_ID, engine.id());
  EXPECT_TRUE(engine.isNIL());
  EXPECT_FALSE(engine.isRunning());
}

TEST_F(AccInference, PrototypeRegistration) {
  CTestEngine noId("a", calls);
  EXPECT_EQ("Invalid identifier for prototype", ErrorText(manager.inferenceEnginePrototypeRegister(&noId)));
  EXPECT_EQ("Pointer to prototype is NULL", ErrorText(manager.inferenceEnginePrototypeRegister(nullptr)));
  CTestEngine unnamed("", calls, 7);
  EXPECT_EQ("Platform string is empty", ErrorText(manager.inferenceEnginePrototypeRegister(&unnamed)));
  CTestEngine first("a", calls, 7), second("a", calls, 8);
  EXPECT_FALSE(manager.inferenceEnginePrototypeRegister(&first).isError());
  EXPECT_EQ("A prototype for platform a already registered",
            ErrorText(manager.inferenceEnginePrototypeRegister(&second)));
  EXPECT_EQ("Empty platform name", ErrorText(manager.inferenceEnginePrototypeUnregister("")));
  EXPECT_EQ("Prototype for platform z not found", ErrorText(manager.inferenceEnginePrototypeUnregister("z")));
  EXPECT_FALSE(manager.inferenceEnginePrototypeUnregister("a").isError());
  EXPECT_EQ(0, calls->destroyed);  // the manager never deletes a prototype
}

TEST_F(AccInference, PlatformsAndDevices) {
  CTestEngine b("b", calls, 1), a("a", calls, 2);
  ASSERT_FALSE(manager.inferenceEnginePrototypeRegister(&b).isError());
  ASSERT_FALSE(manager.inferenceEnginePrototypeRegister(&a).isError());
  std::vector<std::string> list{"old1", "old2"};
  EXPECT_EQ(4u, manager.platforms(list));
  EXPECT_EQ((std::vector<std::string>{"old1", "old2", "a", "b"}), list);

  std::vector<std::string> devices{"kept"};
  EXPECT_EQ(0u, manager.devicesForPlatform("unknown", devices));
  EXPECT_EQ(0u, manager.devicesForPlatform("", devices));
  EXPECT_EQ(std::vector<std::string>{"kept"}, devices);
  EXPECT_EQ(2u, manager.devicesForPlatform("a", devices));
  EXPECT_EQ((std::vector<std::string>{"cpu0", "cpu1"}), devices);
}

TEST_F(AccInference, CreationChecksNamesInOrder) {
  struct Case {
    const char *platform, *file, *device, *error;
  } cases[] = {
      {"", "f", "d", "Platform string is empty"},  {"", "", "", "Platform string is empty"},
      {"x", "", "d", "Filename is empty"},         {"x", "f", "", "Device string is empty"},
      {"x", "f", "d", "No platform with name x found"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.error, ErrorText(manager.engineCreate(c.platform, c.file, c.device, tqcore::CProperties())))
        << c.platform << "/" << c.file << "/" << c.device;
}

TEST_F(AccInference, EngineIdsRunOnAndAreNeverReused) {
  CTestEngine proto("a", calls, 1);
  ASSERT_FALSE(manager.inferenceEnginePrototypeRegister(&proto).isError());
  CInferenceEngineRef first = Create("a"), second = Create("a");
  EXPECT_EQ(1u, first.id());
  EXPECT_EQ(2u, second.id());
  EXPECT_FALSE(first.isNIL());
  EXPECT_EQ("a", first.platform());
  EXPECT_EQ(2u, first.deviceList().size());

  EXPECT_FALSE(manager.engineDispose(1).isError());
  EXPECT_EQ(1, calls->destroyed);
  EXPECT_EQ("Cannot find IE instance for id 1", ErrorText(manager.engineGet(1)));
  EXPECT_EQ("Invalid id specified", ErrorText(manager.engineGet(0xFFFFFFFF)));
  EXPECT_EQ(3u, Create("a").id());
  auto got = manager.engineGet(2);
  ASSERT_FALSE(got.isError());
  EXPECT_EQ(2u, got.get().id());
  // A handle made from an id the manager does not know names no engine at once.
  EXPECT_TRUE(CInferenceEngineRef(1).isNIL());
  EXPECT_EQ(0xFFFFFFFFu, CInferenceEngineRef(1).id());
  EXPECT_FALSE(manager.engineDispose(2).isError());
  EXPECT_FALSE(manager.engineDispose(3).isError());
}

TEST_F(AccInference, HandleForwardsAndDisposes) {
  CTestEngine proto("a", calls, 1);
  ASSERT_FALSE(manager.inferenceEnginePrototypeRegister(&proto).isError());
  CInferenceEngineRef ref = Create("a");
  EXPECT_EQ("Not running", ErrorText(ref.stop()));
  EXPECT_EQ(0, calls->stop);  // refused before reaching the engine
  EXPECT_FALSE(ref.run().isError());
  EXPECT_TRUE(ref.isRunning());
  EXPECT_FALSE(ref.stop().isError());
  EXPECT_EQ(1, calls->stop);
  EXPECT_FALSE(ref.feed(std::vector<CImage3D>(2)).isError());
  EXPECT_EQ(2u, ref.inputs().size());
  EXPECT_NO_REPORT(ref.configuration());

  CInferenceEngineRef copy = ref;
  EXPECT_FALSE(ref.dispose().isError());
  EXPECT_EQ(0xFFFFFFFFu, ref.id());
  EXPECT_EQ("Invalid ID", ErrorText(ref.dispose()));
  // The copy keeps the old id; its lookups now fail with the manager's error.
  EXPECT_EQ("Cannot find IE instance for id 1", ErrorText(copy.run()));
  EXPECT_TRUE(copy.isNIL());
  EXPECT_FALSE(copy.isRunning());
  EXPECT_REPORT_COND(copy.platform(), "Cannot find IE instance for id 1", "exp.isError()");
  EXPECT_REPORT_COND(copy.outputs(), "Cannot find IE instance for id 1", "exp.isError()");
}

TEST_F(AccInference, MissingManagerIsReported) {
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(CCSInferenceManager::Type()).isError());
  EXPECT_REPORT((void)CInferenceEngineRef(5), "No such service: tqacc::CCSInferenceManager");
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(manager).isError());
}

}  // namespace
