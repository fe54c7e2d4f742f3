// The buffer read task: the host buffer is looked up by id in the core-buffer registry
// when the task runs, and its whole capacity is transferred without blocking.
#include "acc_service_registry_buffer.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_at_buffer_rd");

namespace tq_en_opencl {

CAT_BufferRd::CAT_BufferRd(const tqcore::CBuffer& buffer, cl_mem mem, cl_command_queue queue)
    : m_id(buffer.id()), m_mem(mem), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferRd::CAT_BufferRd");
  TQ_BUG_IF(nullptr == m_mem, "Mem object is NULL");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
}

tqcore::CExpected<bool> CAT_BufferRd::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferRd::run");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [BUFFER-READ]: Entering...\n");
  logPreviousEvents(previous);
  clFlush(m_queue);
  console.perr("[OPENCL]: [BUFFER-READ]: Flushed command queue (before)...\n");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  if (tqcore::CBuffer::kINVALID_ID == m_id) return TQ_ERROR("Invalid ID");
  if (!registry.contains(m_id)) return TQ_ERROR("No buffer in registry");
  tqcore::CBuffer& buffer = registry.item(m_id);
  if (buffer.isNIL()) return TQ_ERROR("Buffer is NIL");
  tqcore::CUnsafeBufferWriter writer(buffer);
  void* pData = writer.isNIL() ? nullptr : writer.unsafeBytePtrAt(0);
  console.perr("[OPENCL]: [BUFFER-READ]: From registry, using buffer (id=%zu) count=%zu capacity=%zu address=%p\n",
               size_t(m_id), size_t(buffer.countInBytes()), size_t(buffer.capacityInBytes()), pData);
  const std::vector<cl_event> events = collectWaitEvents(previous);
  console.perr("[OPENCL]: [BUFFER-READ]: Event list has %zu items...\n", events.size());
  TQ_BUG_IF(nullptr == pData, "Pointer to buffer data is NULL");
  if (nullptr == pData) return TQ_ERROR("Buffer is NIL");
  const cl_int rc = clEnqueueReadBuffer(m_queue, m_mem, CL_FALSE, 0, size_t(buffer.capacityInBytes()), pData,
                                        cl_uint(events.size()), events.empty() ? nullptr : events.data(), &m_event);
  if (CL_SUCCESS != rc) {
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue read-buffer, %s", ErrorName(rc)).c_str());
  }
  clFlush(m_queue);
  console.perr("[OPENCL]: [BUFFER-READ]: Flushed command queue (after)...\n");
  console.perr("[OPENCL]: [BUFFER-READ]: Exiting.\n");
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
