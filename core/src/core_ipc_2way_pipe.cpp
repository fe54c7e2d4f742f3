#include "core_ipc_2way_pipe.h"

#include <new>

#include "core_abort.h"
#include "core_error.h"
#include "core_impl_pointer_check.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_ipc_2way_pipe");

namespace tqcore {

struct CIpc2WayPipe::Impl {
  bool m_bNIL = true;
};

CIpc2WayPipe::CIpc2WayPipe() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::CIpc2WayPipe");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate implementation");
}

CIpc2WayPipe::CIpc2WayPipe(uint64_t /*szItemSize*/, uint64_t /*szItemCount*/) : CIpc2WayPipe() {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::CIpc2WayPipe");
  if (m_pImpl) m_pImpl->m_bNIL = false;
}

CIpc2WayPipe::CIpc2WayPipe(CIpc2WayPipe&& /*other*/) noexcept : m_pImpl(nullptr) {}

CIpc2WayPipe& CIpc2WayPipe::operator=(CIpc2WayPipe&& /*other*/) { return *this; }

CIpc2WayPipe::~CIpc2WayPipe() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

bool CIpc2WayPipe::isNIL() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::isNIL");
  TQ_NEED_IMPL_POINTER(true);
  return m_pImpl->m_bNIL;
}

void CIpc2WayPipe::setNIL(bool bNIL) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::setNIL");
  TQ_NEED_IMPL_POINTER();
  m_pImpl->m_bNIL = bNIL;
}

CExpected<bool> CIpc2WayPipe::create(const std::string& /*strName*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::create");
  TQ_NEED_IMPL_POINTER(false);
  return TQ_ERROR("Not implemented yet");
}

CExpected<bool> CIpc2WayPipe::attach(const std::string& /*strName*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::attach");
  TQ_NEED_IMPL_POINTER(false);
  return TQ_ERROR("Not implemented yet");
}

CExpected<CIpc2WayPipe, CError> CIpc2WayPipe::AcceptPipe(int /*argc*/, char** /*argv*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::AcceptPipe");
  return TQ_ERROR("Not implemented yet");
}

CExpected<CIpc2WayPipe, CError> CIpc2WayPipe::GetPipeForProgram(const std::vector<std::string>& /*arguments*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::GetPipeForProgram");
  return TQ_ERROR("Not implemented yet");
}

bool CIpc2WayPipe::canPush() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::canPush");
  TQ_NEED_IMPL_POINTER(false);
  return false;
}

bool CIpc2WayPipe::canPop() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::canPop");
  TQ_NEED_IMPL_POINTER(false);
  return false;
}

bool CIpc2WayPipe::isConnected() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::isConnected");
  TQ_NEED_IMPL_POINTER(false);
  return false;
}

uint64_t CIpc2WayPipe::itemSize() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::itemSize");
  TQ_NEED_IMPL_POINTER(0);
  return 0;
}

uint64_t CIpc2WayPipe::size() const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::size");
  TQ_NEED_IMPL_POINTER(0);
  return 0;
}

void CIpc2WayPipe::push(const void* /*item*/, uint64_t /*size*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::push");
  TQ_NEED_IMPL_POINTER();
}

void CIpc2WayPipe::clear() {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::clear");
  TQ_NEED_IMPL_POINTER();
}

void CIpc2WayPipe::askForInfo(CProperties& /*properties*/) const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::askForInfo");
  TQ_NEED_IMPL_POINTER();
}

void* CIpc2WayPipe::pop(uint64_t& /*size*/) {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::pop");
  TQ_NEED_IMPL_POINTER(nullptr);
  return nullptr;
}

const void* CIpc2WayPipe::pop(uint64_t& /*size*/) const {
  TQ_TRACE_SCOPE("tqcore::CIpc2WayPipe::pop");
  TQ_NEED_IMPL_POINTER(nullptr);
  return nullptr;
}

}  // namespace tqcore
