#pragma once
// One OpenCL device as an accelerator: its identity, its property set collected once at
// construction, the capability figures read from it, and the context and in-order queue made on
// first need.
#include <CL/cl.h>

#include <cstdint>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_accelerator_abstract.h"
#include "acc_accelerator_job.h"
#include "core_properties.h"

namespace tq_en_opencl {

// The ABGR channel order, an OpenCL 2.0 code (the 1.2 headers lack it).
inline constexpr cl_channel_order kCL_ABGR = 0x10C3;

// A platform's or device's text answer into a zero-filled 256-byte buffer (cut to 255 bytes).
template <typename Obj, typename Info>
cl_int InfoText(cl_int (*query)(Obj, Info, size_t, void*, size_t*), Obj obj, Info what, char (&text)[256]) {
  size_t szOut = 0;
  const cl_int status = query(obj, what, sizeof(text) - 1, text, &szOut);
  text[sizeof(text) - 1] = 0;
  return status;
}

// Device score: the clock (x100 for a GPU without host-unified memory, x10 for one with it),
// plus each work-item size divided by the work-group size (0 counts as 1), plus the compute
// units, modulo 2^32.
uint32_t PerformanceIndex(bool gpu, uint8_t hum, uint32_t clk, uint32_t cu, uint64_t x, uint64_t y, uint64_t z,
                          uint64_t wg);

class CAccelerator_Impl : public tqacc::CAbstractAccelerator {
 public:
  CAccelerator_Impl(uint32_t ordinal, cl_platform_id platform, cl_device_id device);
  CAccelerator_Impl(const CAccelerator_Impl&) = delete;
  CAccelerator_Impl& operator=(const CAccelerator_Impl&) = delete;
  ~CAccelerator_Impl() override;

  // "<ordinal>/<platform>/<device>", both names trimmed; computed afresh on every call.
  std::string name() override;
  std::string type() override { return "OpenCL"; }
  // The driver's device name as it stands (not trimmed); empty when the query fails.
  std::string deviceName() override;
  tqcore::CProperties& properties(tqcore::CProperties& out) override;
  // Exactly CL_DEVICE_TYPE_GPU (a GPU that is also the default device is not counted).
  bool isGPU() override;
  int32_t performanceIndex() override;
  uint64_t memorySize() override;

  void monitor() override;
  tqcore::CExpected<tqacc::CAcceleratorProgram*> gpuCreateProgram(const std::string& source, const std::string& kind,
                                                                  const tqcore::CProperties& options) override;
  uint32_t gpuMapBuffer(uint64_t size, uint32_t access, tqcore::CBuffer& buffer) override;
  uint32_t gpuUnmapBuffer(tqcore::CBuffer& buffer) override;
  uint32_t gpuPutImage(const tqacc::CImage2D& image) override;
  uint32_t gpuPutEmptyImage(const tqacc::CImage2D& image) override;
  uint32_t gpuGetImage(tqacc::CImage2D& image) override;
  uint32_t gpuPutBuffer(const tqcore::CBuffer& buffer) override;
  uint32_t gpuPutEmptyBuffer(const tqcore::CBuffer& buffer) override;
  uint32_t gpuGetBuffer(tqcore::CBuffer& buffer) override;
  tqcore::CExpected<bool> gpuReleaseMem(const tqcore::CBuffer& buffer) override;
  tqcore::CExpected<bool> gpuReleaseMem(const tqacc::CImage3D& stack) override;
  tqcore::CExpected<bool> gpuReleaseMem(const tqacc::CImage2D& image) override;
  tqcore::CExpected<bool> gpuReleaseProgram(tqacc::CAcceleratorProgram* pProgram) override;
  uint32_t gpuPutProgram(tqacc::CAcceleratorProgram& program, const std::string& kernel,
                         const tqacc::SKernelRange& range) override;
  uint32_t gpuPutCustomTask(const std::function<void()>& work) override;
  // Make sure the context and the queue exist, then answer false.
  bool reserved38() override;
  bool reserved39() override;
  // Not provided: every call is a bug report.
  tqacc::CAcceleratorTask* taskByID(uint32_t id) override;
  tqcore::CExpected<bool> gpuRunJob(const tqacc::CAcceleratorJob& job) override;

  // Device memory object of a host object moved to this device (a bug report when absent).
  cl_mem memFrom(const tqcore::CBuffer& obj);
  cl_mem memFrom(const tqacc::CImage2D& obj);
  cl_mem memFrom(const tqacc::CImage3D& obj);

  // Creates the context and the queue when missing; false (with a console line) when that fails.
  bool m_CheckCreateContextAndQueue();

  // The only way a task enters the accelerator: numbers it (1, 2, ...) and keeps it; the id.
  uint32_t m_TaskStore(tqacc::CAcceleratorTask* pTask);
  // OpenCL image format and descriptor of a host image (with a row pitch when host pixels are
  // given); an unsupported pixel type is a bug report and gives a zero format.
  cl_image_format formatForImage(const tqacc::CImage2D& image);
  cl_image_desc descriptorForImage(const tqacc::CImage2D& image, bool hostPixels);

  cl_context context() const { return m_context; }
  cl_command_queue queue() const { return m_queue; }
  // Number of jobs waiting for monitor.
  size_t pendingJobs() const { return m_jobs.size(); }

 private:
  void m_CollectProperties();

  cl_platform_id m_platform;
  cl_device_id m_device;
  cl_context m_context = nullptr;
  cl_command_queue m_queue = nullptr;
  tqcore::CProperties m_pro;
  uint32_t m_performanceIndex = 0;
  uint32_t m_ordinal;
  std::unordered_map<uint32_t, cl_mem> m_mapI2D;
  std::unordered_map<uint32_t, cl_mem> m_mapI3D;
  std::unordered_map<uint64_t, cl_mem> m_mapBuf;
  uint32_t m_programCounter = 0;
  uint32_t m_taskCounter = 0;
  std::unordered_map<uint32_t, tqacc::CAcceleratorTask*> m_mapTasks;
  std::queue<tqacc::CAcceleratorJob> m_jobs;
};

}  // namespace tq_en_opencl
