#include "acc_inference_engine_ref.h"

#include <cstdlib>

#include "acc_service_inference_manager.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_inference_engine_ref");

namespace tqacc {

CInferenceEngineRef::CInferenceEngineRef() : m_id(TQ_ACC_INFENG_INVALID_ID) {}

CInferenceEngineRef::CInferenceEngineRef(const uint32_t& id) : m_id(id) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::CInferenceEngineRef");
  auto found = Lookup(m_id);
  if (found.isError()) {
    (void)found.error();
    m_id = TQ_ACC_INFENG_INVALID_ID;
  }
}

CInferenceEngineRef::CInferenceEngineRef(const CInferenceEngineRef& other) : m_id(other.m_id) {}
CInferenceEngineRef::CInferenceEngineRef(CInferenceEngineRef&& other) noexcept : m_id(other.m_id) {}

CInferenceEngineRef& CInferenceEngineRef::operator=(const CInferenceEngineRef& other) {
  m_id = other.m_id;
  return *this;
}

CInferenceEngineRef& CInferenceEngineRef::operator=(CInferenceEngineRef&& other) noexcept {
  m_id = other.m_id;
  return *this;
}

CInferenceEngineRef::~CInferenceEngineRef() { m_id = TQ_ACC_INFENG_INVALID_ID; }

CInferenceEngineRef CInferenceEngineRef::Known(const uint32_t& id) {
  CInferenceEngineRef ref;
  ref.m_id = id;
  return ref;
}

tqcore::CExpected<CInferenceEngineAbstract*> CInferenceEngineRef::Lookup(const uint32_t& id) {
  return tqcore::CCoreServiceManager::GetInstance().service<CCSInferenceManager>().engineById(id);
}

tqcore::CExpected<bool> CInferenceEngineRef::forward(
    const tqcore::CCoreTrace& scope, const std::function<tqcore::CExpected<bool>(CInferenceEngineAbstract&)>& fn) {
  if (TQ_ACC_INFENG_INVALID_ID == m_id) return TQ_ERROR_AT(scope, __LINE__, "Invalid ID");
  auto exp = Lookup(m_id);
  if (exp.isError()) return exp.error();
  CInferenceEngineAbstract* p = exp.get();
  if (nullptr == p) {
    TQ_BUG_IF_AT(scope, __LINE__, nullptr == p, "Instance cannot be NULL");
    return TQ_ERROR_AT(scope, __LINE__, "Instance cannot be NULL");
  }
  return fn(*p);
}

CInferenceEngineAbstract* CInferenceEngineRef::engineOrReport(const tqcore::CCoreTrace& scope,
                                                              bool reportInvalidId) const {
  if (reportInvalidId) TQ_BUG_IF_AT(scope, __LINE__, TQ_ACC_INFENG_INVALID_ID == m_id, "Invalid ID");
  auto exp = Lookup(m_id);
  if (exp.isError()) {
    const tqcore::CError& error = exp.error();
    tqcore::CAbort::GetInstance().bug("exp.isError()", error.messageOnly(), __LINE__, scope.modName(),
                                      scope.funName() ? scope.funName() : "");
    return nullptr;
  }
  CInferenceEngineAbstract* p = exp.get();
  TQ_BUG_IF_AT(scope, __LINE__, nullptr == p, "Instance cannot be NULL");
  return p;
}

// A reference-returning operation has no object to hand out once its report returned.
#define TQ_REF_ENGINE(p)                             \
  CInferenceEngineAbstract* p = engineOrReport(___ct, true); \
  if (nullptr == p) std::abort()

tqcore::CProperties& CInferenceEngineRef::configuration() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::configuration");
  TQ_REF_ENGINE(p);
  return p->configuration();
}

const tqcore::CProperties& CInferenceEngineRef::configuration() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::configuration");
  TQ_REF_ENGINE(p);
  return p->configuration();
}

std::vector<CImage3D>& CInferenceEngineRef::inputs() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::inputs");
  TQ_REF_ENGINE(p);
  return p->inputs();
}

std::vector<CImage3D>& CInferenceEngineRef::outputs() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::outputs");
  TQ_REF_ENGINE(p);
  return p->outputs();
}

void CInferenceEngineRef::injectPreProcessor(const CInferenceEngineAbstract::Processor& processor) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::injectPreProcessor");
  if (CInferenceEngineAbstract* p = engineOrReport(___ct, true)) p->injectPreProcessor(processor);
}

void CInferenceEngineRef::injectPostProcessor(const CInferenceEngineAbstract::Processor& processor) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::injectPostProcessor");
  if (CInferenceEngineAbstract* p = engineOrReport(___ct, true)) p->injectPostProcessor(processor);
}

std::vector<std::string> CInferenceEngineRef::deviceList() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::deviceList");
  if (TQ_ACC_INFENG_INVALID_ID == m_id) return {};
  CInferenceEngineAbstract* p = engineOrReport(___ct, false);
  return p != nullptr ? p->deviceList() : std::vector<std::string>();
}

std::string CInferenceEngineRef::platform() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::platform");
  if (TQ_ACC_INFENG_INVALID_ID == m_id) return std::string();
  CInferenceEngineAbstract* p = engineOrReport(___ct, false);
  return p != nullptr ? p->platform() : std::string();
}

CInferenceEngineAbstract* CInferenceEngineRef::quietEngine(const tqcore::CCoreTrace& scope, bool reportNull) const {
  if (TQ_ACC_INFENG_INVALID_ID == m_id) return nullptr;
  auto exp = Lookup(m_id);
  if (exp.isError()) {
    (void)exp.error();
    return nullptr;
  }
  CInferenceEngineAbstract* p = exp.get();
  if (reportNull) TQ_BUG_IF_AT(scope, __LINE__, nullptr == p, "Instance cannot be NULL");
  return p;
}

uint32_t CInferenceEngineRef::id() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::id");
  CInferenceEngineAbstract* p = quietEngine(___ct, true);
  if (nullptr == p) return TQ_ACC_INFENG_INVALID_ID;
  TQ_BUG_IF(m_id != p->id(), "Identifier mismatch detected");
  return p->id();
}

bool CInferenceEngineRef::isNIL() const {
  CInferenceEngineAbstract* p = quietEngine(tqcore::CCoreTrace::Empty(), false);
  return nullptr == p || p->isNIL();
}

bool CInferenceEngineRef::isRunning() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::isRunning");
  CInferenceEngineAbstract* p = quietEngine(___ct, true);
  return nullptr != p && p->isRunning();
}

tqcore::CExpected<bool> CInferenceEngineRef::configure(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::configure");
  return forward(___ct, [&](CInferenceEngineAbstract& e) { return e.configure(properties); });
}

tqcore::CExpected<bool> CInferenceEngineRef::feed(const std::vector<CImage3D>& images) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::feed");
  return forward(___ct, [&](CInferenceEngineAbstract& e) { return e.feed(images); });
}

tqcore::CExpected<bool> CInferenceEngineRef::monitor(const CInferenceEngineAbstract::MonitorCallback& callback) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::monitor");
  return forward(___ct, [&](CInferenceEngineAbstract& e) { return e.monitor(callback); });
}

tqcore::CExpected<bool> CInferenceEngineRef::run() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::run");
  return forward(___ct, [](CInferenceEngineAbstract& e) { return e.run(); });
}

tqcore::CExpected<bool> CInferenceEngineRef::stop() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::stop");
  const tqcore::CCoreTrace& scope = ___ct;
  return forward(___ct, [&](CInferenceEngineAbstract& e) -> tqcore::CExpected<bool> {
    if (!isRunning()) return TQ_ERROR_AT(scope, __LINE__, "Not running");
    return e.stop();
  });
}

tqcore::CExpected<bool> CInferenceEngineRef::dispose() {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineRef::dispose");
  return forward(___ct, [this](CInferenceEngineAbstract&) -> tqcore::CExpected<bool> {
    auto done = tqcore::CCoreServiceManager::GetInstance().service<CCSInferenceManager>().engineDispose(m_id);
    if (done.isError()) return done.error();
    m_id = TQ_ACC_INFENG_INVALID_ID;
    return true;
  });
}

}  // namespace tqacc
