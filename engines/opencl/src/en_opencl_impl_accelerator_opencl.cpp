// The OpenCL accelerator service: detection of every platform's devices, lookup by name and the
// monitoring pass over all accelerators. Also the names of OpenCL status codes.
#include "en_opencl_impl_accelerator_opencl.h"

#include <CL/cl.h>

#include <new>

#include "acc_accelerator_abstract.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator.h"

TQ_TRACE_MODULE("en_opencl_impl_accelerator_opencl");

namespace tq_en_opencl {

namespace {

// Status codes 0 .. -19, then -30 .. -72, as the OpenCL headers name them.
constexpr const char* kNAMES_0_19[] = {
    "CL_SUCCESS",
    "CL_DEVICE_NOT_FOUND",
    "CL_DEVICE_NOT_AVAILABLE",
    "CL_COMPILER_NOT_AVAILABLE",
    "CL_MEM_OBJECT_ALLOCATION_FAILURE",
    "CL_OUT_OF_RESOURCES",
    "CL_OUT_OF_HOST_MEMORY",
    "CL_PROFILING_INFO_NOT_AVAILABLE",
    "CL_MEM_COPY_OVERLAP",
    "CL_IMAGE_FORMAT_MISMATCH",
    "CL_IMAGE_FORMAT_NOT_SUPPORTED",
    "CL_BUILD_PROGRAM_FAILURE",
    "CL_MAP_FAILURE",
    "CL_MISALIGNED_SUB_BUFFER_OFFSET",
    "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST",
    "CL_COMPILE_PROGRAM_FAILURE",
    "CL_LINKER_NOT_AVAILABLE",
    "CL_LINK_PROGRAM_FAILURE",
    "CL_DEVICE_PARTITION_FAILED",
    "CL_KERNEL_ARG_INFO_NOT_AVAILABLE",
};
constexpr const char* kNAMES_30_72[] = {
    "CL_INVALID_VALUE",
    "CL_INVALID_DEVICE_TYPE",
    "CL_INVALID_PLATFORM",
    "CL_INVALID_DEVICE",
    "CL_INVALID_CONTEXT",
    "CL_INVALID_QUEUE_PROPERTIES",
    "CL_INVALID_COMMAND_QUEUE",
    "CL_INVALID_HOST_PTR",
    "CL_INVALID_MEM_OBJECT",
    "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
    "CL_INVALID_IMAGE_SIZE",
    "CL_INVALID_SAMPLER",
    "CL_INVALID_BINARY",
    "CL_INVALID_BUILD_OPTIONS",
    "CL_INVALID_PROGRAM",
    "CL_INVALID_PROGRAM_EXECUTABLE",
    "CL_INVALID_KERNEL_NAME",
    "CL_INVALID_KERNEL_DEFINITION",
    "CL_INVALID_KERNEL",
    "CL_INVALID_ARG_INDEX",
    "CL_INVALID_ARG_VALUE",
    "CL_INVALID_ARG_SIZE",
    "CL_INVALID_KERNEL_ARGS",
    "CL_INVALID_WORK_DIMENSION",
    "CL_INVALID_WORK_GROUP_SIZE",
    "CL_INVALID_WORK_ITEM_SIZE",
    "CL_INVALID_GLOBAL_OFFSET",
    "CL_INVALID_EVENT_WAIT_LIST",
    "CL_INVALID_EVENT",
    "CL_INVALID_OPERATION",
    "CL_INVALID_GL_OBJECT",
    "CL_INVALID_BUFFER_SIZE",
    "CL_INVALID_MIP_LEVEL",
    "CL_INVALID_GLOBAL_WORK_SIZE",
    "CL_INVALID_PROPERTY",
    "CL_INVALID_IMAGE_DESCRIPTOR",
    "CL_INVALID_COMPILER_OPTIONS",
    "CL_INVALID_LINKER_OPTIONS",
    "CL_INVALID_DEVICE_PARTITION_COUNT",
    "CL_INVALID_PIPE_SIZE",
    "CL_INVALID_DEVICE_QUEUE",
    "CL_INVALID_SPEC_ID",
    "CL_MAX_SIZE_RESTRICTION_EXCEEDED",
};

}  // namespace

const char* ErrorName(int32_t code) {
  if (code <= 0 && code >= -19) return kNAMES_0_19[-code];
  if (code <= -30 && code >= -72) return kNAMES_30_72[-30 - code];
  return "Unknown OpenCL error";
}

COpenCL_Impl::~COpenCL_Impl() {
  for (auto& [name, pAcc] : m_mapAcc) delete pAcc;
  m_mapAcc.clear();
}

tqacc::CAbstractAccelerator* COpenCL_Impl::accelerator(const std::string& strName) {
  TQ_TRACE_SCOPE("tq_en_opencl::COpenCL_Impl::accelerator");
  for (auto& [name, pAcc] : m_mapAcc) {
    if (name != strName) continue;
    TQ_BUG_IF(nullptr == pAcc, "Impossible");
    return pAcc;
  }
  TQ_BUG("0 == m_mapAcc.count(strName)", "Invalid name");
  return nullptr;
}

bool COpenCL_Impl::acceleratorNames(std::vector<std::string>& names) {
  for (const auto& entry : m_mapAcc) names.push_back(entry.first);
  return !m_mapAcc.empty();
}

void COpenCL_Impl::monitor() {
  TQ_TRACE_SCOPE("tq_en_opencl::COpenCL_Impl::monitor");
  for (auto& entry : m_mapAcc) {
    tqacc::CAbstractAccelerator* pAcc = entry.second;
    TQ_BUG_IF(nullptr == pAcc, "Accelerator pointer is NULL !");
    pAcc->monitor();
  }
}

void COpenCL_Impl::detect() {
  TQ_TRACE_SCOPE("tq_en_opencl::COpenCL_Impl::detect");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: DETECTING...\n");
  cl_uint count = 0;
  cl_int status = clGetPlatformIDs(0, nullptr, &count);
  if (CL_SUCCESS != status) {
    console.perr("clGetPlatformIDs: ERROR %d\n", status);
    return;
  }
  if (0 == count) return;
  std::vector<cl_platform_id> platforms(count);
  console.perr("[OPENCL]: %u PLATFORMS FOUND. GETTING IDS...\n", count);
  if (CL_SUCCESS != clGetPlatformIDs(count, platforms.data(), &count)) {
    ___ct.logE(nullptr, "Could not get platforms !");
    return;
  }
  platforms.resize(count);
  console.perr("[OPENCL]: GOT IDENTIFIERS, GETTING DEVICES...\n");
  ___ct.logN(nullptr, "%u PLATFORMS FOUND.", count);
  uint32_t ordinal = 0;
  for (cl_platform_id platform : platforms) {
    char strPN[256] = {0};
    char strPV[256] = {0};
    console.perr("[OPENCL]:  * Get platform name...\n");
    if (CL_SUCCESS != InfoText(clGetPlatformInfo, platform, cl_platform_info(CL_PLATFORM_NAME), strPN)) return;
    console.perr("[OPENCL]:  * Get platform vendor...\n");
    if (CL_SUCCESS != InfoText(clGetPlatformInfo, platform, cl_platform_info(CL_PLATFORM_VENDOR), strPV)) return;
    console.perr("[OPENCL]:  * Get device ids count...\n");
    cl_uint nDevices = 0;
    if (CL_SUCCESS != clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &nDevices)) return;
    console.perr("[OPENCL]:  * For platform \"%s\", found %u devices...\n", strPN, nDevices);
    if (0 == nDevices) return;
    std::vector<cl_device_id> devices(nDevices);
    if (CL_SUCCESS != clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, nDevices, devices.data(), &nDevices)) return;
    devices.resize(nDevices);
    ___ct.logN(nullptr, "For PLATFORM=%s (VENDOR=%s), %u DEVICES FOUND.", strPN, strPV, nDevices);
    for (cl_device_id device : devices) {
      CAccelerator_Impl* pImpl = new (std::nothrow) CAccelerator_Impl(ordinal + 1, platform, device);
      TQ_BUG_IF(nullptr == pImpl, "Could not allocate accelerator");
      ++ordinal;
      const std::string name = pImpl->name();
      m_mapAcc.emplace_back(name, pImpl);
      console.perr("[OPENCL]: Registered device: \"%40s\"\n", name.c_str());
    }
  }
}

}  // namespace tq_en_opencl
