#pragma once
// The algorithm controller's private state and the helpers its source files share: the
// controller itself and the master's side (acc_service_algorithm_controller.cpp), the
// render-server side (acc_service_algorithm_controller_slave.cpp) and its loads, exports and runs
// (acc_service_algorithm_controller_workers.cpp).
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_service_algorithm_controller.h"
#include "acc_shape.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "core_type_name.h"

namespace tqacc {

namespace detail {
// The module's record, for its second and third source files.
tqcore::CCoreTraceModule& AlgorithmControllerTraceModule();
}  // namespace detail

namespace acdetail {

using Controller = CCSAlgorithmController;

inline constexpr const char* kGROUP = "controller";
inline constexpr const char* kCUSTOM_TYPE = "custom";
inline constexpr const char* kLISTEN_TYPE = "{uint64,string}";
inline constexpr uint64_t kPAYLOAD_LIMIT = 231;      // one core-link packet
inline constexpr uint64_t kPAYLOAD_BUFFER = 8192;
inline constexpr uint64_t kKEY_TEXT_MAX = 20;        // digits of the largest u64
inline constexpr uint32_t kTELL_SEED = 0xf0fafef1u;
inline constexpr std::size_t kEVENT_FIELD = 128;

inline const char* StringTypeName() { return tqcore::GetTypeNameHelper<std::string>::GetTypeName(); }
inline const char* U64TypeName() { return tqcore::GetTypeNameHelper<uint64_t>::GetTypeName(); }

inline tqcore::CCSExchangeStore& ExchangeStore() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSExchangeStore>();
}

// How a command's payload is made after the request id.
enum class Payload : uint8_t { kNONE, kTWO_EMPTY, kZERO, kNAME, kNAME_TAG, kFILE_TAG, kALGO_ID };

struct SCommand {
  uint8_t u8Type;
  const char* pStrProperty;
  Payload payload;
};

// The commands by request type; types 0, 10 and 11 have none.
inline constexpr SCommand kCOMMANDS[] = {
    {1, "analyzer_list", Payload::kTWO_EMPTY},      {2, "analyzer_run", Payload::kZERO},
    {3, "algorithm_list", Payload::kTWO_EMPTY},     {4, "algorithm_requirements", Payload::kNAME},
    {5, "algorithm_create", Payload::kNAME_TAG},    {6, "load", Payload::kFILE_TAG},
    {7, "execute", Payload::kNAME_TAG},             {8, "algorithm_validate", Payload::kALGO_ID},
    {9, "algorithm_run", Payload::kALGO_ID},        {12, "data_export", Payload::kFILE_TAG},
};

inline const SCommand* CommandFor(uint8_t type) {
  for (const SCommand& command : kCOMMANDS)
    if (command.u8Type == type) return &command;
  return nullptr;
}

// Little-endian, unaligned fields with no padding; strings end in one 0 byte.
class CPayloadWriter {
 public:
  void u64(uint64_t value) {
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
  void text(const std::string& value) {
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    m_bytes.push_back(0);
  }
  const std::vector<unsigned char>& bytes() const { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
};

inline uint64_t ReadU64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// A 0-terminated text from offset, never read past the payload's end.
inline std::string ReadText(const uint8_t* p, uint64_t size, uint64_t offset) {
  if (offset >= size) return std::string();
  const char* begin = reinterpret_cast<const char*>(p + offset);
  const void* end = std::memchr(begin, 0, size - offset);
  return end ? std::string(begin) : std::string(begin, size - offset);
}

// Logs a failed check of a handler the way every controller log line does.
#define TQ_AC_LOG_CHECK(cond) ___ct.logE(nullptr, "C=%s R=%s", cond, "")

template <typename T>
void LogStep(const tqcore::CCoreTrace& ___ct, const char* step, tqcore::CExpected<T>& result) {
  const tqcore::CError error = result.error();
  ___ct.logE(nullptr, "%s E=%s", step, error.messageOnly());
}

}  // namespace acdetail

using namespace acdetail;

struct SRequest {
  uint8_t u8Type = 0;
  std::string strDataName;
  Controller::ListCallback m_fnAlgoList;
  Controller::PropertiesCallback m_fnRequirements;
  std::string strTag;
  Controller::CreateCallback m_fnAlgoCreate;
  Controller::PropertiesCallback m_fnDataLoad;
  Controller::PropertiesCallback m_fnExecute;
  Controller::ValidateCallback m_fnValidateFor;
  Controller::RunCallback m_fnRunFor;
  uint64_t u64PeerReqID = 0;
  uint64_t u64AlgoID = 0;
};

struct SAlgorithmRecord {
  std::vector<CShape> vShapes;
  SAlgorithmInstanceDescriptor descriptor;
  tqcore::CProperties properties;
};

// A load or an export running on a worker task; only the future of its type is set.
struct SPendingWork {
  uint8_t u8Type = 0;
  std::future<tqcore::CExpected<CHDLoaderRef>> futLoad;
  std::future<tqcore::CExpected<bool>> futExport;
  std::string strTag;
  // A load's file, and the later requests that load the same file while this worker runs:
  // the worker answers them all (a second worker could not register the path again).
  std::string strPath;
  std::vector<uint64_t> vAlsoAnswer;
};

struct CCSAlgorithmController::Impl {
  CCSAlgorithmController* m_pOwner = nullptr;
  WorkingMode m_eMode = SLAVE;
  std::deque<SRequest> m_dqRequests;
  CoreLinkDelegate m_fnCoreLink;
  std::unordered_map<std::string, CImage2DModel*> m_mapImageModels;
  std::unordered_map<std::string, CLayerModel*> m_mapLayerModels;
  std::unordered_map<uint64_t, SRequest> m_mapReqOut;
  bool m_bSetupMasterDone = false;
  bool m_bSetupSlaveDone = false;
  uint64_t m_u64NextReqID = 0;
  std::array<std::function<void(const SRequest&)>, 13> m_acb;
  std::unordered_map<std::string, PropertiesCallback> m_mapListen;
  uint64_t m_u64NextAlgoID = 0;
  std::unordered_map<uint64_t, SAlgorithmRecord> m_mapAlgorithms;
  std::unordered_map<uint64_t, SPendingWork> m_mapPending;
  std::size_t m_szFileNameCounter = 0;

  ~Impl();

  void setupMaster();
  void send(const SRequest& request, const SCommand& command);
  tqcore::CExpected<bool> enqueue(const SRequest& request);
  // Feedback handlers of the master.
  void onKeyed(const char* pStrProperty, const uint8_t* pDt, uint64_t sz);
  void onIdOnly(bool bLoad, const uint8_t* pDt, uint64_t sz);
  void onListen(const uint8_t* pDt, uint64_t sz);
  // The render-server side.
  void setupSlave();
  void onCommand(const SCommand& command, const uint8_t* pDt, uint64_t sz);
  void monitorSlave();
  void publishKey(const SRequest& request, const char* pStrCommand, uint32_t dh);
  void slaveAnalyzerList(const SRequest& request);
  void slaveAnalyzerRun(const SRequest& request);
  void slaveAlgorithmList(const SRequest& request);
  void slaveRequirements(const SRequest& request);
  void slaveCreate(const SRequest& request);
  void slaveExecute(const SRequest& request);
  void slaveValidate(const SRequest& request);
  void slaveLoad(const SRequest& request);
  void slaveExport(const SRequest& request);
  void bindLoaded(const CHDLoaderRef& loader, const std::string& tag);
  void pollPending();
  void publishAnswer(uint64_t u64ReqID, const char* pStrProperty, const char* pStrType, const std::string& text);
  // Algorithm runs.
  void slaveRun(const SRequest& request);
  void runAlgorithm(uint64_t u64ReqID, const std::string& algorithm, const std::string& tag, uint64_t u64AlgoID,
                    uint64_t u64Key, tqcore::CProperties& run);
  void registerSubImages(const SAlgorithmRecord& record, const std::string& tag);
  void unregisterSubImages(const SAlgorithmRecord& record, const std::string& tag);
  void finalizeAlgorithmResults(uint64_t u64AlgoID, uint64_t u64Key, const tqcore::CProperties& run);
};

namespace acdetail {

// The data item "name" of region "regionName" (created when missing); each failing step is
// logged and gives data handle 0.
uint32_t OpenRecord(const tqcore::CCoreTrace& ___ct, const std::string& regionName, const std::string& dataName,
                    const char* createStep = "exs.dataCreate(rh, strDataName)");
// The record opened as above with the set written to it.
uint32_t WriteRecord(const tqcore::CCoreTrace& ___ct, const std::string& regionName, const std::string& dataName,
                     const tqcore::CProperties& set, const char* writeStep,
                     const char* createStep = "exs.dataCreate(rh, strDataName)");
// The record's properties read into set (left empty when it cannot be read).
uint32_t ReadRecord(const tqcore::CCoreTrace& ___ct, const std::string& dataName, tqcore::CProperties& set);

// The core link keeps the first handler registered for a property and has no way to drop
// one, so the handlers are registered once per process and reach the controller of that role
// that is alive now; a message that arrives while there is none is logged and dropped, never
// delivered to a controller that is gone.
CCSAlgorithmController::Impl*& ActiveMaster();
CCSAlgorithmController::Impl*& ActiveSlave();

template <typename T>
void SetOrLog(const tqcore::CCoreTrace& ___ct, tqcore::CProperties& set, const char* key, const T& value) {
  auto put = tqcore::PSet<T>(set, key, value);
  if (put.isError()) LogStep(___ct, key, put);
}

inline tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
// The working folder: the global "working_dir", else the configured temporary folder.
std::string WorkingFolder();
// Paths from configuration files may be written with '\'.
std::string Slashed(std::string path);

}  // namespace acdetail

}  // namespace tqacc
