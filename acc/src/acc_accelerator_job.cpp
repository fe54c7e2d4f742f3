#include "acc_accelerator_job.h"

#include <algorithm>
#include <new>
#include <utility>

#include "acc_impl_check.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_accelerator_job");

namespace tqacc {

struct CAcceleratorJob::Impl {
  uint32_t m_id = kINVALID_ID;
  std::vector<uint32_t> m_tasks;
  std::function<void()> m_onStart;
  std::function<void()> m_onCompletion;
  Status m_status = kNEW;
  Status m_statusPrevious = kNEW;
};

CAcceleratorJob::CAcceleratorJob() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::CAcceleratorJob");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CAcceleratorJob::CAcceleratorJob(const CAcceleratorJob& oth) : m_pImpl(new (std::nothrow) Impl) {
  if (nullptr == m_pImpl) {
    TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::CAcceleratorJob");
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  if (nullptr != oth.m_pImpl) *m_pImpl = *oth.m_pImpl;
}

CAcceleratorJob::CAcceleratorJob(CAcceleratorJob&& oth) noexcept : m_pImpl(oth.m_pImpl) { oth.m_pImpl = nullptr; }

CAcceleratorJob& CAcceleratorJob::operator=(const CAcceleratorJob& oth) {
  if (this != &oth && nullptr != m_pImpl && nullptr != oth.m_pImpl) *m_pImpl = *oth.m_pImpl;
  return *this;
}

CAcceleratorJob& CAcceleratorJob::operator=(CAcceleratorJob&& oth) noexcept {
  if (this == &oth) return *this;
  delete m_pImpl;
  m_pImpl = oth.m_pImpl;
  oth.m_pImpl = nullptr;
  return *this;
}

CAcceleratorJob::~CAcceleratorJob() { delete m_pImpl; }

uint32_t CAcceleratorJob::id() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}

void CAcceleratorJob::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
}

bool CAcceleratorJob::addTask(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::addTask");
  TQACC_NEEDS_IMPL(false);
  m_pImpl->m_tasks.push_back(id);
  return true;
}

bool CAcceleratorJob::removeTask(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::removeTask");
  TQACC_NEEDS_IMPL(false);
  if (kINVALID_ID == id) return false;
  auto& tasks = m_pImpl->m_tasks;
  tasks.erase(std::remove(tasks.begin(), tasks.end(), id), tasks.end());
  return true;
}

std::vector<uint32_t> CAcceleratorJob::tasks() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::tasks");
  TQACC_NEEDS_IMPL(std::vector<uint32_t>());
  return m_pImpl->m_tasks;
}

bool CAcceleratorJob::isEmpty() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::isEmpty");
  TQACC_NEEDS_IMPL(true);
  return m_pImpl->m_tasks.empty();
}

void CAcceleratorJob::onStart(const std::function<void()>& callback) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::onStart");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_onStart = callback;
}

void CAcceleratorJob::onCompletion(const std::function<void()>& callback) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::onCompletion");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_onCompletion = callback;
}

CAcceleratorJob::Status CAcceleratorJob::status() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::status");
  TQACC_NEEDS_IMPL(kNEW);
  return m_pImpl->m_status;
}

void CAcceleratorJob::reset() {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::reset");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_tasks.clear();
  m_pImpl->m_status = kNEW;
  m_pImpl->m_statusPrevious = kNEW;
}

void CAcceleratorJob::setStatus(Status status) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorJob::setStatus");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_statusPrevious = m_pImpl->m_status;
  m_pImpl->m_status = status;
  if (kSTARTED == m_pImpl->m_status && kNEW == m_pImpl->m_statusPrevious && m_pImpl->m_onStart)
    m_pImpl->m_onStart();
  if (kCOMPLETED == m_pImpl->m_status && kSTARTED == m_pImpl->m_statusPrevious && m_pImpl->m_onCompletion)
    m_pImpl->m_onCompletion();
}

}  // namespace tqacc
