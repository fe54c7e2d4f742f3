#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_language_executive.h"
#include "core_property_io.h"
#include "core_service_language_interop.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "stream_gn_generic.h"
#include "stream_graph.h"
#include "tq_test.h"

TQ_TRACE_MODULE("stream_node_generic_test");

using tqstream::CGraph;
using tqstream::CGraphNodeAbstract;
using tqstream::CGraphNodeLE;

namespace {

// An executive that records what it was asked to do.
class CFakeExecutive : public tqcore::CLanguageExecutive {
 public:
  CFakeExecutive() { setNIL(false); }
  std::string name() const override { return "FakeLang"; }
  std::string type() const override { return "fake"; }
  Status status() const override { return kREADY; }
  void commandLineArgs(const std::vector<std::string>&) override {}
  tqcore::CExpected<bool> load(const tqcore::CBuffer& buffer) override {
    const tqcore::CUnsafeBufferReader reader(buffer);
    loaded.assign(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), buffer.countInBytes());
    calls.push_back("load");
    return true;
  }
  tqcore::CExpected<uint64_t> run(RunMode) override {
    calls.push_back("run");
    return uint64_t(17);
  }
  tqcore::CExpected<bool> waitFor(uint64_t run, bool poll) override {
    calls.push_back("wait " + std::to_string(run) + (poll ? " poll" : " block"));
    return true;
  }
  void discardPending() override {}
  void stop() override {}
  bool isBusy() override { return false; }

  std::vector<std::string> calls;
  std::string loaded;
};

tqcore::CCSLanguageInterop& Interop() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLanguageInterop>();
}

class StreamNodeLE : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Interop().languageExecutiveRegister(m_exec).isError()); }
  void TearDown() override {
    if (Interop().exists("FakeLang")) (void)Interop().languageExecutiveUnregister("FakeLang").isError();
  }
  CFakeExecutive m_exec;
};

}  // namespace

TEST_F(StreamNodeLE, DefaultNodeIsNILWithTheDataDefaults) {
  CGraphNodeLE n;
  EXPECT_TRUE(n.isNIL());
  EXPECT_EQ("Stream::", n.type());
  EXPECT_EQ("LanguageExecutiveNode", CGraphNodeLE::Type());
  EXPECT_EQ("UNDEFINED", tqcore::PGet<std::string>(n.data(), "Language", ""));
  EXPECT_EQ("", tqcore::PGet<std::string>(n.data(), "ProgramPath", "unset"));
  for (const char* key : {"ProgramSource", "ConfigSource"}) {
    const tqcore::CBuffer b = tqcore::PGet<tqcore::CBuffer>(n.data(), key, tqcore::CBuffer());
    ASSERT_EQ(6u, b.countInBytes()) << key;
    const tqcore::CUnsafeBufferReader reader(b);
    EXPECT_EQ(std::string("#NONE", 6), std::string(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), 6));
  }
  n.characterize("NoSuchLanguage", tqcore::CProperties());
  EXPECT_TRUE(n.isNIL());
  EXPECT_EQ("Stream::", n.type());
}

TEST_F(StreamNodeLE, CharacterizedNodeAndItsClone) {
  CGraphNodeLE proto;
  proto.characterize("FakeLang", tqcore::CProperties());
  EXPECT_FALSE(proto.isNIL());
  EXPECT_EQ("Stream::FakeLang", proto.type());
  EXPECT_EQ("FakeLang", tqcore::PGet<std::string>(proto.data(), "Language", ""));
  ASSERT_FALSE(CGraph::RegisterNodeType(proto).isError());
  tqcore::CProperties p;
  TQ_TRACE_SCOPE("StreamNodeLE");
  const char script[] = "print(1)";
  (void)tqcore::PSet<tqcore::CBuffer>(p, "ConfigSource", tqcore::CHeapBuffer::FromData(script, 8, 0, ___ct, __LINE__))
      .isError();
  CGraphNodeAbstract& n = CGraph::CreateNode("Stream::FakeLang", p);
  ASSERT_FALSE(n.isNIL());
  EXPECT_EQ("Stream::FakeLang", n.type());
  EXPECT_EQ("FakeLang", tqcore::PGet<std::string>(n.data(), "Language", ""));
  EXPECT_EQ("", tqcore::PGet<std::string>(n.data(), "ConfigPath", "unset"));
  n.update();
  EXPECT_EQ((std::vector<std::string>{"load", "run", "wait 17 block"}), m_exec.calls);
  EXPECT_EQ("print(1)", m_exec.loaded);
  auto r = n.runNode(CGraph::GetGraphContextNIL());
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(0u, r.get());
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
  EXPECT_FALSE(CGraph::UnregisterNodeType("Stream::FakeLang").isError());
}

TEST_F(StreamNodeLE, UpdateWithoutConfigSourceRunsNothing) {
  CGraphNodeLE proto;
  proto.characterize("FakeLang", tqcore::CProperties());
  ASSERT_FALSE(CGraph::RegisterNodeType(proto).isError());
  CGraphNodeAbstract& n = CGraph::CreateNode("Stream::FakeLang", tqcore::CProperties());
  // Not a buffer: read as none.
  (void)tqcore::PSet<std::string>(n.data(), "ConfigSource", "print(2)").isError();
  testing::internal::CaptureStderr();
  n.update();
  EXPECT_EQ("[NODE " + std::to_string(n.id()) + " (FakeLang)]: No ConfigSource specified.\n",
            testing::internal::GetCapturedStderr());
  EXPECT_TRUE(m_exec.calls.empty());
  // An executive that went away is skipped.
  EXPECT_FALSE(Interop().languageExecutiveUnregister("FakeLang").isError());
  testing::internal::CaptureStderr();
  n.update();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(CGraph::DestroyNode(n).isError());
  EXPECT_FALSE(CGraph::UnregisterNodeType("Stream::FakeLang").isError());
}
