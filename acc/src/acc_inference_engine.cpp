#include "acc_inference_engine.h"

#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_trace.h"

// Operations on an object without its private record.
#define TQ_NEED_IMPL(...) TQACC_NEEDS_IMPL_MSG("Implementation pointer is NULL", __VA_ARGS__)

TQ_TRACE_MODULE("acc_inference_engine");

namespace tqacc {

struct CInferenceEngineAbstract::Impl {
  uint32_t id = TQ_ACC_INFENG_INVALID_ID;
  bool nil = true;
  bool running = false;
};

CInferenceEngineAbstract::CInferenceEngineAbstract() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::CInferenceEngineAbstract");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate implementation");
}

CInferenceEngineAbstract::~CInferenceEngineAbstract() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

uint32_t CInferenceEngineAbstract::id() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::id");
  TQ_NEED_IMPL(TQ_ACC_INFENG_INVALID_ID);
  return m_pImpl->id;
}

bool CInferenceEngineAbstract::isNIL() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::isNIL");
  TQ_NEED_IMPL(true);
  return m_pImpl->nil;
}

bool CInferenceEngineAbstract::isRunning() const {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::isRunning");
  TQ_NEED_IMPL(false);
  return m_pImpl->running;
}

void CInferenceEngineAbstract::setId(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::setId");
  TQ_NEED_IMPL();
  m_pImpl->id = id;
}

void CInferenceEngineAbstract::setNIL(bool nil) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::setNIL");
  TQ_NEED_IMPL();
  m_pImpl->nil = nil;
}

void CInferenceEngineAbstract::setIsRunning(bool running) {
  TQ_TRACE_SCOPE("tqacc::CInferenceEngineAbstract::setIsRunning");
  TQ_NEED_IMPL();
  m_pImpl->running = running;
}

}  // namespace tqacc
