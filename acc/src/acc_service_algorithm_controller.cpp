#include "acc_service_algorithm_controller.h"

#include <algorithm>
#include <new>

#include "acc_impl_check.h"
#include "acc_service_algorithm_controller_impl.h"
#include "acc_service_scripting_engine.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_crc.h"
#include "core_format.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_strings_from.h"

TQ_TRACE_MODULE("acc_service_algorithm_controller");

namespace tqacc {

namespace detail {
tqcore::CCoreTraceModule& AlgorithmControllerTraceModule() { return ___cm; }
}  // namespace detail

namespace acdetail {

// The data item "name" of region "regionName" (created when missing); each failing step is
// logged and gives data handle 0.
uint32_t OpenRecord(const tqcore::CCoreTrace& ___ct, const std::string& regionName, const std::string& dataName,
                    const char* createStep) {
  tqcore::CCSExchangeStore& exs = ExchangeStore();
  uint32_t rh = tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE;
  if (exs.containsRegion(regionName)) {
    tqcore::CExpected<uint32_t> found = exs.regionHandle(regionName);
    if (found.isError()) {
      LogStep(___ct, "exs.regionHandle(strRegionName)", found);
      return 0;
    }
    rh = found.get();
  } else {
    tqcore::CExpected<uint32_t> created = exs.regionCreate(regionName);
    if (created.isError()) {
      LogStep(___ct, "exs.regionCreate(strRegionName)", created);
      return 0;
    }
    rh = created.get();
  }
  tqcore::CExpected<uint32_t> dh = exs.dataCreate(rh, dataName);
  if (dh.isError()) {
    LogStep(___ct, createStep, dh);
    return 0;
  }
  return dh.get();
}

// The record opened as above with the set written to it.
uint32_t WriteRecord(const tqcore::CCoreTrace& ___ct, const std::string& regionName, const std::string& dataName,
                     const tqcore::CProperties& set, const char* writeStep,
                     const char* createStep) {
  const uint32_t dh = OpenRecord(___ct, regionName, dataName, createStep);
  if (0 == dh) return 0;
  tqcore::CExpected<uint64_t> written = ExchangeStore().propertiesWrite(dh, set);
  if (written.isError()) LogStep(___ct, writeStep, written);
  return dh;
}

// The record's properties read into set (left empty when it cannot be read).
uint32_t ReadRecord(const tqcore::CCoreTrace& ___ct, const std::string& dataName, tqcore::CProperties& set) {
  const uint32_t dh = OpenRecord(___ct, "ac", dataName);
  if (0 == dh) return 0;
  tqcore::CExpected<uint64_t> read = ExchangeStore().propertiesRead(dh, set);
  if (read.isError()) LogStep(___ct, "exs.propertiesRead(dh,pro)", read);
  return dh;
}

CCSAlgorithmController::Impl*& ActiveMaster() {
  static CCSAlgorithmController::Impl* pMaster = nullptr;
  return pMaster;
}

// The same for the commands that reach the slave.
CCSAlgorithmController::Impl*& ActiveSlave() {
  static CCSAlgorithmController::Impl* pSlave = nullptr;
  return pSlave;
}

std::string WorkingFolder() {
  const std::string tmp = Services().service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", ".");
  return Services().service<tqcore::CCSGlobals>().get<std::string>("working_dir", tmp);
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace acdetail

namespace {

template <typename Fn>
tqcore::CCoreLinkHandler ToMaster(Fn fn) {
  return [fn](const tqcore::CCoreLinkProperty&, const uint8_t* pDt, uint64_t sz) {
    TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::feedback");
    CCSAlgorithmController::Impl* pMaster = ActiveMaster();
    if (nullptr == pMaster) {
      TQ_AC_LOG_CHECK("nullptr == master");
      return;
    }
    fn(*pMaster, pDt, sz);
  };
}

void RegisterFeedbackHandlers() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  using Impl = CCSAlgorithmController::Impl;
  auto& corelink = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
  auto keyed = [](const char* pStrProperty) {
    return ToMaster([pStrProperty](Impl& d, const uint8_t* pDt, uint64_t sz) { d.onKeyed(pStrProperty, pDt, sz); });
  };
  corelink.registerProperty(kGROUP, "feedback.analyzer_list", kCUSTOM_TYPE, keyed("feedback.analyzer_list"));
  corelink.registerProperty(kGROUP, "listen", kLISTEN_TYPE,
                            ToMaster([](Impl& d, const uint8_t* pDt, uint64_t sz) { d.onListen(pDt, sz); }));
  corelink.registerProperty(kGROUP, "feedback.load", U64TypeName(),
                            ToMaster([](Impl& d, const uint8_t* pDt, uint64_t sz) { d.onIdOnly(true, pDt, sz); }));
  corelink.registerProperty(kGROUP, "feedback.data_export", U64TypeName(),
                            ToMaster([](Impl& d, const uint8_t* pDt, uint64_t sz) { d.onIdOnly(false, pDt, sz); }));
  for (const char* property : {"feedback.algorithm_list", "feedback.algorithm_requirements",
                               "feedback.algorithm_create", "feedback.algorithm_validate", "feedback.algorithm_run"})
    corelink.registerProperty(kGROUP, property, kCUSTOM_TYPE, keyed(property));
}

}  // namespace

CCSAlgorithmController::CCSAlgorithmController() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::CCSAlgorithmController");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->m_pOwner = this;
}

CCSAlgorithmController::~CCSAlgorithmController() {
  if (m_pImpl && ActiveMaster() == m_pImpl) ActiveMaster() = nullptr;
  if (m_pImpl && ActiveSlave() == m_pImpl) ActiveSlave() = nullptr;
  delete m_pImpl;
  m_pImpl = nullptr;
}

CCSAlgorithmController::WorkingMode CCSAlgorithmController::workingMode() const {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::workingMode");
  TQACC_NEEDS_IMPL(SLAVE);
  return m_pImpl->m_eMode;
}

void CCSAlgorithmController::setWorkingMode(WorkingMode mode) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::setWorkingMode");
  TQACC_NEEDS_IMPL();
  ___ct.logN(nullptr, "Set working mode: %s", MASTER == mode ? "MASTER" : "SLAVE");
  if (MASTER == mode) {
    m_pImpl->setupMaster();
  } else if (SLAVE == mode) {
    m_pImpl->setupSlave();
  } else {
    TQ_BUG("true", "Unsupported working mode");
  }
  m_pImpl->m_eMode = mode;
}

void CCSAlgorithmController::Impl::setupMaster() {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::setupMaster");
  if (m_bSetupMasterDone) {
    TQ_BUG("m_bSetupMasterDone", "[MASTER]: Already set up");
    return;
  }
  for (const SCommand& command : kCOMMANDS) {
    const SCommand* pCommand = &command;
    m_acb[command.u8Type] = [this, pCommand](const SRequest& request) { send(request, *pCommand); };
  }
  ActiveMaster() = this;
  RegisterFeedbackHandlers();
  m_bSetupMasterDone = true;
}

void CCSAlgorithmController::setCoreLinkDelegate(const CoreLinkDelegate& delegate) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::setCoreLinkDelegate");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_fnCoreLink = delegate;
}

namespace {
// False when the tag has a model of that kind already (which stays).
template <typename Model>
bool Bind(std::unordered_map<std::string, Model*>& table, const char* tag, Model* pModel) {
  return table.emplace(nullptr == tag ? std::string() : std::string(tag), pModel).second;
}
}  // namespace

tqcore::CExpected<bool> CCSAlgorithmController::setImageModelForTag(const char* tag, CImage2DModel* pModel) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::setImageModelForTag");
  TQACC_NEEDS_IMPL(false);
  if (!Bind(m_pImpl->m_mapImageModels, tag, pModel)) return TQ_ERROR("Already here");
  return true;
}

tqcore::CExpected<bool> CCSAlgorithmController::setLayerModelFor(const char* tag, CLayerModel* pModel) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::setLayerModelFor");
  TQACC_NEEDS_IMPL(false);
  if (!Bind(m_pImpl->m_mapLayerModels, tag, pModel)) return TQ_ERROR("Already here");
  return true;
}

tqcore::CExpected<bool> CCSAlgorithmController::Impl::enqueue(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::enqueue");
  // What the payload will hold; a load's or an export's text travels as a key text of at
  // most twenty digits.
  const SCommand* pCommand = CommandFor(request.u8Type);
  uint64_t size = 8;
  switch (pCommand ? pCommand->payload : Payload::kNONE) {
    case Payload::kTWO_EMPTY: size += 2; break;
    case Payload::kZERO:
    case Payload::kALGO_ID: size += 8; break;
    case Payload::kNAME: size += request.strDataName.size() + 2; break;
    case Payload::kNAME_TAG: size += request.strDataName.size() + request.strTag.size() + 2; break;
    case Payload::kFILE_TAG: size += kKEY_TEXT_MAX + request.strTag.size() + 2; break;
    case Payload::kNONE: break;
  }
  if (size > kPAYLOAD_LIMIT) return TQ_ERROR("Payload too large");
  m_dqRequests.push_back(request);
  return true;
}

namespace {
// A request of the type with its texts (a null text is the empty one).
SRequest MakeRequest(uint8_t type, const char* name = nullptr, const char* tag = nullptr) {
  SRequest request;
  request.u8Type = type;
  request.strDataName = nullptr == name ? std::string() : std::string(name);
  request.strTag = nullptr == tag ? std::string() : std::string(tag);
  return request;
}
}  // namespace

#define TQ_AC_MASTER_ONLY(result)                                   \
  do {                                                              \
    if (MASTER != m_pImpl->m_eMode) return TQ_ERROR("Not allowed"); \
  } while (0)

tqcore::CExpected<bool> CCSAlgorithmController::requestAnalyzerList(const ListCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestAnalyzerList");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  SRequest request = MakeRequest(1);
  request.m_fnAlgoList = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<bool> CCSAlgorithmController::requestAlgorithmList(const ListCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestAlgorithmList");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  SRequest request = MakeRequest(3);
  request.m_fnAlgoList = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<bool> CCSAlgorithmController::requestAnalyzerRun(const tqcore::CProperties& properties,
                                                                   const PropertiesCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestAnalyzerRun");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  SRequest request = MakeRequest(2);
  request.strDataName = tqcore::PGet<std::string>(properties, "analyzer", std::string());
  if (request.strDataName.empty()) return TQ_ERROR("Missing analyzer name");
  request.m_fnRequirements = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<bool> CCSAlgorithmController::requestRequirementsFor(const char* algorithm,
                                                                       const PropertiesCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestRequirementsFor");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  SRequest request = MakeRequest(4, algorithm);
  request.m_fnRequirements = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<bool> CCSAlgorithmController::requestCreate(const char* algorithm, const char* tag,
                                                              const CreateCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestCreate");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  SRequest request = MakeRequest(5, algorithm, tag);
  request.m_fnAlgoCreate = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<uint64_t> CCSAlgorithmController::requestDataLoad(const char* pStrFN, const char* pStrTag,
                                                                    const PropertiesCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestDataLoad");
  TQACC_NEEDS_IMPL(0);
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Filename is NULL");
    return 0;
  }
  if (nullptr == pStrTag) {
    TQ_BUG("nullptr == pStrTag", "Tag is NULL");
    return 0;
  }
  TQ_AC_MASTER_ONLY(0);
  SRequest request = MakeRequest(6, pStrFN, pStrTag);
  request.m_fnDataLoad = callback;
  tqcore::CExpected<bool> queued = m_pImpl->enqueue(request);
  if (queued.isError()) return queued.error();
  return 1;
}

tqcore::CExpected<uint64_t> CCSAlgorithmController::requestExecute(const char* pStrCmdList, const char* pStrTag,
                                                                   const PropertiesCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestExecute");
  TQACC_NEEDS_IMPL(0);
  if (nullptr == pStrCmdList) {
    TQ_BUG("nullptr == pStrCmdList", "Command list is NULL");
    return 0;
  }
  if (nullptr == pStrTag) {
    TQ_BUG("nullptr == pStrTag", "Tag is NULL");
    return 0;
  }
  if (MASTER != m_pImpl->m_eMode) {
    // The slave runs the list itself, one step per monitor() call.
    auto& engine = tqcore::CCoreServiceManager::GetInstance().service<CCSScriptingEngine>();
    tqcore::CExpected<uint64_t> loaded = engine.load(pStrCmdList, std::strlen(pStrCmdList) + 1);
    if (loaded.isError()) return loaded.error();
    return 0;
  }
  SRequest request = MakeRequest(0 == std::strcmp(pStrTag, "@PRIVATE") ? 12 : 7, pStrCmdList, pStrTag);
  request.m_fnExecute = callback;
  tqcore::CExpected<bool> queued = m_pImpl->enqueue(request);
  if (queued.isError()) return queued.error();
  return 0;
}

tqcore::CExpected<bool> CCSAlgorithmController::requestValidateFor(uint64_t id, const tqcore::CProperties& properties,
                                                                   const ValidateCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestValidateFor");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  if (0 == id) return TQ_ERROR("Invalid algorithm ID");
  auto found = m_pImpl->m_mapAlgorithms.find(id);
  if (found == m_pImpl->m_mapAlgorithms.end()) return TQ_ERROR("You forgot to create");
  const std::string tag = tqcore::PGet<std::string>(found->second.properties, "tag", std::string());
  const std::string algorithm = tqcore::PGet<std::string>(found->second.properties, "algorithm", std::string());
  if (algorithm.empty()) return TQ_ERROR("Algorithm name is empty");
  if (tag.empty()) return TQ_ERROR("Tag is empty");

  tqcore::CProperties record(properties);
  const std::pair<const char*, std::string> texts[] = {{"algorithm", algorithm}, {"tag", tag}, {"status", "OK"}};
  for (const auto& [key, value] : texts) {
    tqcore::CExpected<uint64_t> set = tqcore::PSet<std::string>(record, key, value);
    if (set.isError()) LogStep(___ct, "PSet(record)", set);
  }
  tqcore::CExpected<uint64_t> setId = tqcore::PSet<uint64_t>(record, "algorithm_id", id);
  if (setId.isError()) LogStep(___ct, "PSet(record)", setId);
  char dataName[32];
  WriteRecord(___ct, "ac", tqcore::TqF(dataName, sizeof(dataName), "ac_algo_%x", static_cast<unsigned>(id & 0xFFFFFFFFu)),
              record, "exs.propertiesWrite(dh, proAlgo)");

  SRequest request = MakeRequest(8);
  request.u64AlgoID = id;
  request.m_fnValidateFor = callback;
  return m_pImpl->enqueue(request);
}

tqcore::CExpected<bool> CCSAlgorithmController::requestRunFor(const std::vector<uint64_t>& ids,
                                                              const RunCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestRunFor");
  TQACC_NEEDS_IMPL(false);
  TQ_AC_MASTER_ONLY(false);
  if (ids.empty()) return TQ_ERROR("Empty algorithms vector");
  for (uint64_t id : ids) {
    auto found = m_pImpl->m_mapAlgorithms.find(id);
    if (found == m_pImpl->m_mapAlgorithms.end()) return TQ_ERROR("You forgot to create");
    if (tqcore::PGet<std::string>(found->second.properties, "algorithm", std::string()).empty())
      return TQ_ERROR("Algorithm name is empty");
    if (0 == id) return TQ_ERROR("Invalid algorithm ID");
    SRequest request = MakeRequest(9);
    request.u64AlgoID = id;
    request.m_fnRunFor = callback;
    tqcore::CExpected<bool> queued = m_pImpl->enqueue(request);
    if (queued.isError()) return queued.error();
  }
  return true;
}

tqcore::CExpected<bool> CCSAlgorithmController::requestCancelFor(uint64_t, const TextCallback&) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestCancelFor");
  TQACC_NEEDS_IMPL(false);
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSAlgorithmController::requestProgressFor(uint64_t, const ProgressCallback&) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestProgressFor");
  TQACC_NEEDS_IMPL(false);
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSAlgorithmController::requestStopFor(uint64_t, const StopCallback&) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::requestStopFor");
  TQACC_NEEDS_IMPL(false);
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CCSAlgorithmController::resultsFor(uint64_t, tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::resultsFor");
  TQACC_NEEDS_IMPL(false);
  return TQ_ERROR("Not implemented yet");
}

void CCSAlgorithmController::listen(const char* pStrToolTag, const char* pStrEvent, const PropertiesCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::listen");
  TQACC_NEEDS_IMPL();
  if (nullptr == pStrToolTag) {
    TQ_BUG("nullptr == pStrToolTag", "ToolTag is NULL");
    return;
  }
  if (nullptr == pStrEvent) {
    TQ_BUG("nullptr == pStrEvent", "Event is NULL");
    return;
  }
  const std::string key = std::string(pStrToolTag) + "." + pStrEvent;
  m_pImpl->m_mapListen.erase(key);
  m_pImpl->m_mapListen.emplace(key, callback);
}

void CCSAlgorithmController::tell(const char* pStrToolTag, const char* pStrEvent, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::tell");
  TQACC_NEEDS_IMPL();
  if (nullptr == pStrToolTag) {
    TQ_BUG("nullptr == pStrToolTag", "ToolTag is NULL");
    return;
  }
  if (nullptr == pStrEvent) {
    TQ_BUG("nullptr == pStrEvent", "Event is NULL");
    return;
  }
  char name[256];
  tqcore::TqF(name, sizeof(name), "%s.%s", pStrToolTag, pStrEvent);
  const uint32_t checksum = tqcore::CRC32OfData(name, std::strlen(name), kTELL_SEED);
  char dataName[32];
  const uint32_t dh = WriteRecord(___ct, "listen_tell", tqcore::TqF(dataName, sizeof(dataName), "tell_%08x", checksum),
                                  properties, "exs.propertiesWrite(dh,pro)");
  unsigned char event[8 + kEVENT_FIELD] = {};
  const uint64_t key = 0 == dh ? 0 : ExchangeStore().uniqueKeyForData(dh);
  for (int i = 0; i < 8; ++i) event[i] = static_cast<unsigned char>(key >> (8 * i));
  std::memcpy(event + 8, name, std::min(std::strlen(name), kEVENT_FIELD - 1));
  publish(kGROUP, "listen", kLISTEN_TYPE, event, sizeof(event));
}

void CCSAlgorithmController::monitor() {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::monitor");
  TQACC_NEEDS_IMPL();
  if (SLAVE == m_pImpl->m_eMode) {
    m_pImpl->monitorSlave();
    return;
  }
  if (MASTER != m_pImpl->m_eMode) {
    TQ_BUG("true", "Unexpected Working mode");
    return;
  }
  Impl& d = *m_pImpl;
  if (d.m_dqRequests.empty()) return;
  const SRequest request = d.m_dqRequests.front();
  const std::size_t szReqType = request.u8Type;
  if (szReqType >= d.m_acb.size()) {
    TQ_BUG("szReqType >= m_acb.size()", "Invalid request index");
    d.m_dqRequests.pop_front();
    return;
  }
  const std::function<void(const SRequest&)> fn = d.m_acb[szReqType];
  d.m_mapReqOut.emplace(d.m_u64NextReqID, request);
  if (!fn) {
    TQ_BUG("!fn", "Invalid callback");
  } else {
    fn(request);
  }
  ++d.m_u64NextReqID;
  d.m_dqRequests.pop_front();
}

void CCSAlgorithmController::Impl::send(const SRequest& request, const SCommand& command) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::send");
  const std::string text = std::string(kGROUP) + "###" + command.pStrProperty;
  CPayloadWriter payload;
  payload.u64(m_u64NextReqID);
  switch (command.payload) {
    case Payload::kTWO_EMPTY: payload.text(""); payload.text(""); break;
    case Payload::kZERO: payload.u64(0); break;
    case Payload::kNAME: payload.text(request.strDataName); payload.text(""); break;
    case Payload::kNAME_TAG: payload.text(request.strDataName); payload.text(request.strTag); break;
    case Payload::kFILE_TAG:
      payload.text(TqPrivExchangeStoreSetFilename(request.strTag, request.strDataName.c_str(), m_szFileNameCounter));
      payload.text(request.strTag);
      break;
    case Payload::kALGO_ID: payload.u64(request.u64AlgoID); break;
    case Payload::kNONE: break;
  }
  if (!m_fnCoreLink) {
    TQ_AC_LOG_CHECK("!m_fnCoreLink");
    return;
  }
  const auto& bytes = payload.bytes();
  tqcore::CExpected<bool> sent = m_fnCoreLink(text.c_str(), StringTypeName(), bytes.data(), bytes.size());
  if (sent.isError()) LogStep(___ct, "m_fnCoreLink", sent);
}

void CCSAlgorithmController::Impl::onKeyed(const char* pStrProperty, const uint8_t* pDt, uint64_t sz) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::onKeyed");
  if (nullptr == pDt) {
    TQ_BUG("nullptr == pDt", "Pointer to data is NULL");
    return;
  }
  if (sz < sizeof(PrivKeyData)) {
    TQ_AC_LOG_CHECK("sz < sizeof(PrivKeyData)");
    return;
  }
  PrivKeyData kd;
  kd.u64ReqID = ReadU64(pDt);
  kd.u64UniqueKey = ReadU64(pDt + 8);
  auto found = m_mapReqOut.find(kd.u64ReqID);
  if (found == m_mapReqOut.end()) {
    TQ_AC_LOG_CHECK("0 == m_mapReqOut.count(kd.u64ReqID)");
    return;
  }
  const SRequest req = found->second;
  const std::string property = pStrProperty;
  const bool list = "feedback.analyzer_list" == property || "feedback.algorithm_list" == property;
  const bool requirements = "feedback.algorithm_requirements" == property;
  const bool create = "feedback.algorithm_create" == property;
  const bool validate = "feedback.algorithm_validate" == property;
  const bool run = "feedback.algorithm_run" == property;
  const std::pair<bool, const char*> missing[] = {
      {list && !req.m_fnAlgoList, "!req.m_fnAlgoList"},
      {requirements && !req.m_fnRequirements, "!req.m_fnRequirements"},
      {create && !req.m_fnAlgoCreate, "!req.m_fnAlgoCreate"},
      {validate && !req.m_fnValidateFor, "!req.m_fnValidateFor"},
      {run && !req.m_fnRunFor, "!req.m_fnRunFor"}};
  for (const auto& [isMissing, text] : missing)
    if (isMissing) {
      TQ_AC_LOG_CHECK(text);
      return;
    }
  tqcore::CCSExchangeStore& exs = ExchangeStore();
  const auto rh_dh = exs.resolveUniqueKey(kd.u64UniqueKey);
  if (rh_dh.second == tqcore::CCSExchangeStore::kINVALID_DATA_HANDLE) {
    TQ_AC_LOG_CHECK("rh_dh.second == tqcore::CCSExchangeStore::kINVALID_DATA_HANDLE");
    return;
  }
  if (rh_dh.first == tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE) {
    TQ_AC_LOG_CHECK("rh_dh.first == tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE");
    return;
  }
  tqcore::CProperties pro;
  tqcore::CExpected<uint64_t> read = exs.propertiesRead(rh_dh.second, pro);
  if (read.isError()) LogStep(___ct, "exs.propertiesRead(rh_dh.second, pro)", read);

  if (list) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    pro.keys(keys);
    std::vector<std::string> names;
    for (const auto& key : keys) names.push_back(key.first);
    req.m_fnAlgoList(names);
  } else if (requirements) {
    req.m_fnRequirements(pro);
  } else if (validate) {
    // The slave's verdict decides: a record it marked "KO" is no valid instance.
    req.m_fnValidateFor("OK" == tqcore::PGet<std::string>(pro, "status", std::string("KO")), pro);
  } else if (run) {
    const uint64_t algorithmId = tqcore::PGet<uint64_t>(pro, "algorithm_id", 0);
    const bool ok = "OK" == tqcore::PGet<std::string>(pro, "status", std::string("KO"));
    char text[64];
    req.m_fnRunFor(algorithmId, ok,
                   tqcore::TqF(text, sizeof(text), "UK:uint64=%llu", static_cast<unsigned long long>(kd.u64UniqueKey)));
    m_mapReqOut.erase(kd.u64ReqID);
  } else if (create) {
    std::vector<SAlgorithmInstanceDescriptor> descriptors;
    if ("OK" == tqcore::PGet<std::string>(pro, "status", std::string("KO"))) {
      const tqcore::CBuffer data = tqcore::PGet<tqcore::CBuffer>(pro, "data", tqcore::CBuffer());
      const uint64_t count = data.isNIL() ? 0 : data.countInBytes() / sizeof(SAlgorithmInstanceDescriptor);
      if (count > 0) {
        tqcore::CUnsafeBufferReader reader(data);
        const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(reader.unsafeBytePtrAt(0));
        for (uint64_t k = 0; k < count; ++k) {
          SAlgorithmInstanceDescriptor descriptor;
          std::memcpy(&descriptor, pBytes + k * sizeof(descriptor), sizeof(descriptor));
          m_mapAlgorithms.emplace(descriptor.u64ID, SAlgorithmRecord{{}, descriptor, pro});
          descriptors.push_back(descriptor);
        }
      }
    }
    req.m_fnAlgoCreate(descriptors);
  }
}

void CCSAlgorithmController::Impl::onIdOnly(bool bLoad, const uint8_t* pDt, uint64_t sz) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::onIdOnly");
  if (nullptr == pDt) {
    TQ_BUG("nullptr == pDt", "Pointer to data is NULL");
    return;
  }
  if (sz < sizeof(uint64_t)) {
    TQ_AC_LOG_CHECK("sz < sizeof(uint64_t)");
    return;
  }
  const uint64_t id = ReadU64(pDt);
  auto found = m_mapReqOut.find(id);
  if (found == m_mapReqOut.end()) {
    TQ_AC_LOG_CHECK("0 == m_mapReqOut.count(id)");
    return;
  }
  const SRequest req = found->second;
  const PropertiesCallback& fn = bLoad ? req.m_fnDataLoad : req.m_fnExecute;
  if (!fn) {
    TQ_AC_LOG_CHECK(bLoad ? "!req.m_fnDataLoad" : "!req.m_fnExecute");
    return;
  }
  // A failed load or export carries its error text after the request id.
  tqcore::CProperties answer;
  if (sz > sizeof(uint64_t)) {
    tqcore::CExpected<uint64_t> set = tqcore::PSet<std::string>(answer, "error", ReadText(pDt, sz, sizeof(uint64_t)));
    if (set.isError()) LogStep(___ct, "PSet(error)", set);
  }
  fn(answer);
}

void CCSAlgorithmController::Impl::onListen(const uint8_t* pDt, uint64_t sz) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::onListen");
  if (nullptr == pDt) {
    TQ_BUG("nullptr == pDt", "Pointer to data is NULL");
    return;
  }
  if (sz < sizeof(uint64_t)) {
    TQ_AC_LOG_CHECK("sz < sizeof(uint64_t)");
    return;
  }
  const uint64_t key = ReadU64(pDt);
  const std::string name = ReadText(pDt, sz, sizeof(uint64_t));
  auto found = m_mapListen.find(name);
  if (found == m_mapListen.end()) {
    ___ct.logE(nullptr, "[MASTER]: No listen key for %s !", name.c_str());
    return;
  }
  const PropertiesCallback fn = found->second;
  if (!fn) {
    TQ_BUG("!fn", "Listen callback is NIL");
    return;
  }
  tqcore::CCSExchangeStore& exs = ExchangeStore();
  const auto rh_dh = exs.resolveUniqueKey(key);
  if (rh_dh.first == tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE ||
      rh_dh.second == tqcore::CCSExchangeStore::kINVALID_DATA_HANDLE) {
    ___ct.logW(nullptr, "[MASTER]: Invalid region/data handle !");
    return;
  }
  tqcore::CProperties pro;
  tqcore::CExpected<uint64_t> read = exs.propertiesRead(rh_dh.second, pro);
  if (read.isError()) LogStep(___ct, "exs.propertiesRead(rh_dh.second,pro)", read);
  fn(pro);
}

namespace {

// The text before the first "@@@" of a tag ("A@@@/group/band" gives "A").
std::string TagPrefix(const std::string& tag) { return tag.substr(0, tag.find("@@@")); }

// Prints the error's message after the prefix and gives the empty text.
template <typename T>
std::string Fail(const char* prefix, tqcore::CExpected<T>& result) {
  const tqcore::CError error = result.error();
  tqcore::CConsole::GetInstance().perr("%sE=%s\n", prefix, error.messageOnly());
  return std::string();
}

}  // namespace

std::string TqPrivExchangeStoreSetFilename(const std::string& tag, const char* text, std::size_t& counter) {
  TQ_TRACE_SCOPE("tqacc::TqPrivExchangeStoreSetFilename");
  tqcore::CCSExchangeStore& store = ExchangeStore();
  tqcore::CExpected<bool> detected = store.detect();
  if (detected.isError()) (void)detected.error();
  ++counter;
  const std::string regionName = "filename-exchange" + TagPrefix(tag);
  tqcore::CExpected<uint32_t> region = store.regionCreate(regionName);
  if (region.isError()) return Fail("[WS-CONTROL]: RH: ", region);
  char dataName[64];
  tqcore::CExpected<uint32_t> data = store.dataCreate(region.get(), tqcore::TqF(dataName, sizeof(dataName), "filename.%zu", counter));
  if (data.isError()) return Fail("[WS-CONTROL]: DH: ", data);
  tqcore::CProperties set;
  tqcore::CExpected<uint64_t> stored = tqcore::PSet<std::string>(set, "filename", nullptr == text ? std::string() : std::string(text));
  if (stored.isError()) return Fail("[WS-CONTROL]: PW: ", stored);
  tqcore::CExpected<uint64_t> written = store.propertiesWrite(data.get(), set);
  if (written.isError()) return Fail("[WS-CONTROL]: PW: ", written);
  char key[32];
  return tqcore::TqF(key, sizeof(key), "%llu", static_cast<unsigned long long>(store.uniqueKeyForData(data.get())));
}

std::string TqPrivExchangeStoreGetFilename(const char* pStr) {
  TQ_TRACE_SCOPE("tqacc::TqPrivExchangeStoreGetFilename");
  if (nullptr == pStr) {
    TQ_BUG("nullptr == pStr", "Input data cannot be null");
    return std::string();
  }
  tqcore::CExpected<unsigned long long> key = tqcore::FromString<unsigned long long>(pStr);
  if (key.isError()) return Fail("", key);
  tqcore::CCSExchangeStore& store = ExchangeStore();
  tqcore::CExpected<bool> detected = store.detect();
  if (detected.isError()) (void)detected.error();
  const auto handles = store.resolveUniqueKey(key.get());
  tqcore::CProperties set;
  tqcore::CExpected<uint64_t> read = store.propertiesRead(handles.second, set);
  if (read.isError()) return Fail("", read);
  std::string text;
  bool found = true;
  text = tqcore::PGet<std::string>(set, "filename", std::string(),
                                   [&found](const std::string&, const tqcore::CError& error) {
                                     found = false;
                                     tqcore::CConsole::GetInstance().perr("E=%s\n", error.messageOnly());
                                   });
  return found ? text : std::string();
}

}  // namespace tqacc
