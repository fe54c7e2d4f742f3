// The buffer-map task: maps a device buffer (blocking) and makes the caller's buffer a writable
// view of the mapped memory, keeping its id.
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_at_buffer_map");

namespace tq_en_opencl {

CAT_BufferMap::CAT_BufferMap(tqcore::CBuffer& buffer, uint64_t size, uint32_t mode, cl_mem mem, cl_command_queue queue)
    : m_pBuffer(&buffer), m_size(size), m_mode(mode), m_mem(mem), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferMap::CAT_BufferMap");
  TQ_BUG_IF(nullptr == m_mem, "Mem object is NULL");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
}

tqcore::CExpected<bool> CAT_BufferMap::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferMap::run");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [BUFFER-MAP]: Entering...\n");
  logPreviousEvents(previous);
  clFlush(m_queue);
  console.perr("[OPENCL]: [BUFFER-MAP]: Flushed command queue (before)...\n");
  const std::vector<cl_event> events = collectWaitEvents(previous);
  console.perr("[OPENCL]: [BUFFER-MAP]: Event list has %zu items...\n", events.size());
  cl_int rc = CL_SUCCESS;
  void* pMapped = clEnqueueMapBuffer(m_queue, m_mem, CL_TRUE, MapModeMapFlags(m_mode), 0, size_t(m_size),
                                     cl_uint(events.size()), events.empty() ? nullptr : events.data(), &m_event, &rc);
  if (CL_SUCCESS != rc || nullptr == pMapped) {
    if (nullptr != m_event) clReleaseEvent(m_event);
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue map-buffer, %s", ErrorName(rc)).c_str());
  }
  const uint64_t id = m_pBuffer->id();
  *m_pBuffer = tqcore::CBuffer::AssumeMutableInside(pMapped, m_size, 0);
  m_pBuffer->setID(id);
  clFlush(m_queue);
  console.perr("[OPENCL]: [BUFFER-MAP]: Flushed command queue (after)...\n");
  console.perr("[OPENCL]: [BUFFER-MAP]: Exiting.\n");
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
