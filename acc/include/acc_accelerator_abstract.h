#pragma once
// tqacc::CAbstractAccelerator: one compute device as the library sees it. A device plug-in
// derives one class per device and owns the objects; the accelerator service lists them by
// name. Callers prepare tasks (each returns a task id, 0 when nothing was prepared), collect
// the ids in a job, submit it with gpuRunJob and let monitor run it. The operations keep their
// places in this order; the reserved ones answer 0, false or an empty list.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "acc_accelerator_job.h"
#include "acc_accelerator_program.h"
#include "acc_accelerator_task.h"
#include "acc_export.h"
#include "core_expected.h"

namespace tqcore {
class CBuffer;
class CProperties;
}  // namespace tqcore

namespace tqacc {

class CImage2D;
class CImage3D;

// Launch range of a kernel (80 bytes). Entries past the dimension count are ignored; all-zero
// local sizes let the device choose.
struct SKernelRange {
  uint64_t szDimensions;
  uint64_t szGlobalOffset[3];
  uint64_t szGlobalSize[3];
  uint64_t szLocalSize[3];
};
static_assert(sizeof(SKernelRange) == 80, "kernel range record layout");

class TQACC_API CAbstractAccelerator {
 public:
  CAbstractAccelerator() = default;
  CAbstractAccelerator(const CAbstractAccelerator&) = default;
  CAbstractAccelerator& operator=(const CAbstractAccelerator&) = default;
  virtual ~CAbstractAccelerator();

  // Unique within the accelerator service, which finds accelerators by it.
  virtual std::string name() = 0;
  virtual std::vector<std::string> reserved03();
  // Kind of accelerator ("OpenCL").
  virtual std::string type() = 0;
  // The device's name as its driver reports it; may be empty.
  virtual std::string deviceName() = 0;
  // Replaces out with the device's limits and facts ("IMAGE2D_MAX_WIDTH", ...).
  virtual tqcore::CProperties& properties(tqcore::CProperties& out) = 0;
  virtual bool isGPU() = 0;
  // Larger is faster.
  virtual int32_t performanceIndex() = 0;
  // Device global memory in bytes.
  virtual uint64_t memorySize() = 0;
  // Runs the oldest pending job, if any.
  virtual void monitor() = 0;
  // A compiled program with a non-zero id; hand it back with gpuReleaseProgram.
  virtual tqcore::CExpected<CAcceleratorProgram*> gpuCreateProgram(const std::string& source, const std::string& kind,
                                                                   const tqcore::CProperties& options) = 0;
  virtual uint32_t reserved12();
  virtual uint32_t reserved13();
  // Access: 1 read-only, 2 write-only, 0 and 3 read-write. buffer must be NIL, size non-zero.
  virtual uint32_t gpuMapBuffer(uint64_t size, uint32_t access, tqcore::CBuffer& buffer) = 0;
  virtual uint32_t reserved15();
  virtual uint32_t reserved16();
  virtual uint32_t gpuUnmapBuffer(tqcore::CBuffer& buffer) = 0;
  virtual uint32_t reserved18();
  virtual uint32_t gpuPutImage(const CImage2D& image) = 0;
  virtual uint32_t reserved20();
  // Device memory at once, no copy, no task: returns 0.
  virtual uint32_t gpuPutEmptyImage(const CImage2D& image) = 0;
  virtual uint32_t reserved22();
  virtual uint32_t gpuGetImage(CImage2D& image) = 0;
  virtual uint32_t reserved24();
  virtual uint32_t reserved25();
  virtual uint32_t gpuPutBuffer(const tqcore::CBuffer& buffer) = 0;
  // Device memory at once, no copy, no task: returns 0.
  virtual uint32_t gpuPutEmptyBuffer(const tqcore::CBuffer& buffer) = 0;
  virtual uint32_t gpuGetBuffer(tqcore::CBuffer& buffer) = 0;
  virtual tqcore::CExpected<bool> gpuReleaseMem(const tqcore::CBuffer& buffer) = 0;
  virtual tqcore::CExpected<bool> gpuReleaseMem(const CImage3D& stack) = 0;
  virtual tqcore::CExpected<bool> gpuReleaseMem(const CImage2D& image) = 0;
  virtual tqcore::CExpected<bool> gpuReleaseProgram(CAcceleratorProgram* pProgram) = 0;
  virtual uint32_t gpuPutProgram(CAcceleratorProgram& program, const std::string& kernel,
                                 const SKernelRange& range) = 0;
  // Calls work on the monitoring thread once the tasks before it have finished.
  virtual uint32_t gpuPutCustomTask(const std::function<void()>& work) = 0;
  virtual uint32_t reserved35();
  virtual uint32_t reserved36();
  virtual uint32_t reserved37();
  virtual bool reserved38();
  virtual bool reserved39();
  virtual CAcceleratorTask* taskByID(uint32_t id) = 0;
  // Queues a copy of the job (tasks and callbacks); a job without tasks is refused.
  virtual tqcore::CExpected<bool> gpuRunJob(const CAcceleratorJob& job) = 0;

 protected:
  // Status 1 (fires the job's start callback when it was 0) and 2 (fires the completion
  // callback when it was 1).
  void jobMakeStart(CAcceleratorJob& job);
  void jobMakeComplete(CAcceleratorJob& job);
};

// (name, memory size in bytes, performance index, GPU flag) of one accelerator.
using AcceleratorSummary = std::tuple<std::string, uint64_t, int32_t, bool>;

// Replaces out with the accelerators of the "tqacc::COpenCL" service, ascending by
// (performance index, memory size); leaves out as it was when the service lists none. The
// service must be registered (a missing one is the service manager's bug report).
TQACC_API void EnumerateAccelerators(std::vector<AcceleratorSummary>& out);

}  // namespace tqacc
