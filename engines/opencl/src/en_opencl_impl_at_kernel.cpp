// The kernel task: one kernel of a program launched over its range after the previous task's
// command.
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_program.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_at_kernel");

namespace tq_en_opencl {

CAT_Kernel::CAT_Kernel(CAcceleratorProgram_Impl* pPrg, const std::string& strKN, const tqacc::SKernelRange& range,
                       cl_command_queue queue)
    : m_range(range), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_Kernel::CAT_Kernel");
  TQ_BUG_IF(nullptr == pPrg, "Program pointer is NULL");
  if (nullptr == pPrg) return;
  TQ_BUG_IF(pPrg->isNIL(), "Program is NIL");
  TQ_BUG_IF(strKN.empty(), "Kernel name is empty");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
  m_kernel = pPrg->kernelByName(strKN);
  if (nullptr != m_kernel) clRetainKernel(m_kernel);
}

CAT_Kernel::~CAT_Kernel() {
  if (nullptr != m_kernel) clReleaseKernel(m_kernel);
}

tqcore::CExpected<bool> CAT_Kernel::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_Kernel::run");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [KERNEL]: Entering...\n");
  logPreviousEvents(previous);
  const std::vector<cl_event> events = collectWaitEvents(previous);
  const tqacc::SKernelRange& r = m_range;
  console.perr(
      "[OPENCL]: clEnqueueNDRangeKernel:\n[OPENCL]:    GLOBAL_WORK_OFFSETS=[%zu,%zu,%zu]\n[OPENCL]:      "
      "GLOBAL_WORK_SIZES=[%zu,%zu,%zu]\n[OPENCL]:       LOCAL_WORK_SIZES=[%zu,%zu,%zu]\n",
      size_t(r.szGlobalOffset[0]), size_t(r.szGlobalOffset[1]), size_t(r.szGlobalOffset[2]), size_t(r.szGlobalSize[0]),
      size_t(r.szGlobalSize[1]), size_t(r.szGlobalSize[2]), size_t(r.szLocalSize[0]), size_t(r.szLocalSize[1]),
      size_t(r.szLocalSize[2]));
  const size_t offsets[3] = {size_t(r.szGlobalOffset[0]), size_t(r.szGlobalOffset[1]), size_t(r.szGlobalOffset[2])};
  const size_t sizes[3] = {size_t(r.szGlobalSize[0]), size_t(r.szGlobalSize[1]), size_t(r.szGlobalSize[2])};
  const size_t locals[3] = {size_t(r.szLocalSize[0]), size_t(r.szLocalSize[1]), size_t(r.szLocalSize[2])};
  const bool chooseLocal = 0 == locals[0] && 0 == locals[1] && 0 == locals[2];
  const cl_int rc = clEnqueueNDRangeKernel(m_queue, m_kernel, cl_uint(r.szDimensions), offsets, sizes,
                                           chooseLocal ? nullptr : locals, cl_uint(events.size()),
                                           events.empty() ? nullptr : events.data(), &m_event);
  if (CL_SUCCESS != rc) {
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue kernel, %s", ErrorName(rc)).c_str());
  }
  console.perr("[OPENCL]: [KERNEL]: Exiting...\n");
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
