// The host-function task: waits until every previous task has finished, then calls its function
// on the thread that runs the job.
#include "core_console.h"
#include "core_trace.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_at_custom_cpu");

namespace tq_en_opencl {

CAT_CustomCpu::CAT_CustomCpu(const std::function<void()>& function, cl_command_queue queue)
    : m_function(function), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_CustomCpu::CAT_CustomCpu");
}

tqcore::CExpected<bool> CAT_CustomCpu::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_CustomCpu::run");
  logPreviousEvents(previous);
  if (nullptr != m_queue) clFlush(m_queue);
  // A previous command that ended with an error counts as finished, so the wait always ends.
  for (tqacc::CAcceleratorTask* pPrev : previous) {
    if (nullptr == pPrev) continue;
    auto* pImpl = dynamic_cast<CAcceleratorTask_Impl*>(pPrev);
    while (nullptr == pImpl ? !pPrev->isCompleted() : !pImpl->isDone()) {
    }
  }
  if (m_function) m_function();
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
