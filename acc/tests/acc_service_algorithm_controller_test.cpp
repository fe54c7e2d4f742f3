// The master side of the algorithm controller: the request queue, the command payloads, roles
// and the refusals of the request operations.
#include <string>
#include <vector>

#include "acc_image2d_support.h"
#include "acc_service_algorithm_controller_support.h"
#include "acc_service_scripting_engine.h"

namespace {

using tqacc::CCSAlgorithmController;
using tqacctest::ControllerTest;
using tqacctest::ErrorOf;

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST_F(ControllerTest, QueuedRequestsLeaveOnePerMonitorWithIdsInQueueOrder) {
  becomeMaster();
  EXPECT_EQ(CCSAlgorithmController::MASTER, m_controller->workingMode());
  EXPECT_TRUE(m_controller->requestAnalyzerList({}).get());
  EXPECT_TRUE(m_controller->requestRequirementsFor("proc.level.ndvi", {}).get());
  EXPECT_TRUE(m_controller->requestAlgorithmList({}).get());
  EXPECT_TRUE(m_sent.empty());
  const char* const expected[] = {"controller###analyzer_list", "controller###algorithm_requirements",
                                  "controller###algorithm_list"};
  for (uint64_t i = 0; i < 3; ++i) {
    m_controller->monitor();
    ASSERT_EQ(i + 1, m_sent.size());
    EXPECT_EQ(expected[i], m_sent[i].command);
    EXPECT_EQ(tqcore::GetTypeNameHelper<std::string>::GetTypeName(), m_sent[i].type);
    EXPECT_EQ(U64(i), m_sent[i].payload.substr(0, 8));
  }
  m_controller->monitor();
  EXPECT_EQ(3u, m_sent.size());
  EXPECT_TRUE(m_controller->requestAnalyzerList({}).get());
  m_controller->monitor();
  ASSERT_EQ(4u, m_sent.size());
  EXPECT_EQ(U64(3), m_sent[3].payload.substr(0, 8));

  // python3's struct reads the listing and requirements payloads.
  std::string out;
  TQACC_PYTHON(out, ("import struct\n"
                     "a = bytes.fromhex('" + Hex(m_sent[0].payload) + "')\n"
                     "r = bytes.fromhex('" + Hex(m_sent[1].payload) + "')\n"
                     "print(len(a), struct.unpack('<Q2s', a))\n"
                     "print(struct.unpack('<Q' + str(len(r) - 8) + 's', r))\n").c_str());
  EXPECT_EQ("10 (0, b'\\x00\\x00')\n(1, b'proc.level.ndvi\\x00\\x00')\n", out);
}

TEST_F(ControllerTest, CommandsAndTheirPayloads) {
  becomeMaster();
  EXPECT_EQ(1u, m_controller->requestDataLoad("/data/x.he5", "X@@@/g/b", {}).get());
  EXPECT_EQ(0u, m_controller->requestExecute("export a b", "@PRIVATE", {}).get());
  EXPECT_EQ(0u, m_controller->requestExecute("tools.hd.unloadbypath file:string=a", "@private", {}).get());
  EXPECT_TRUE(m_controller->requestCreate("proc.level.ndvi", "A", {}).get());
  tqcore::CProperties analyzer;
  ASSERT_FALSE(tqcore::PSet<std::string>(analyzer, "analyzer", std::string("histogram")).isError());
  EXPECT_TRUE(m_controller->requestAnalyzerRun(analyzer, {}).get());
  for (int i = 0; i < 5; ++i) m_controller->monitor();
  ASSERT_EQ(5u, m_sent.size());

  // load: the path travels as the key text of its exchange-store item, the tag whole.
  EXPECT_EQ("controller###load", m_sent[0].command);
  const std::string& load = m_sent[0].payload;
  const std::string keyText = load.c_str() + 8;
  EXPECT_EQ("/data/x.he5", tqacc::TqPrivExchangeStoreGetFilename(keyText.c_str()));
  EXPECT_EQ(U64(0) + keyText + '\0' + "X@@@/g/b" + '\0', load);
  const auto handles = m_store->resolveUniqueKey(std::stoull(keyText));
  EXPECT_STREQ("filename.1", m_store->dataName(handles.second));
  EXPECT_STREQ("filename-exchangeX", m_store->regionName(handles.first));

  EXPECT_EQ("controller###data_export", m_sent[1].command);
  const std::string exportKey = m_sent[1].payload.c_str() + 8;
  EXPECT_EQ("export a b", tqacc::TqPrivExchangeStoreGetFilename(exportKey.c_str()));
  EXPECT_STREQ("filename.2", m_store->dataName(m_store->resolveUniqueKey(std::stoull(exportKey)).second));

  EXPECT_EQ("controller###execute", m_sent[2].command);
  EXPECT_EQ(U64(2) + "tools.hd.unloadbypath file:string=a" + '\0' + "@private" + '\0', m_sent[2].payload);
  EXPECT_EQ("controller###algorithm_create", m_sent[3].command);
  EXPECT_EQ(U64(3) + "proc.level.ndvi" + '\0' + "A" + '\0', m_sent[3].payload);
  EXPECT_EQ("controller###analyzer_run", m_sent[4].command);
  EXPECT_EQ(U64(4) + U64(0), m_sent[4].payload);
}

TEST_F(ControllerTest, RefusalsOfTheRequestOperations) {
  // Slave (the role at construction): only the local execute is allowed.
  EXPECT_EQ(CCSAlgorithmController::SLAVE, m_controller->workingMode());
  EXPECT_EQ("Not allowed", ErrorOf(m_controller->requestDataLoad("x", "", {})));
  EXPECT_EQ("Not allowed", ErrorOf(m_controller->requestAnalyzerList({})));
  EXPECT_EQ("Not allowed", ErrorOf(m_controller->requestCreate("a", "A", {})));
  EXPECT_REPORT_COND(m_controller->requestDataLoad(nullptr, "", {}), "Filename is NULL", "nullptr == pStrFN");
  EXPECT_REPORT_COND(m_controller->requestExecute("x", nullptr, {}), "Tag is NULL", "nullptr == pStrTag");

  becomeMaster();
  EXPECT_REPORT(m_controller->setWorkingMode(CCSAlgorithmController::MASTER), "[MASTER]: Already set up");
  const std::string longName(230, 'n');
  EXPECT_EQ("Payload too large", ErrorOf(m_controller->requestCreate(longName.c_str(), "A", {})));
  EXPECT_EQ("Payload too large", ErrorOf(m_controller->requestDataLoad("x", longName.c_str(), {})));
  // 8 + 221 + 1 + 0 + 1 bytes fit one packet exactly.
  EXPECT_TRUE(m_controller->requestRequirementsFor(std::string(221, 'r').c_str(), {}).get());
  EXPECT_EQ("Payload too large", ErrorOf(m_controller->requestRequirementsFor(std::string(222, 'r').c_str(), {})));
  EXPECT_EQ("Missing analyzer name", ErrorOf(m_controller->requestAnalyzerRun(tqcore::CProperties(), {})));
  EXPECT_EQ("Invalid algorithm ID", ErrorOf(m_controller->requestValidateFor(0, tqcore::CProperties(), {})));
  EXPECT_EQ("You forgot to create", ErrorOf(m_controller->requestValidateFor(7, tqcore::CProperties(), {})));
  EXPECT_EQ("Empty algorithms vector", ErrorOf(m_controller->requestRunFor({}, {})));
  EXPECT_EQ("You forgot to create", ErrorOf(m_controller->requestRunFor({0}, {})));
  EXPECT_EQ("Not implemented yet", ErrorOf(m_controller->requestCancelFor(1, {})));
  EXPECT_EQ("Not implemented yet", ErrorOf(m_controller->requestProgressFor(1, {})));
  EXPECT_EQ("Not implemented yet", ErrorOf(m_controller->requestStopFor(1, {})));
  tqcore::CProperties results;
  EXPECT_EQ("Not implemented yet", ErrorOf(m_controller->resultsFor(1, results)));
  m_controller->monitor();
  EXPECT_EQ(1u, m_sent.size());
}

TEST_F(ControllerTest, WithoutADelegateARequestIsUsedUp) {
  becomeMaster();
  m_controller->setCoreLinkDelegate({});
  EXPECT_TRUE(m_controller->requestAnalyzerList({}).get());
  m_controller->monitor();
  installDelegate();
  EXPECT_TRUE(m_controller->requestAnalyzerList({}).get());
  m_controller->monitor();
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(U64(1), m_sent[0].payload.substr(0, 8));
}

TEST_F(ControllerTest, ModelsBindOncePerTag) {
  auto* pImage = reinterpret_cast<tqacc::CImage2DModel*>(0x10);
  auto* pLayer = reinterpret_cast<tqacc::CLayerModel*>(0x20);
  EXPECT_TRUE(m_controller->setImageModelForTag("A", pImage).get());
  EXPECT_EQ("Already here", ErrorOf(m_controller->setImageModelForTag("A", nullptr)));
  EXPECT_TRUE(m_controller->setLayerModelFor("A", pLayer).get());
  EXPECT_EQ("Already here", ErrorOf(m_controller->setLayerModelFor("A", pLayer)));
  EXPECT_TRUE(m_controller->setImageModelForTag("B", pImage).get());
}

TEST_F(ControllerTest, TheSlaveLoadsACommandListIntoItsScriptingEngine) {
  tqacc::CCSScriptingEngine engine;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_TRUE(manager.registerService(engine).get());
  EXPECT_EQ(0u, m_controller->requestExecute("first a\nsecond b c\n", "", {}).get());
  EXPECT_EQ(2u, engine.count());
  EXPECT_EQ("second", engine.itemAt(1).strKeyword);
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), engine.itemAt(1).vArguments);
  EXPECT_TRUE(manager.unregisterService(engine.type()).get());
}

}  // namespace
