#include <string>
#include <thread>
#include <vector>

#include "core_service_configuration.h"
#include "core_service_language_interop.h"
#include "core_service_manager.h"
#include "stream_gn_invoker.h"
#include "stream_graph.h"
#include "stream_service_graph_subsystem.h"
#include "tq_test.h"

using tqstream::CCSGraphSubSystem;
using tqstream::CGraph;
using tqstream::CGraphContext;
using Invoker = tqstream::CGraphNodeInvoker::Invoker;
using PinSpec = tqstream::CGraphNodeInvoker::PinSpec;

namespace {

Invoker Complete() {
  Invoker inv;
  inv.pins = [](std::vector<PinSpec>& specs) -> tqcore::CExpected<uint64_t> {
    specs.push_back({"int32", "v", 'O'});
    return uint64_t(1);
  };
  inv.run = [](CGraphContext&) -> tqcore::CExpected<uint64_t> { return uint64_t(0); };
  return inv;
}

std::vector<std::string> Types() {
  std::vector<std::string> types;
  (void)CGraph::EnumerateNodeTypes(types).isError();
  return types;
}

bool Has(const std::string& type) { return CGraph::IsNodeTypeRegistered(type); }

tqcore::CCSConfiguration& Config() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
}

// Sub-graph folders in the test's own folder; the registry is emptied afterwards.
class StreamGraphService : public ::testing::Test {
 protected:
  void SetUp() override {
    m_data = Config().get<std::string>("system.data", "");
    m_common = Config().get<std::string>("system.common", "");
    Config().set<std::string>("system.data", tqtest::TempDir() + "/data");
    Config().set<std::string>("system.common", tqtest::TempDir() + "/common");
  }
  void TearDown() override {
    m_service.clear();
    Config().set<std::string>("system.data", m_data);
    Config().set<std::string>("system.common", m_common);
  }
  CCSGraphSubSystem m_service;
  std::string m_data;
  std::string m_common;
};

class CInvokerScope {
 public:
  CInvokerScope(const std::string& name, const Invoker& inv) : m_name(name) { tqstream::RegisterInvoker(name, inv); }
  ~CInvokerScope() {
    if (tqstream::InvokerExists(m_name)) tqstream::UnregisterInvoker(m_name);
  }

 private:
  std::string m_name;
};

}  // namespace

TEST_F(StreamGraphService, UpdateRegistersTheBuiltInKindsOnce) {
  EXPECT_STREQ("tqstream::CCSGraphSubSystem", CCSGraphSubSystem::Type());
  EXPECT_STREQ("tqstream::CCSGraphSubSystem", m_service.type());
  CInvokerScope full("Test::Full", Complete());
  int calls = 0;
  ASSERT_FALSE(m_service.registerOnUpdate("count", [&calls] { ++calls; }).isError());
  m_service.update();
  const std::vector<std::string> once = Types();
  for (const char* kind : {"Stream::SubGraph", "Stream::GenericIO", "Stream::NodeConst", "Test::Full"})
    EXPECT_TRUE(Has(kind)) << kind;
  m_service.update();
  EXPECT_EQ(once, Types());
  EXPECT_EQ(2, calls);
  m_service.clear();
  EXPECT_TRUE(Types().empty());
  EXPECT_EQ(3, calls);
  ASSERT_FALSE(m_service.unregisterOnUpdate("count").isError());
}

TEST_F(StreamGraphService, InvokerKindsFollowTheRegistryOnlyThroughClear) {
  Invoker pinsOnly = Complete();
  pinsOnly.run = nullptr;
  CInvokerScope partial("Test::PinsOnly", pinsOnly);
  tqstream::RegisterInvoker("Test::Gone", Complete());
  std::vector<std::string> names;
  tqstream::EnumerateInvokers(names);
  auto bound = m_service.bindToInvokers();
  ASSERT_FALSE(bound.isError());
  EXPECT_EQ(names.size() - 1, bound.get());  // the incomplete one is not counted
  EXPECT_FALSE(Has("Test::PinsOnly"));
  EXPECT_TRUE(Has("Test::Gone"));
  tqstream::UnregisterInvoker("Test::Gone");
  m_service.update();
  EXPECT_TRUE(Has("Test::Gone"));
  m_service.clear();
  m_service.update();
  EXPECT_FALSE(Has("Test::Gone"));
  EXPECT_TRUE(Has("Stream::NodeConst"));
}

TEST_F(StreamGraphService, ARegisteredServiceFollowsInvokerChanges) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_FALSE(manager.exists(CCSGraphSubSystem::Type()));
  CCSGraphSubSystem service;
  ASSERT_FALSE(manager.registerService(service).isError());
  tqstream::RegisterInvoker("Test::Live", Complete());
  EXPECT_TRUE(Has("Test::Live"));
  EXPECT_TRUE(Has("Stream::GenericIO"));
  tqstream::UnregisterInvoker("Test::Live");
  EXPECT_FALSE(Has("Test::Live"));
  ASSERT_FALSE(manager.unregisterService(CCSGraphSubSystem::Type()).isError());
}

TEST_F(StreamGraphService, CallbacksRunInNameOrderWithTheirErrors) {
  std::string order;
  ASSERT_FALSE(m_service.registerOnUpdate("b", [&order] { order += "b"; }).isError());
  ASSERT_FALSE(m_service.registerOnUpdate("a", [&order] { order += "a"; }).isError());
  ASSERT_FALSE(m_service.registerOnUpdate("empty", nullptr).isError());
  auto again = m_service.registerOnUpdate("a", [&order] { order += "x"; });
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("A callback with name \"a\" already registered.", again.error().messageOnly());
  m_service.clear();
  EXPECT_EQ("ab", order);
  EXPECT_TRUE(m_service.isOnUpdateRegistered("a"));
  ASSERT_FALSE(m_service.unregisterOnUpdate("a").isError());
  EXPECT_FALSE(m_service.isOnUpdateRegistered("a"));
  auto missing = m_service.unregisterOnUpdate("a");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("A callback with name \"a\" not found.", missing.error().messageOnly());
  // A callback may change the table while the callbacks run.
  ASSERT_FALSE(m_service.registerOnUpdate("c", [this, &order] {
                 order += "c";
                 (void)m_service.unregisterOnUpdate("c").isError();
                 (void)m_service.registerOnUpdate("d", [&order] { order += "d"; }).isError();
               }).isError());
  order.clear();
  m_service.clear();
  EXPECT_EQ("bc", order);
  m_service.clear();
  EXPECT_EQ("bcbd", order);
  for (const char* name : {"b", "d", "empty"}) EXPECT_FALSE(m_service.unregisterOnUpdate(name).isError());
}

TEST_F(StreamGraphService, UpdateAndClearBelongToTheMainThread) {
  std::vector<std::string> messages;
  std::thread worker([&] {
    for (int i = 0; i < 2; ++i) {
      try {
        if (0 == i) m_service.update();
        else m_service.clear();
        messages.push_back("no report");
      } catch (const tqtest::CReportException& e) {
        messages.push_back(e.report.condition + " / " + e.report.message);
      }
    }
  });
  worker.join();
  const std::string expected = "!tqcore::IsThisThreadTheMainThread() / Not the main thread!";
  EXPECT_EQ((std::vector<std::string>{expected, expected}), messages);
  tqtest::ClearReports();
}

TEST_F(StreamGraphService, LanguageExecutivesBecomeKinds) {
  class CFake : public tqcore::CLanguageExecutive {
   public:
    CFake() { setNIL(false); }
    std::string name() const override { return "FakeScript"; }
    std::string type() const override { return "fake"; }
    Status status() const override { return kREADY; }
    void commandLineArgs(const std::vector<std::string>&) override {}
    tqcore::CExpected<uint64_t> run(RunMode) override { return uint64_t(1); }
    tqcore::CExpected<bool> waitFor(uint64_t, bool) override { return true; }
    void discardPending() override {}
    void stop() override {}
    bool isBusy() override { return false; }
  } fake;
  auto& interop = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLanguageInterop>();
  ASSERT_FALSE(interop.languageExecutiveRegister(fake).isError());
  std::vector<std::string> names;
  const uint64_t executives = interop.enumerateLanguageExecutives(names);
  for (int i = 0; i < 2; ++i) {  // already registered kinds count all the same
    auto r = m_service.bindToLanguageInterop();
    ASSERT_FALSE(r.isError());
    EXPECT_EQ(executives, r.get());
  }
  EXPECT_TRUE(Has("Stream::FakeScript"));
  EXPECT_FALSE(interop.languageExecutiveUnregister("FakeScript").isError());
}
