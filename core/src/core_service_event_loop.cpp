#include "core_service_event_loop.h"

#include <new>
#include <thread>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_event_loop");

namespace tqcore {

struct CCSEventLoop::Impl {
  std::thread::id tid;
};

CCSEventLoop::CCSEventLoop() : m_pImpl(new (std::nothrow) Impl{std::this_thread::get_id()}) {
  TQ_TRACE_SCOPE("tqcore::CCSEventLoop::CCSEventLoop");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSEventLoop::~CCSEventLoop() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSEventLoop::processEvents() {
  TQ_TRACE_SCOPE("tqcore::CCSEventLoop::processEvents");
  TQ_SERVICE_NEED_IMPL();
  if (std::this_thread::get_id() != m_pImpl->tid) {
    TQ_BUG("std::this_thread::get_id() != m_pImpl->tid", "Making event-loop run outside of the main thread !");
    return;  // a returning handler: the pump never runs beside the main thread's
  }
  pumpEvents();
}

}  // namespace tqcore
