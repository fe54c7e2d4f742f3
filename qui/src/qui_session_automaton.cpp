// The processing session automaton: PRF notices in, session events, modes and directory
// settings out.
#include "qui_session_automaton.h"

#include <QTimer>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_format.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "core_strings.h"
#include "qui_modules.h"
#include "qui_session.h"
#include "qui_workspace.h"

TQQUI_TRACE_MODULE(SessionAutomaton);

namespace tqqui {

namespace {

const char* const kID = "CCSAutomaton0";
const char* const kTOO_MANY = "notify to remove more that one H5. Only one H5 is permitted. Error in dimension of token";
const char* const kREMOVALS[] = {"RemoveAllHD", "RemoveAllGCP", "RemoveAllDEM", "RemoveAllAnalysis", "RemoveAllReport"};

struct SStatusNames {
  const char* status;
  const char* knowledge;
};
constexpr SStatusNames kSTATUS_NAMES[] = {
    {"prf-undefined", "prf-undefined-knowledge"},   {"prf-processing", "prf-processing-knowledge"},
    {"prf-suspended", "prf-suspended-knowledge"},   {"prf-invalid", "prf-invalid-knowledge"},
    {"prf-error", "prf-error-knowledge"},           {"prf-arrived", "prf-arrived-knowledge"},
    {"prf-closed", "prf-closed-knowledge"},         {"prf-clearhist", "prf-clearhist-knowledge"},
    {"prf-updatetime", "prf-updatetime-knowledge"},
};

// The zero-terminated text at the start of a payload.
std::string PayloadText(const tqcore::CBuffer& payload) {
  std::string text(payload.countInBytes(), '\0');
  if (!text.empty()) {
    auto read = tqcore::CBufferReader(payload).readBytesAt(0, reinterpret_cast<unsigned char*>(text.data()),
                                                           text.size());
    if (read.isError()) return std::string();
  }
  return std::string(text.c_str());
}

// A name followed by one zero byte, as the session events carry it.
std::string WithZero(const std::string& name) { return std::string(name.c_str(), name.size() + 1); }

tqcore::CBuffer View(const std::string& bytes) {
  return tqcore::CBuffer::AssumeInside(bytes.data(), bytes.size(), bytes.size());
}

}  // namespace

struct CCSSessionAutomaton::Impl {
  std::string currentPRF;
  std::string oldPRF;
  std::string replacedPRF;
  tqcore::CCSNotifier* pNotifier = nullptr;
  CCSSession* pSession = nullptr;

  void publish(const char* event, const tqcore::CBuffer& payload) { pNotifier->notify(kID, event, payload); }
  // An empty payload: no content over one byte (a buffer needs a gross size above 0).
  void publish(const char* event) { publish(event, tqcore::CBuffer::AssumeInside("", 1, 0)); }
};

// The handlers, one per subscribed event, in the order of subscription.
struct CSessionAutomatonAccess {
  using Handler = void (*)(CCSSessionAutomaton&, const tqcore::CBuffer&);
  struct SEntry {
    const char* event;
    Handler handler;
  };
  static CCSSessionAutomaton::Impl& I(CCSSessionAutomaton& a) { return *a.m_pImpl; }

  static void Processing(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void ClearHistory(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  template <int kKind>
  static void Inputs(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void OutputDir(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void Suspended(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void Error(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void Closed(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void LoadByWidget(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  template <int kKind>
  static void DirectoryChanged(CCSSessionAutomaton& a, const tqcore::CBuffer& payload);
  static void Offline(CCSSessionAutomaton& a);
  static void LogFailure(const char* call, tqcore::CExpected<bool, tqcore::CError> result);

  static const SEntry kHANDLERS[12];
};

const CSessionAutomatonAccess::SEntry CSessionAutomatonAccess::kHANDLERS[12] = {
    {"prf-processing-knowledge", &CSessionAutomatonAccess::Processing},
    {"prf-clearhist-knowledge", &CSessionAutomatonAccess::ClearHistory},
    {"PRF_H5_INPUT", &CSessionAutomatonAccess::Inputs<0>},
    {"PRF_DEM_INPUT", &CSessionAutomatonAccess::Inputs<1>},
    {"PRF_GCP_INPUT", &CSessionAutomatonAccess::Inputs<2>},
    {"PRF_OUTPUT_DIR", &CSessionAutomatonAccess::OutputDir},
    {"prf-suspended-knowledge", &CSessionAutomatonAccess::Suspended},
    {"prf-error-knowledge", &CSessionAutomatonAccess::Error},
    {"prf-closed-knowledge", &CSessionAutomatonAccess::Closed},
    {"HD_LOAD_BY_WDGHD", &CSessionAutomatonAccess::LoadByWidget},
    {"working_dir_changed", &CSessionAutomatonAccess::DirectoryChanged<0>},
    {"intermediate_out_dir_changed", &CSessionAutomatonAccess::DirectoryChanged<1>},
};

// The events the destructor removes, in its own order.
constexpr const char* kUNSUBSCRIBE_ORDER[] = {
    "prf-processing-knowledge", "prf-clearhist-knowledge", "prf-error-knowledge", "prf-suspended-knowledge",
    "prf-closed-knowledge",     "PRF_H5_INPUT",            "PRF_DEM_INPUT",       "PRF_GCP_INPUT",
    "PRF_OUTPUT_DIR",           "HD_LOAD_BY_WDGHD",        "working_dir_changed", "intermediate_out_dir_changed",
};

void CSessionAutomatonAccess::LogFailure(const char* call, tqcore::CExpected<bool, tqcore::CError> result) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::handler");
  if (!result.isError()) return;
  const tqcore::CError error = result.error();
  ___ct.logE(nullptr, "%s E=%s", call, error.message());
}

void CSessionAutomatonAccess::Processing(CCSSessionAutomaton& a, const tqcore::CBuffer& payload) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onProcessing");
  auto& impl = I(a);
  const std::string prf = PayloadText(payload);
  if (!impl.oldPRF.empty()) {
    impl.oldPRF = impl.currentPRF;
    impl.currentPRF = prf;
    if (tqcore::split(prf, "#").size() >= 2) ___ct.logE(nullptr, "%s", kTOO_MANY);
    LogFailure("teardownSession", a.teardownSession(impl.oldPRF, kSTOPPPED, true));
    impl.replacedPRF = impl.oldPRF;
  } else {
    impl.oldPRF = prf;
    impl.currentPRF = prf;
    impl.publish("RemoveAllHD");
  }
  LogFailure("reloadSession", a.reloadSession(payload));
  impl.pSession->setMode(CCSSession::kMODE_SYSTEM);
  impl.publish("M_SYSTEM");
}

void CSessionAutomatonAccess::ClearHistory(CCSSessionAutomaton& a, const tqcore::CBuffer&) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onClearHistory");
  auto& impl = I(a);
  ___ct.logI(nullptr, "automaton: clear history notification arrived");
  impl.oldPRF.clear();
  impl.currentPRF.clear();
  ___ct.logI(nullptr, "automaton: teardown for clear history");
  for (int i = 0; i < 3; ++i) impl.publish(kREMOVALS[i]);
  impl.pSession->setMode(CCSSession::kMODE_LOCAL);
  impl.publish("M_OFFLINE");
}

template <int kKind>
void CSessionAutomatonAccess::Inputs(CCSSessionAutomaton& a, const tqcore::CBuffer& payload) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onInputs");
  using Load = tqcore::CExpected<bool, tqcore::CError> (CCSSessionAutomaton::*)(std::string);
  static constexpr Load kLOADS[] = {&CCSSessionAutomaton::loadH5, &CCSSessionAutomaton::loadDEM,
                                    &CCSSessionAutomaton::loadGCP};
  static constexpr const char* kCALLS[] = {"loadH5", "loadDEM", "loadGCP"};
  for (const std::string& item : tqcore::split(PayloadText(payload), "#")) {
    LogFailure(kCALLS[kKind], (a.*kLOADS[kKind])(item));
  }
  if (kKind == 0) I(a).publish("endLoad");
}

void CSessionAutomatonAccess::OutputDir(CCSSessionAutomaton& a, const tqcore::CBuffer& payload) {
  I(a).publish("prf_output_dir", payload);
}

void CSessionAutomatonAccess::Suspended(CCSSessionAutomaton& a, const tqcore::CBuffer& payload) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onSuspended");
  auto& impl = I(a);
  if (impl.currentPRF.empty()) return;
  const std::vector<std::string> items = tqcore::split(PayloadText(payload), "#");
  if (items.size() >= 2) {
    ___ct.logE(nullptr, "%s", kTOO_MANY);
    return;
  }
  if (items.front() != impl.replacedPRF) {
    LogFailure("teardownSession", a.teardownSession(items.front(), kSTOPPPED, false));
    impl.oldPRF.clear();
  }
  impl.replacedPRF.clear();
}

void CSessionAutomatonAccess::Offline(CCSSessionAutomaton& a) {
  auto& impl = I(a);
  impl.currentPRF.clear();
  impl.oldPRF.clear();
  impl.pSession->setMode(CCSSession::kMODE_LOCAL);
  impl.publish("M_OFFLINE");
}

void CSessionAutomatonAccess::Error(CCSSessionAutomaton& a, const tqcore::CBuffer& payload) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onError");
  const std::string text = PayloadText(payload);
  LogFailure("teardownSession", a.teardownSession(I(a).currentPRF, kERROR, false));
  Offline(a);
  ___ct.logE(nullptr, "Error during processing of PRF [%s].", text.c_str());
  tqcore::CCSNotifier::FireAlert("qui_session_automaton", "ALERT-CRITICAL", "Error during processing of PRF [%s].",
                                 text.c_str());
}

void CSessionAutomatonAccess::Closed(CCSSessionAutomaton& a, const tqcore::CBuffer&) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onClosed");
  LogFailure("teardownSession", a.teardownSession(I(a).currentPRF, kCLOSED, false));
  Offline(a);
}

void CSessionAutomatonAccess::LoadByWidget(CCSSessionAutomaton& a, const tqcore::CBuffer&) { I(a).publish("M_OFFLINE"); }

template <int kKind>
void CSessionAutomatonAccess::DirectoryChanged(CCSSessionAutomaton&, const tqcore::CBuffer&) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::onDirectoryChanged");
  static constexpr const char* kKEYS[] = {"working_dir", "intermediate_out_dir"};
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  if (!services.exists(CCSWorkspace::Type())) return;
  const std::string value = services.service<tqcore::CCSGlobals>().get<std::string>(kKEYS[kKind], std::string());
  services.service<CCSWorkspace>().corelinkSend(
      QStringLiteral("controller"), QString::fromLatin1(kKEYS[kKind]),
      QByteArray(value.data(), static_cast<int>(value.size())), QStringLiteral("string"));
}

CCSSessionAutomaton::CCSSessionAutomaton() : QObject(nullptr), m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::CCSSessionAutomaton");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  auto* pTimer = new (std::nothrow) QTimer(this);
  TQ_BUG_IF(nullptr == pTimer, "Could not allocate timer");
  if (nullptr != pTimer) {
    pTimer->setInterval(1000);
    connect(pTimer, &QTimer::timeout, this, &CCSSessionAutomaton::slotOnTimeout);
    pTimer->start();
  }
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  m_pImpl->pNotifier = &services.service<tqcore::CCSNotifier>();
  m_pImpl->pSession = &services.service<CCSSession>();
  for (const CSessionAutomatonAccess::SEntry& entry : CSessionAutomatonAccess::kHANDLERS) {
    const CSessionAutomatonAccess::Handler handler = entry.handler;
    auto subscribed = m_pImpl->pNotifier->subscribe(
        entry.event, kID, [this, handler](const char*, const char*, const tqcore::CBuffer& payload) {
          handler(*this, payload);
        });
    // A second automaton in the process is refused here; it is logged rather than left
    // unexamined.
    if (subscribed.isError()) {
      const tqcore::CError error = subscribed.error();
      ___ct.logE(nullptr, "%s E=%s", entry.event, error.message());
    }
  }
}

CCSSessionAutomaton::~CCSSessionAutomaton() {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::~CCSSessionAutomaton");
  if (nullptr != m_pImpl && nullptr != m_pImpl->pNotifier) {
    for (const char* event : kUNSUBSCRIBE_ORDER) {
      auto removed = m_pImpl->pNotifier->unsubscribe(event, kID);
      if (removed.isError()) {
        const tqcore::CError error = removed.error();
        ___ct.logE(nullptr, "%s E=%s", "unsubscribe", error.message());
      }
    }
  }
  delete m_pImpl;
  m_pImpl = nullptr;
}

// The three loads differ only in their message and event.
static tqcore::CExpected<bool, tqcore::CError> LoadInput(tqcore::CCSNotifier& notifier, const std::string& path,
                                                         const char* error, const char* event,
                                                         const tqcore::CCoreTrace& scope, int line) {
  if (path.empty()) return TQ_ERROR_AT(scope, line, error);
  const std::string bytes = WithZero(path);
  notifier.notify(kID, event, View(bytes));
  return true;
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::loadH5(std::string path) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::loadH5");
  return LoadInput(*m_pImpl->pNotifier, path, "Invalid HDF5 file", "InputHDLoad", ___ct, __LINE__);
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::loadDEM(std::string path) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::loadDEM");
  return LoadInput(*m_pImpl->pNotifier, path, "Invalid DEM file", "InputDEMLoad", ___ct, __LINE__);
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::loadGCP(std::string path) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::loadGCP");
  return LoadInput(*m_pImpl->pNotifier, path, "Invalid GCP path", "InputGCPLoad", ___ct, __LINE__);
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::reloadSession(const tqcore::CBuffer& payload) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::reloadSession");
  m_pImpl->publish("InputAnalysisLoad", payload);
  m_pImpl->publish("InputReportLoad", payload);
  return true;
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::setStatus(const tqcore::CBuffer& payload,
                                                                       PRFStatus status) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::setStatus");
  m_pImpl->publish(strPrfFromEnum(status), payload);
  return true;
}

tqcore::CExpected<bool, tqcore::CError> CCSSessionAutomaton::teardownSession(std::string name, PRFStatus status,
                                                                             bool publishStatus) {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::teardownSession");
  if (name.empty()) return true;
  const std::string bytes = WithZero(name);
  if (publishStatus) m_pImpl->publish(strPrfFromEnum(status), View(bytes));
  for (const char* event : kREMOVALS) m_pImpl->publish(event);
  return true;
}

const char* CCSSessionAutomaton::strPrfFromEnum(PRFStatus status) {
  return status <= kUPDATETIME ? kSTATUS_NAMES[status].status : "UNKNOWN";
}

const char* CCSSessionAutomaton::strPrfKnowlFromEnum(PRFStatus status) {
  return status <= kUPDATETIME ? kSTATUS_NAMES[status].knowledge : "UNKNOWN";
}

void CCSSessionAutomaton::slotOnTimeout() {
  TQ_TRACE_SCOPE("tqqui::CCSSessionAutomaton::slotOnTimeout");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
}

}  // namespace tqqui
