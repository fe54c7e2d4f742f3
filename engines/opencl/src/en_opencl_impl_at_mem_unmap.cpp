// The memory-unmap task: unmaps a mapped entity and makes the caller's object NIL again, with
// its id kept so that the device object can still be released by id.
#include "core_abort.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_task.h"

namespace tq_en_opencl {

namespace {
// Made on first use, like the modules of header code.
tqcore::CCoreTraceModule& UnmapModule() {
  static tqcore::CCoreTraceModule s_module("en_opencl_impl_at_mem_unmap", nullptr);
  return s_module;
}
}  // namespace

void* CAT_MemUnmapHelper<tqcore::CBuffer>::GetMemoryPointer(tqcore::CBuffer& buf) {
  tqcore::CCoreTraceModule& ___cm = UnmapModule();
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_MemUnmapHelper::GetMemoryPointer");
  TQ_BUG_IF(buf.isNIL(), "NIL buffer in GetMemoryPointer");
  if (buf.isNIL()) return nullptr;
  tqcore::CUnsafeBufferWriter writer(buf);
  return writer.unsafeBytePtrAt(0);
}

void CAT_MemUnmapHelper<tqcore::CBuffer>::InvalidateEntity(tqcore::CBuffer& buf) {
  tqcore::CCoreTraceModule& ___cm = UnmapModule();
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_MemUnmapHelper::InvalidateEntity");
  TQ_BUG_IF(buf.isNIL(), "NIL buffer in InvalidateEntity");
  TQ_BUG_IF(buf.id() == tqcore::CBuffer::kINVALID_ID, "Invalid ID for buffer in InvalidateEntity");
  const uint64_t id = buf.id();
  buf = tqcore::CBuffer();
  buf.setID(id);
}

template <typename T>
CAT_MemUnmap<T>::CAT_MemUnmap(T& entity, cl_mem mem, cl_command_queue queue)
    : m_pBuffer(&entity), m_mem(mem), m_queue(queue) {
  tqcore::CCoreTraceModule& ___cm = UnmapModule();
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_MemUnmap::CAT_MemUnmap");
  TQ_BUG_IF(nullptr == m_mem, "Mem object is NULL");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
}

template <typename T>
tqcore::CExpected<bool> CAT_MemUnmap<T>::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  tqcore::CCoreTraceModule& ___cm = UnmapModule();
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_MemUnmap::run");
  clFlush(m_queue);
  const std::vector<cl_event> events = collectWaitEvents(previous);
  void* pMapped = CAT_MemUnmapHelper<T>::GetMemoryPointer(*m_pBuffer);
  const cl_int rc = clEnqueueUnmapMemObject(m_queue, m_mem, pMapped, cl_uint(events.size()),
                                            events.empty() ? nullptr : events.data(), &m_event);
  if (CL_SUCCESS != rc) {
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue unmap-memory-object, %s", ErrorName(rc)).c_str());
  }
  CAT_MemUnmapHelper<T>::InvalidateEntity(*m_pBuffer);
  clFlush(m_queue);
  return true;
}

template class CAT_MemUnmap<tqcore::CBuffer>;

}  // namespace tq_en_opencl
