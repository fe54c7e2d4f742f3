#pragma once
// Tasks of an OpenCL accelerator: one command (a transfer, a mapping, an unmapping, a kernel
// launch) or one host function, chained to the command of the task that ran before it through
// its event. The accelerator owns them and a job runs them by id.
#include <CL/cl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_accelerator_abstract.h"
#include "acc_accelerator_task.h"
#include "core_buffer.h"

namespace tq_en_opencl {

class CAcceleratorProgram_Impl;

// Text of an event's execution status: "COMPLETE", "RUNNING", "SUBMITTED", "QUEUED", else
// "UNKNOWN" (error statuses included).
const char* EventStatusName(cl_int status);

class CAcceleratorTask_Impl : public tqacc::CAcceleratorTask {
 public:
  CAcceleratorTask_Impl();
  ~CAcceleratorTask_Impl() override;

  // True without an event, or once its command has ended; the event is then released. A command
  // that ended with an error status counts as ended (and hasFailed answers true), so that no
  // wait on it goes on for ever.
  bool isCompleted() override;
  // Address of the task's event handle (null for a task that enqueues nothing).
  void* eventAddress() override { return &m_event; }
  // True once the command ended with an error status or its status could not be read.
  bool hasFailed() const { return m_failed; }
  // True when the task has finished, failed or not: the condition every wait ends on.
  bool isDone() { return isCompleted() || m_failed; }

  // Logs the event state of each previous task.
  void logPreviousEvents(const std::vector<tqacc::CAcceleratorTask*>& previous) const;
  // The events of the previous tasks that carry one: the wait list of this task's command.
  std::vector<cl_event> collectWaitEvents(const std::vector<tqacc::CAcceleratorTask*>& previous) const;

 protected:
  cl_event m_event = nullptr;
  int32_t m_lastStatus = INT32_MAX;
  bool m_failed = false;
};

// Reads an image registered under its id into the host image (non-blocking).
class CAT_ImageRd : public CAcceleratorTask_Impl {
 public:
  CAT_ImageRd(const tqacc::CImage2D& image, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "ImageRead"; }

 private:
  uint32_t m_id;
  cl_mem m_mem;
  cl_command_queue m_queue;
};

// Writes a registered host image to its device image (non-blocking).
class CAT_ImageWr : public CAcceleratorTask_Impl {
 public:
  CAT_ImageWr(const tqacc::CImage2D& image, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "ImageWrite"; }

 private:
  uint32_t m_id;
  cl_mem m_mem;
  cl_command_queue m_queue;
};

// Reads a device buffer into the registered host buffer of the same id (its whole capacity).
class CAT_BufferRd : public CAcceleratorTask_Impl {
 public:
  CAT_BufferRd(const tqcore::CBuffer& buffer, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "BufferRead"; }

 private:
  uint64_t m_id;
  cl_mem m_mem;
  cl_command_queue m_queue;
};

// Writes the registered host buffer's whole capacity to its device buffer.
class CAT_BufferWr : public CAcceleratorTask_Impl {
 public:
  CAT_BufferWr(const tqcore::CBuffer& buffer, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "BufferWrite"; }

 private:
  uint64_t m_id;
  cl_mem m_mem;
  cl_command_queue m_queue;
};

// Launches one kernel of a program over a range. The kernel is looked up at construction and
// retained, so the task stays valid when the program is deleted first.
class CAT_Kernel : public CAcceleratorTask_Impl {
 public:
  CAT_Kernel(CAcceleratorProgram_Impl* pPrg, const std::string& strKN, const tqacc::SKernelRange& range,
             cl_command_queue queue);
  ~CAT_Kernel() override;
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "Kernel"; }

 private:
  tqacc::SKernelRange m_range{};
  cl_command_queue m_queue;
  cl_kernel m_kernel = nullptr;
};

// Maps a device buffer (blocking) and turns the caller's buffer into a writable view of it.
class CAT_BufferMap : public CAcceleratorTask_Impl {
 public:
  CAT_BufferMap(tqcore::CBuffer& buffer, uint64_t size, uint32_t mode, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "BufferMap"; }

 private:
  tqcore::CBuffer* m_pBuffer;
  uint64_t m_size;
  uint32_t m_mode;
  cl_mem m_mem;
  cl_command_queue m_queue;
};

// How a mapped entity gives its host address and becomes NIL again (keeping its id).
template <typename T>
struct CAT_MemUnmapHelper;
template <>
struct CAT_MemUnmapHelper<tqcore::CBuffer> {
  static void* GetMemoryPointer(tqcore::CBuffer& buf);
  static void InvalidateEntity(tqcore::CBuffer& buf);
};

// Unmaps a mapped entity and makes the caller's object NIL with its id kept.
template <typename T>
class CAT_MemUnmap : public CAcceleratorTask_Impl {
 public:
  CAT_MemUnmap(T& entity, cl_mem mem, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  std::string name() const override { return "MemoryUnmap"; }

 private:
  T* m_pBuffer;
  cl_mem m_mem;
  cl_command_queue m_queue;
};
extern template class CAT_MemUnmap<tqcore::CBuffer>;

// Calls a host function once every previous task has finished. It has no event.
class CAT_CustomCpu : public CAcceleratorTask_Impl {
 public:
  CAT_CustomCpu(const std::function<void()>& function, cl_command_queue queue);
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>& previous) override;
  void* eventAddress() override { return nullptr; }
  std::string name() const override { return "CustomCpu"; }

 private:
  std::function<void()> m_function;
  cl_command_queue m_queue;
};

// Creation and map flags of a map mode: 0 read-write, 1 read, 2 write, 3 read and
// write-invalidate; any other mode has no flags.
cl_mem_flags MapModeCreationFlags(uint32_t mode);
cl_map_flags MapModeMapFlags(uint32_t mode);

}  // namespace tq_en_opencl
