// A master and a slave controller in one process, joined by the core link: the master's
// commands reach the slave's receivers and the slave's answers the master's callbacks.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acc_service_algorithm_controller_run_support.h"
#include "core_buffer_reader.h"
#include "core_crc.h"

namespace {

using tqacc::CCSAlgorithmController;
using tqacc::SAlgorithmInstanceDescriptor;

class LoopbackTest : public tqacctest::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    m_controller->loopback = true;
    m_master = std::make_unique<CCSAlgorithmController>();
    m_master->setWorkingMode(CCSAlgorithmController::MASTER);
    // "controller###<property>" goes to the slave's receiver of that property.
    m_master->setCoreLinkDelegate([](const char* command, const char* type, const unsigned char* bytes,
                                     uint64_t size) -> tqcore::CExpected<bool> {
      const std::string text = command;
      const std::size_t at = text.find("###");
      auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
      return link.fireSyntheticProperty(text.substr(0, at).c_str(), text.substr(at + 3).c_str(), type, bytes, size);
    });
    tqcore::CKeywordDescriptor single;
    single.defineStep("single", "one region");
    ASSERT_TRUE(m_engine.setKeywordHandler("proc.single", [](tqcore::CAbstractScript::Item&) -> tqcore::CExpected<bool> {
      return true;
    }).get());
    ASSERT_TRUE(m_engine.setKeywordDescriptor("proc.single", single).get());
  }
  void TearDown() override {
    m_master.reset();
    RunFixture::TearDown();
  }
  // One request from the master to the slave and the slave's answer back.
  void exchange() {
    m_master->monitor();
    m_controller->monitor();
  }
  std::vector<SAlgorithmInstanceDescriptor> create(const char* algorithm, const char* tag) {
    std::vector<SAlgorithmInstanceDescriptor> out;
    bool called = false;
    EXPECT_TRUE(m_master->requestCreate(algorithm, tag, [&](const std::vector<SAlgorithmInstanceDescriptor>& d) {
                           called = true;
                           out = d;
                         }).get());
    exchange();
    EXPECT_TRUE(called);
    return out;
  }

  std::unique_ptr<CCSAlgorithmController> m_master;
};

TEST_F(LoopbackTest, CreateGivesTheMasterOneDescriptorPerSelectedShape) {
  addShapes();
  const std::vector<SAlgorithmInstanceDescriptor> made = create("proc.single", "A");
  ASSERT_EQ(3u, made.size());
  std::vector<uint64_t> ids;
  for (const SAlgorithmInstanceDescriptor& d : made) ids.push_back(d.u64ID);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids[0] + 1, ids[1]);
  EXPECT_EQ(ids[1] + 1, ids[2]);

  // The answer's "data", read by an independent reader of the record layout.
  char name[64];
  std::snprintf(name, sizeof(name), "ac_create_%08x", tqcore::CRC32OfData("proc.single", 11, 0xfafef0f0u));
  tqcore::CProperties answer;
  ASSERT_FALSE(m_store->propertiesRead(item(name), answer).isError());
  const tqcore::CBuffer data = tqcore::PGet<tqcore::CBuffer>(answer, "data", tqcore::CBuffer());
  ASSERT_EQ(1584u, data.countInBytes());
  const std::string file = tqtest::TempDir() + "/data.bin";
  tqtest::WriteFile(file, std::string(tqcore::CUnsafeBufferReader(data).unsafeCStringAt(0), data.countInBytes()));
  if (0 != ::access("/usr/bin/python3", X_OK)) GTEST_SKIP() << "no /usr/bin/python3";
  const tqtest::SProcessResult py = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import struct,sys\n"
       "for r in sorted(struct.iter_unpack('<Q64QQ', open(sys.argv[1],'rb').read()), key=lambda r: r[1]):\n"
       "  print(r[65], r[1], sum(r[2:65]))\n",
       file});
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ("1 11 0\n1 12 0\n1 13 0\n", py.out);
}

TEST_F(LoopbackTest, CreateWithoutLayerModelOrWithManyShapes) {
  EXPECT_TRUE(create("proc.single", "N").empty());
  for (int i = 0; i < 70; ++i) {
    tqacc::CShape* pShape = m_layer.shapeCreate("roi").get();
    ASSERT_NE(nullptr, pShape);
    ASSERT_TRUE(pShape->attributeSet<uint64_t>("gcp_id", 100 + i).get());
    pShape->setSelected(true);
  }
  const std::vector<SAlgorithmInstanceDescriptor> multi = create("proc.level.ndvi", "A");
  ASSERT_EQ(1u, multi.size());
  EXPECT_EQ(64u, multi[0].u64Count);
}

TEST_F(LoopbackTest, RunsAnswerTheMastersCallbackOnce) {
  addShapes();
  struct Case {
    const char* script;
    bool ok;
  };
  for (const Case& c : {Case{"capture ${NGCPS}\n", true}, Case{"capture x\nfail\n", false}}) {
    SCOPED_TRACE(c.script);
    writeScript("proc.ndvi.acc", c.script);
    const std::vector<SAlgorithmInstanceDescriptor> made = create("proc.level.ndvi", "A");
    ASSERT_EQ(1u, made.size());
    const uint64_t id = made[0].u64ID;
    bool valid = false;
    ASSERT_TRUE(m_master->requestValidateFor(id, tqcore::CProperties(), [&](const bool& ok, const tqcore::CProperties&) {
                             valid = ok;
                           }).get());
    exchange();
    EXPECT_TRUE(valid);
    std::vector<std::pair<uint64_t, bool>> runs;
    std::string key;
    ASSERT_TRUE(m_master->requestRunFor({id}, [&](const uint64_t& algorithm, const bool& ok, const std::string& text) {
                           runs.emplace_back(algorithm, ok);
                           key = text;
                         }).get());
    const std::size_t before = m_controller->published.size();
    exchange();
    EXPECT_EQ(before + 4, m_controller->published.size());
    EXPECT_EQ((std::vector<std::pair<uint64_t, bool>>{{id, c.ok}}), runs);
    EXPECT_EQ(0u, key.rfind("UK:uint64=", 0)) << key;
  }
  EXPECT_EQ((std::vector<std::string>{"3", "x"}), captured);
}

}  // namespace
