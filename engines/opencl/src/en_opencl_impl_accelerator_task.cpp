// The task base: completion by event status, the log of the previous tasks' events and the
// wait list built from them; the map modes shared by buffer mapping and its task.
#include "en_opencl_impl_accelerator_task.h"

#include "core_console.h"
#include "core_trace.h"
#include "en_opencl.h"

TQ_TRACE_MODULE("en_opencl_impl_accelerator_task");

namespace tq_en_opencl {

const char* EventStatusName(cl_int status) {
  switch (status) {
    case CL_COMPLETE:
      return "COMPLETE";
    case CL_RUNNING:
      return "RUNNING";
    case CL_SUBMITTED:
      return "SUBMITTED";
    case CL_QUEUED:
      return "QUEUED";
    default:
      return "UNKNOWN";
  }
}

CAcceleratorTask_Impl::CAcceleratorTask_Impl() = default;

// Events of tasks that nobody polled go with their tasks.
CAcceleratorTask_Impl::~CAcceleratorTask_Impl() {
  if (nullptr != m_event) clReleaseEvent(m_event);
}

bool CAcceleratorTask_Impl::isCompleted() {
  if (nullptr == m_event) return true;
  auto& console = tqcore::CConsole::GetInstance();
  cl_int status = CL_COMPLETE;
  const cl_int rc = clGetEventInfo(m_event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr);
  if (CL_SUCCESS != rc) {
    console.perr("[OPENCL]: [TASK]: clGetEventInfo() FAILURE: %s\n", ErrorName(rc));
    // The event is kept, but the waits must not go on for ever.
    m_failed = true;
    return false;
  }
  if (status != m_lastStatus) {
    console.perr("[OPENCL]: [TASK]: Event status for task \"%s\" is %s\n", name().c_str(), EventStatusName(status));
    m_lastStatus = status;
  }
  if (status > CL_COMPLETE) return false;
  // A negative status is a command that ended with an error: finished, failed.
  if (status < CL_COMPLETE) {
    m_failed = true;
    console.perr("[OPENCL]: [TASK]: Task \"%s\" ended with error %d (%s)\n", name().c_str(), status, ErrorName(status));
  }
  clReleaseEvent(m_event);
  m_event = nullptr;
  console.perr("[OPENCL]: [TASK]: Event for task \"%s\" RELEASED.\n", name().c_str());
  return true;
}

namespace {
cl_event EventOf(tqacc::CAcceleratorTask* pTask) {
  void* pAddr = pTask->eventAddress();
  return nullptr == pAddr ? nullptr : *static_cast<cl_event*>(pAddr);
}
}  // namespace

void CAcceleratorTask_Impl::logPreviousEvents(const std::vector<tqacc::CAcceleratorTask*>& previous) const {
  auto& console = tqcore::CConsole::GetInstance();
  const std::string current = name();
  console.perr("[OPENCL]: Current task \"%s\" has event list size %zu tasks.\n", current.c_str(), previous.size());
  for (tqacc::CAcceleratorTask* pPrev : previous) {
    if (nullptr == pPrev) continue;
    const std::string prevName = pPrev->name();
    if (nullptr == pPrev->eventAddress()) {
      console.perr("[OPENCL]: Current task \"%s\": No Event for previous task \"%s\".\n", current.c_str(), prevName.c_str());
      continue;
    }
    const cl_event event = EventOf(pPrev);
    if (nullptr == event) {
      // Released: the previous command has completed.
      console.perr("[OPENCL]: Current task \"%s\": Event status for previous task \"%s\" is %s\n", current.c_str(),
                   prevName.c_str(), EventStatusName(CL_COMPLETE));
      continue;
    }
    cl_int status = CL_COMPLETE;
    const cl_int rc = clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr);
    if (CL_SUCCESS != rc)
      console.perr("[OPENCL]: [clGetEventInfo]: FAILURE (E=%s)\n", ErrorName(rc));
    else
      console.perr("[OPENCL]: Current task \"%s\": Event status for previous task \"%s\" is %s\n", current.c_str(),
                   prevName.c_str(), EventStatusName(status));
  }
}

std::vector<cl_event> CAcceleratorTask_Impl::collectWaitEvents(const std::vector<tqacc::CAcceleratorTask*>& previous) const {
  auto& console = tqcore::CConsole::GetInstance();
  std::vector<cl_event> events;
  for (tqacc::CAcceleratorTask* pPrev : previous) {
    if (nullptr == pPrev) continue;
    const cl_event event = EventOf(pPrev);
    if (nullptr == event) continue;
    events.push_back(event);
    console.perr("[OPENCL]: [TASK]: Event added for task \"%s\"\n", pPrev->name().c_str());
  }
  console.perr("[OPENCL]: [TASK]: Event vector size: %zu items.\n", events.size());
  return events;
}

cl_mem_flags MapModeCreationFlags(uint32_t mode) {
  switch (mode) {
    case 0:
    case 3:
      return CL_MEM_READ_WRITE;
    case 1:
      return CL_MEM_READ_ONLY;
    case 2:
      return CL_MEM_WRITE_ONLY;
    default:
      return 0;
  }
}

cl_map_flags MapModeMapFlags(uint32_t mode) {
  switch (mode) {
    case 0:
      return CL_MAP_READ | CL_MAP_WRITE;
    case 1:
      return CL_MAP_READ;
    case 2:
      return CL_MAP_WRITE;
    case 3:
      return CL_MAP_READ | CL_MAP_WRITE_INVALIDATE_REGION;
    default:
      return 0;
  }
}

}  // namespace tq_en_opencl
