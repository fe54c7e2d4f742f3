// The render-server side of the algorithm controller: commands received over the core link,
// served one per monitor() call; lists, requirements, creates, validations and command lists.
// Loads, exports and algorithm runs are in acc_service_algorithm_controller_workers.cpp.
#include <algorithm>

#include "acc_image2d_analyzer.h"
#include "acc_layer_model.h"
#include "acc_service_algorithm_controller_impl.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_scripting_engine.h"
#include "core_console.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_crc.h"
#include "core_format.h"
#include "core_keyword_descriptor.h"

namespace {
// The module's second source file reports under the module's own record.
::tqcore::CCoreTraceModule& ___cm = ::tqacc::detail::AlgorithmControllerTraceModule();
}  // namespace

namespace tqacc {

CCSAlgorithmController::Impl::~Impl() {
  // Workers still running are waited for; a failure nobody will answer any more is dropped.
  for (auto& [id, work] : m_mapPending) {
    if (work.futLoad.valid()) {
      tqcore::CExpected<CHDLoaderRef> result = work.futLoad.get();
      if (result.isError()) (void)result.error();
    }
    if (work.futExport.valid()) {
      tqcore::CExpected<bool> result = work.futExport.get();
      if (result.isError()) (void)result.error();
    }
  }
}

namespace {

// Receivers of the commands, registered once per process in this order (see ActiveSlave).
void RegisterCommandReceivers() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  auto& corelink = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
  for (uint8_t type : {1, 2, 6, 12, 3, 4, 5, 8, 9, 7}) {
    const SCommand* pCommand = CommandFor(type);
    corelink.registerProperty(kGROUP, pCommand->pStrProperty, StringTypeName(),
                              [pCommand](const tqcore::CCoreLinkProperty&, const uint8_t* pDt, uint64_t sz) {
                                TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::command");
                                CCSAlgorithmController::Impl* pSlave = ActiveSlave();
                                if (nullptr == pSlave) {
                                  TQ_AC_LOG_CHECK("nullptr == slave");
                                  return;
                                }
                                pSlave->onCommand(*pCommand, pDt, sz);
                              });
  }
}

uint32_t AlgorithmChecksum(const std::string& name) { return tqcore::CRC32OfData(name.data(), name.size(), 0xfafef0f0u); }

}  // namespace

void CCSAlgorithmController::Impl::setupSlave() {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::setupSlave");
  if (m_bSetupSlaveDone) {
    TQ_BUG("m_bSetupSlaveDone", "[SLAVE]: Already set up");
    return;
  }
  m_acb[1] = [this](const SRequest& r) { slaveAnalyzerList(r); };
  m_acb[2] = [this](const SRequest& r) { slaveAnalyzerRun(r); };
  m_acb[3] = [this](const SRequest& r) { slaveAlgorithmList(r); };
  m_acb[4] = [this](const SRequest& r) { slaveRequirements(r); };
  m_acb[5] = [this](const SRequest& r) { slaveCreate(r); };
  m_acb[6] = [this](const SRequest& r) { slaveLoad(r); };
  m_acb[7] = [this](const SRequest& r) { slaveExecute(r); };
  m_acb[8] = [this](const SRequest& r) { slaveValidate(r); };
  m_acb[9] = [this](const SRequest& r) { slaveRun(r); };
  m_acb[11] = [](const SRequest&) {};
  m_acb[12] = [this](const SRequest& r) { slaveExport(r); };
  ActiveSlave() = this;
  RegisterCommandReceivers();
  m_bSetupSlaveDone = true;
}

void CCSAlgorithmController::Impl::onCommand(const SCommand& command, const uint8_t* pDt, uint64_t sz) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::onCommand");
  if (nullptr == pDt) {
    TQ_BUG("nullptr == pDt", "Pointer to data is NULL");
    return;
  }
  const bool bAlgoID = Payload::kALGO_ID == command.payload;
  if (sz < sizeof(uint64_t) || (bAlgoID && sz < 2 * sizeof(uint64_t))) {
    TQ_AC_LOG_CHECK("sz < sizeof(uint64_t)");
    return;
  }
  SRequest request;
  request.u8Type = command.u8Type;
  request.u64PeerReqID = ReadU64(pDt);
  if (bAlgoID) {
    request.u64AlgoID = ReadU64(pDt + 8);
  } else {
    request.strDataName = ReadText(pDt, sz, 8);
    const uint64_t second = 8 + request.strDataName.size() + 1;
    request.strTag = ReadText(pDt, sz, second);
    if (Payload::kFILE_TAG == command.payload) request.strDataName = TqPrivExchangeStoreGetFilename(request.strDataName.c_str());
  }
  m_dqRequests.push_back(request);
}

void CCSAlgorithmController::Impl::monitorSlave() {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::monitorSlave");
  if (!m_dqRequests.empty()) {
    const SRequest request = m_dqRequests.front();
    const std::size_t szReqType = request.u8Type;
    if (szReqType >= m_acb.size()) {
      TQ_BUG("szReqType >= m_acb.size()", "Invalid request index");
    } else if (const std::function<void(const SRequest&)> fn = m_acb[szReqType]; !fn) {
      TQ_BUG("!fn", "Invalid callback");
    } else {
      fn(request);
    }
    m_dqRequests.pop_front();
  }
  pollPending();
  // Command lists loaded locally run one step per call; the step's result is not needed here.
  // With no list loaded there is no step, and no "No script" error is logged every frame.
  CCSScriptingEngine& sce = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
  if (sce.count() > 0) (void)sce.executeOneStep();
}

void CCSAlgorithmController::Impl::publishKey(const SRequest& request, const char* pStrCommand, uint32_t dh) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::publishKey");
  CPayloadWriter key;
  key.u64(0 == dh ? 0 : ExchangeStore().uniqueKeyForData(dh));
  const std::string property = std::string("feedback.") + pStrCommand;
  publishAnswer(request.u64PeerReqID, property.c_str(), kCUSTOM_TYPE,
                std::string(key.bytes().begin(), key.bytes().end()));
}

// The request id and then the bytes of text, cut to what one packet carries.
void CCSAlgorithmController::Impl::publishAnswer(uint64_t u64ReqID, const char* pStrProperty, const char* pStrType,
                                                 const std::string& text) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::publishAnswer");
  CPayloadWriter payload;
  payload.u64(u64ReqID);
  std::vector<unsigned char> bytes = payload.bytes();
  bytes.insert(bytes.end(), text.begin(), text.begin() + std::min<std::size_t>(text.size(), kPAYLOAD_LIMIT - 8));
  m_pOwner->publish(kGROUP, pStrProperty, pStrType, bytes.data(), bytes.size());
}

void CCSAlgorithmController::Impl::slaveAnalyzerList(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveAnalyzerList");
  tqcore::CProperties set;
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
  registry.enumerate([&](const std::string& id) {
    CImage2DAnalyzer* pA = registry.item(id);
    if (nullptr == pA) {
      TQ_BUG("nullptr == pA", "Impossible");
      return true;
    }
    auto put = tqcore::PSet<std::string>(set, pA->name(), pA->id());
    if (put.isError()) LogStep(___ct, "pro.set(name,id)", put);
    return true;
  });
  publishKey(request, "analyzer_list", WriteRecord(___ct, "ac", "ac_analyzer_list", set, "exs.propertiesWrite(dh, pro)"));
}

void CCSAlgorithmController::Impl::slaveAnalyzerRun(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveAnalyzerRun");
  char dataName[64];
  tqcore::CProperties set;
  // The record is only read: the analyzer run itself is not served.
  ReadRecord(___ct, tqcore::TqF(dataName, sizeof(dataName), "ac_analyzer_%x", static_cast<unsigned>(request.u64AlgoID & 0xFFFFFFFFu)),
             set);
}

void CCSAlgorithmController::Impl::slaveAlgorithmList(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveAlgorithmList");
  tqcore::CProperties set;
  const CCSScriptingEngine& engine = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
  engine.enumerate([&](const std::string& keyword) {
    // The engine answers its own default texts for a keyword nobody described; those are no
    // description either.
    const std::string& help = engine.helpForKeyword(keyword);
    const bool none = help.empty() || "No help." == help || "No help" == help;
    auto put = tqcore::PSet<std::string>(set, keyword, none ? std::string("No description") : help);
    if (put.isError()) LogStep(___ct, "pro.set(keyword,help)", put);
  });
  publishKey(request, "algorithm_list", WriteRecord(___ct, "ac", "ac_algorithm_list", set, "exs.propertiesWrite(dh,pro)"));
}

void CCSAlgorithmController::Impl::slaveRequirements(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveRequirements");
  const CCSScriptingEngine& engine = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
  tqcore::CProperties set;
  engine.descriptorForKeyword(request.strDataName).toProperties(set);
  auto put = tqcore::PSet<std::string>(set, "algorithm", request.strDataName);
  if (put.isError()) LogStep(___ct, "pro.set(algorithm)", put);
  char dataName[64];
  tqcore::TqF(dataName, sizeof(dataName), "ac_requirements_%08x", AlgorithmChecksum(request.strDataName));
  publishKey(request, "algorithm_requirements",
             WriteRecord(___ct, "ac", dataName, set, "exs.propertiesWrite(dh,pro)", "exs.dataCreate(rh,strDataName)"));
}

namespace {

enum class CreateMode : uint8_t { kFULL_IMAGE, kMULTIROI, kSINGLEROI };

CreateMode ModeOf(const tqcore::CKeywordDescriptor& descriptor) {
  std::vector<tqcore::CKeywordDescriptor::Step> steps;
  descriptor.steps(steps);
  if (steps.empty()) return CreateMode::kSINGLEROI;
  const std::string& first = std::get<0>(steps.front());
  if ("full_image" == first) return CreateMode::kFULL_IMAGE;
  if ("multi_aoi" == first || "multi_poi" == first || "multi_roi" == first) return CreateMode::kMULTIROI;
  return CreateMode::kSINGLEROI;
}

// The shape's "gcp_id", 0 (and logged) when it cannot be read.
uint64_t GcpIDOf(const tqcore::CCoreTrace& ___ct, const CShape& shape) {
  uint64_t uGcpID = 0;
  tqcore::CExpected<bool> read = shape.attributeGet<uint64_t>("gcp_id", uGcpID);
  if (read.isError()) {
    LogStep(___ct, "pShape->attributeGet(\"gcp_id\",uGcpID)", read);
    uGcpID = 0;
  }
  return uGcpID;
}

}  // namespace

void CCSAlgorithmController::Impl::slaveCreate(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveCreate");
  const std::string& name = request.strDataName;
  const CCSScriptingEngine& engine = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
  tqcore::CExpected<tqcore::CAbstractScript::KeywordHandler> handler = engine.keywordHandlerFor(name);
  if (handler.isError()) {
    const tqcore::CError error = handler.error();
    ___ct.logE(nullptr, "Error for %s: %s !", name.c_str(), error.messageOnly());
  }
  const CreateMode mode = ModeOf(engine.descriptorForKeyword(name));
  char dataName[64];
  tqcore::TqF(dataName, sizeof(dataName), "ac_create_%08x", AlgorithmChecksum(name));
  const uint32_t dh = OpenRecord(___ct, "ac", dataName, "exs.dataCreate(rh,strDataName)");
  tqcore::CProperties set;
  SetOrLog<std::string>(___ct, set, "algorithm", name);
  SetOrLog<std::string>(___ct, set, "tag", request.strTag);

  std::vector<SAlgorithmRecord> made;
  const auto found = m_mapLayerModels.find(request.strTag);
  CLayerModel* pLayer = m_mapLayerModels.end() == found ? nullptr : found->second;
  if (nullptr != pLayer) {
    if (CreateMode::kSINGLEROI == mode) {
      std::vector<uint64_t> ids;
      pLayer->enumerate([&](CShape* pShape) {
        if (nullptr == pShape || !pShape->isSelected()) return true;
        SAlgorithmRecord record;
        record.descriptor.u64ID = ++m_u64NextAlgoID;
        record.descriptor.au64ROIs[0] = GcpIDOf(___ct, *pShape);
        record.descriptor.u64Count = 1;
        record.vShapes.push_back(*pShape);
        SetOrLog<std::string>(___ct, record.properties, "mode", "SINGLEROI");
        ids.push_back(record.descriptor.u64ID);
        made.push_back(std::move(record));
        return true;
      });
      SetOrLog<std::string>(___ct, set, "mode", "SINGLEROI");
      SetOrLog<std::vector<uint64_t>>(___ct, set, "ids", ids);
    } else {
      SAlgorithmRecord record;
      record.descriptor.u64ID = ++m_u64NextAlgoID;
      if (CreateMode::kMULTIROI == mode) {
        constexpr uint64_t kMAX = sizeof(record.descriptor.au64ROIs) / sizeof(record.descriptor.au64ROIs[0]);
        pLayer->enumerate([&](CShape* pShape) {
          if (nullptr == pShape || !pShape->isSelected()) return true;
          if (record.descriptor.u64Count >= kMAX) return false;
          record.descriptor.au64ROIs[record.descriptor.u64Count++] = GcpIDOf(___ct, *pShape);
          record.vShapes.push_back(*pShape);
          return true;
        });
      }
      SetOrLog<std::string>(___ct, set, "mode", CreateMode::kMULTIROI == mode ? "MULTIROI" : "FULL-IMAGE");
      SetOrLog<std::vector<uint64_t>>(___ct, set, "ids", std::vector<uint64_t>{record.descriptor.u64ID});
      record.properties = set;
      made.push_back(std::move(record));
    }
  }
  if (!made.empty()) {
    std::vector<unsigned char> buffer(made.size() * sizeof(SAlgorithmInstanceDescriptor), 0);
    for (std::size_t i = 0; i < made.size(); ++i)
      std::memcpy(buffer.data() + i * sizeof(SAlgorithmInstanceDescriptor), &made[i].descriptor,
                  sizeof(SAlgorithmInstanceDescriptor));
    for (SAlgorithmRecord& record : made) {
      const uint64_t id = record.descriptor.u64ID;
      m_mapAlgorithms[id] = std::move(record);
    }
    SetOrLog<std::string>(___ct, set, "status", "OK");
    SetOrLog<tqcore::CBuffer>(___ct, set, "data",
                              tqcore::CBuffer::AssumeInside(buffer.data(), buffer.size(), buffer.size()));
  } else {
    SetOrLog<std::string>(___ct, set, "status", "KO");
  }
  if (0 != dh) {
    tqcore::CExpected<uint64_t> written = ExchangeStore().propertiesWrite(dh, set);
    if (written.isError()) LogStep(___ct, "exs.propertiesWrite(dh,pro)", written);
  }
  publishKey(request, "algorithm_create", dh);
}

void CCSAlgorithmController::Impl::slaveExecute(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveExecute");
  CCSScriptingEngine& sce = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
  tqcore::CExpected<uint64_t> loaded = sce.load(request.strDataName.c_str(), request.strDataName.length());
  if (loaded.isError()) LogStep(___ct, "sce.load(req.strDataName.c_str(), req.strDataName.length())", loaded);
  for (;;) {
    tqcore::CExpected<uint64_t> step = sce.executeOneStep();
    if (step.isError()) {
      const tqcore::CError error = step.error();
      tqcore::CConsole::GetInstance().pout("[AC-SLAVE]: AC-SCRIPT-ERROR=%s\n", error.messageOnly());
      ___ct.logE(nullptr, "[AC-SLAVE]: AC-SCRIPT-ERROR=%s", error.messageOnly());
      break;
    }
    if (sce.isTerminated()) break;
  }
  sce.reset();
}

void CCSAlgorithmController::Impl::slaveValidate(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveValidate");
  char dataName[64];
  tqcore::CProperties set;
  // The record is the master's; it is read, not checked.
  const uint32_t dh = ReadRecord(
      ___ct, tqcore::TqF(dataName, sizeof(dataName), "ac_algo_%x", static_cast<unsigned>(request.u64AlgoID & 0xFFFFFFFFu)), set);
  publishKey(request, "algorithm_validate", dh);
}

}  // namespace tqacc
