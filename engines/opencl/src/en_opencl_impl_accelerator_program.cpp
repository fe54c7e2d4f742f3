// Programs and kernels: build, kernel creation by name, and kernel-argument binding.
#include "en_opencl_impl_accelerator_program.h"

#include <vector>

#include "acc_image2d.h"
#include "acc_image3d.h"
#include "acc_type_system.h"
#include "core_abort.h"
#include "core_buffer.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "en_opencl_impl_accelerator.h"

TQ_TRACE_MODULE("en_opencl_impl_accelerator_program");

namespace tq_en_opencl {

CAcceleratorProgram_Impl::CAcceleratorProgram_Impl(cl_context context, cl_program program)
    : m_context(context), m_program(program) {}

CAcceleratorProgram_Impl::~CAcceleratorProgram_Impl() {
  for (auto& entry : m_mapKernels) clReleaseKernel(entry.second);
  m_mapKernels.clear();
  if (nullptr != m_program) clReleaseProgram(m_program);
}

std::string BuildLog(cl_program program, cl_device_id device) {
  size_t size = 0;
  if (CL_SUCCESS != clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) || 0 == size)
    return std::string();
  std::vector<char> text(size + 1, 0);
  if (CL_SUCCESS != clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, text.data(), nullptr))
    return std::string();
  text[size] = 0;
  return std::string(text.data());
}

tqcore::CExpected<bool> CAcceleratorProgram_Impl::compile(const std::string& options) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAcceleratorProgram_Impl::compile");
  if (nullptr == m_program) return TQ_ERROR("Invalid program");
  cl_uint count = 0;
  if (CL_SUCCESS != clGetContextInfo(m_context, CL_CONTEXT_NUM_DEVICES, sizeof(count), &count, nullptr))
    return TQ_ERROR("Could not get number of devices");
  std::vector<cl_device_id> devices(count > 0 ? count : 1);
  if (CL_SUCCESS != clGetContextInfo(m_context, CL_CONTEXT_DEVICES, sizeof(cl_device_id) * devices.size(),
                                     devices.data(), nullptr))
    return TQ_ERROR("Could not get devices");
  devices.resize(count);
  const cl_int rc = clBuildProgram(m_program, count, devices.data(), options.c_str(), nullptr, nullptr);
  if (CL_SUCCESS != rc) {
    for (cl_device_id device : devices) {
      cl_build_status status = CL_BUILD_NONE;
      if (CL_SUCCESS != clGetProgramBuildInfo(m_program, device, CL_PROGRAM_BUILD_STATUS, sizeof(status), &status,
                                              nullptr))
        continue;
      // The log is returned whole, however long it is.
      if (CL_BUILD_ERROR == status) return TQ_ERROR(BuildLog(m_program, device).c_str());
    }
  }
  tqcore::CExpected<uint32_t> made = createKernels();
  if (made.isError()) return made.error();
  return true;
}

tqcore::CExpected<uint32_t> CAcceleratorProgram_Impl::createKernels() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAcceleratorProgram_Impl::createKernels");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: CREATING KERNELS...\n");
  constexpr cl_uint kROOM = 64;
  cl_kernel kernels[kROOM] = {};
  cl_uint made = 0;
  if (CL_SUCCESS != clCreateKernelsInProgram(m_program, kROOM, kernels, &made))
    return TQ_ERROR("Could not create kernels");
  for (cl_uint k = 0; k < made && k < kROOM; ++k) {
    char strName[256] = {0};
    clGetKernelInfo(kernels[k], CL_KERNEL_FUNCTION_NAME, sizeof(strName) - 1, strName, nullptr);
    strName[sizeof(strName) - 1] = 0;
    // An existing name keeps its first kernel; the duplicate is released.
    if (!m_mapKernels.emplace(strName, kernels[k]).second) clReleaseKernel(kernels[k]);
    console.perr("[OPENCL]: Kernel \"%s\" added.\n", strName);
  }
  if (made > 0) m_kernelsReady = true;
  return uint32_t(made);
}

cl_kernel CAcceleratorProgram_Impl::kernelByName(const std::string& strName) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAcceleratorProgram_Impl::kernelByName");
  tqcore::CConsole::GetInstance().perr("[OPENCL]: Searching for kernel \"%s\"...\n", strName.c_str());
  auto it = m_mapKernels.find(strName);
  if (m_mapKernels.end() == it) {
    TQ_BUG("0 == m_mapKernels.count(strName)", "No kernel");
    return nullptr;
  }
  return it->second;
}

void CAcceleratorProgram_Impl::setArgument(const std::string& strKernel, uint32_t uArgIndex, const std::string& t,
                                           const void* pData, uint64_t szDataSize) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAcceleratorProgram_Impl::setArgument");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [SetKernelArg]: For kernel \"%s\", ArgIndex=%u Type=%s (DataSize=%zu)\n", strKernel.c_str(),
               uArgIndex, t.c_str(), size_t(szDataSize));
  if (t == tqcore::GetPublicTypeName<tqacc::CImage2D>()) TQ_BUG("t == tqcore::CTypes::Type<tqacc::CImage2D>()", "Bad type");
  if (t == tqcore::GetPublicTypeName<tqacc::CImage3D>()) TQ_BUG("t == tqcore::CTypes::Type<tqacc::CImage3D>()", "Bad type");
  if (t == tqcore::GetPublicTypeName<tqcore::CBuffer>()) TQ_BUG("t == tqcore::CTypes::Type<tqcore::CBuffer>()", "Bad type");
  TQ_BUG_IF(nullptr == m_pAccImpl, "Pointer to Acc IMPL is NULL");
  TQ_BUG_IF(strKernel.empty(), "Kernel name is empty");
  TQ_BUG_IF(nullptr == pData, "Data pointer is NULL");
  cl_kernel kernel = kernelByName(strKernel);
  if (nullptr == kernel || nullptr == pData) return;
  const cl_int rc = clSetKernelArg(kernel, static_cast<cl_uint>(uArgIndex), size_t(szDataSize), pData);
  if (CL_SUCCESS != rc)
    console.perr(
        "[OPENCL]: ERROR: clSetKernelArg(kernel , static_cast<cl_uint>(uArgIndex), szDataSize, pData) -> %d\n", rc);
}

template <typename T>
void CAcceleratorProgram_Impl::setMemArgument(const std::string& strKernel, uint32_t uArgIndex, const T& object,
                                              const char* kind) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAcceleratorProgram_Impl::setArgument");
  TQ_BUG_IF(nullptr == m_pAccImpl, "Pointer to Acc IMPL is NULL");
  TQ_BUG_IF(strKernel.empty(), "Kernel name is empty");
  if constexpr (std::is_same_v<T, tqcore::CBuffer>) {
    if (object.isNIL()) TQ_BUG("buffer.isNIL()", "Buffer is NIL");
  } else {
    if (object.isNIL()) TQ_BUG("image.isNIL()", "Image is NIL");
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [SetKernelArg]: For kernel \"%s\", ArgIndex=%u %s\n", strKernel.c_str(), uArgIndex, kind);
  if (nullptr == m_pAccImpl || object.isNIL()) return;
  cl_kernel kernel = kernelByName(strKernel);
  cl_mem mem = m_pAccImpl->memFrom(object);
  if (nullptr == kernel || nullptr == mem) return;
  const cl_int rc = clSetKernelArg(kernel, static_cast<cl_uint>(uArgIndex), sizeof(cl_mem), &mem);
  if (CL_SUCCESS != rc)
    console.perr("[OPENCL]: ERROR: clSetKernelArg(kernel , static_cast<cl_uint>(uArgIndex), sizeof(cl_mem), &mem) -> %d\n",
                 rc);
}

void CAcceleratorProgram_Impl::setArgument(const std::string& kernel, uint32_t index, const tqcore::CBuffer& buffer) {
  setMemArgument(kernel, index, buffer, "BUFFER");
}
void CAcceleratorProgram_Impl::setArgument(const std::string& kernel, uint32_t index, const tqacc::CImage3D& stack) {
  setMemArgument(kernel, index, stack, "IMAGE3D");
}
void CAcceleratorProgram_Impl::setArgument(const std::string& kernel, uint32_t index, const tqacc::CImage2D& image) {
  setMemArgument(kernel, index, image, "IMAGE2D");
}

}  // namespace tq_en_opencl
