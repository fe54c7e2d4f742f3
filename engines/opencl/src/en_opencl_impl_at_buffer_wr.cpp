// The buffer write task: the host buffer is looked up by id in the core-buffer registry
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

TQ_TRACE_MODULE("en_opencl_impl_at_buffer_wr");

namespace tq_en_opencl {

CAT_BufferWr::CAT_BufferWr(const tqcore::CBuffer& buffer, cl_mem mem, cl_command_queue queue)
    : m_id(buffer.id()), m_mem(mem), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferWr::CAT_BufferWr");
  TQ_BUG_IF(nullptr == m_mem, "Mem object is NULL");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
}

tqcore::CExpected<bool> CAT_BufferWr::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_BufferWr::run");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [BUFFER-WRITE]: Entering...\n");
  logPreviousEvents(previous);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  if (tqcore::CBuffer::kINVALID_ID == m_id) return TQ_ERROR("Invalid ID");
  if (!registry.contains(m_id)) return TQ_ERROR("No buffer in registry");
  tqcore::CBuffer& buffer = registry.item(m_id);
  if (buffer.isNIL()) return TQ_ERROR("Buffer is NIL");
  const std::vector<cl_event> events = collectWaitEvents(previous);
  tqcore::CUnsafeBufferReader reader(buffer);
  const void* pData = reader.isNIL() ? nullptr : reader.unsafeBytePtrAt(0);
  TQ_BUG_IF(nullptr == pData, "Pointer to buffer data is NULL");
  if (nullptr == pData) return TQ_ERROR("Buffer is NIL");
  const cl_int rc = clEnqueueWriteBuffer(m_queue, m_mem, CL_FALSE, 0, size_t(buffer.capacityInBytes()), pData,
                                         cl_uint(events.size()), events.empty() ? nullptr : events.data(), &m_event);
  if (CL_SUCCESS != rc) {
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue write-buffer, %s", ErrorName(rc)).c_str());
  }
  console.perr("[OPENCL]: [BUFFER-WRITE]: Exiting.\n");
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
