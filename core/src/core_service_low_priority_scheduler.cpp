#include "core_service_low_priority_scheduler.h"

#include <map>
#include <new>
#include <string>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_low_priority_scheduler");

namespace tqcore {

struct CCSLowPriorityScheduler::Impl {
  std::map<std::string, std::function<void()>> m_mapTasks;
};

CCSLowPriorityScheduler::CCSLowPriorityScheduler() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSLowPriorityScheduler::CCSLowPriorityScheduler");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSLowPriorityScheduler::~CCSLowPriorityScheduler() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CExpected<bool> CCSLowPriorityScheduler::registerTask(const char* pStrTaskID, const std::function<void()>& cb) {
  TQ_TRACE_SCOPE("tqcore::CCSLowPriorityScheduler::registerTask");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (nullptr == pStrTaskID) {
    TQ_BUG("nullptr == pStrTaskID", "TaskID cannot be NULL");
    return TQ_ERROR("TaskID cannot be NULL");
  }
  if (!cb) {
    TQ_BUG("!cb", "Task functor cannot be empty");
    return TQ_ERROR("Task functor cannot be empty");
  }
  if (!m_pImpl->m_mapTasks.emplace(pStrTaskID, cb).second) return TQ_ERROR("Task already registered");
  return true;
}

CExpected<bool> CCSLowPriorityScheduler::unregisterTask(const char* pStrTaskID) {
  TQ_TRACE_SCOPE("tqcore::CCSLowPriorityScheduler::unregisterTask");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (nullptr == pStrTaskID) {
    TQ_BUG("nullptr == pStrTaskID", "TaskID cannot be NULL");
    return TQ_ERROR("TaskID cannot be NULL");
  }
  if (m_pImpl->m_mapTasks.erase(pStrTaskID) == 0) return TQ_ERROR("Task not registered");
  return true;
}

void CCSLowPriorityScheduler::enumerateTasks(const std::function<void(const char*)>& callback) const {
  TQ_TRACE_SCOPE("tqcore::CCSLowPriorityScheduler::enumerateTasks");
  TQ_SERVICE_NEED_IMPL();
  if (!callback) return;
  for (const auto& task : m_pImpl->m_mapTasks) callback(task.first.c_str());
}

void CCSLowPriorityScheduler::monitor() {
  TQ_TRACE_SCOPE("tqcore::CCSLowPriorityScheduler::monitor");
  TQ_SERVICE_NEED_IMPL();
  for (auto& task : m_pImpl->m_mapTasks) task.second();
}

}  // namespace tqcore
