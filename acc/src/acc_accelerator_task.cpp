#include "acc_accelerator_task.h"

#include <new>

#include "acc_impl_check.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_accelerator_task");

namespace tqacc {

struct CAcceleratorTask::Impl {
  uint32_t m_id = kINVALID_ID;
  CAcceleratorTaskFactory* m_pFactory = nullptr;
};

CAcceleratorTask::CAcceleratorTask() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorTask::CAcceleratorTask");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CAcceleratorTask::~CAcceleratorTask() { delete m_pImpl; }

bool CAcceleratorTask::isNIL() const { return true; }

uint32_t CAcceleratorTask::id() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorTask::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}

void CAcceleratorTask::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorTask::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
}

CAcceleratorTaskFactory* CAcceleratorTask::factory() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorTask::factory");
  TQACC_NEEDS_IMPL(nullptr);
  return m_pImpl->m_pFactory;
}

void CAcceleratorTask::setFactory(CAcceleratorTaskFactory* pFactory) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorTask::setFactory");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_pFactory = pFactory;
}

}  // namespace tqacc
