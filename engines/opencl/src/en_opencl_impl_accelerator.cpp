// One OpenCL device as an accelerator: identity, property collection, capability figures, the
// lazily made context and queue, and the lookup of device memory by host object.
#include "en_opencl_impl_accelerator.h"

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <new>
#include <cstring>
#include <mutex>

#include "acc_image2d.h"
#include "acc_image3d.h"
#include "core_abort.h"
#include "acc_image2d_reader.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_error.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_program.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_accelerator");

namespace tq_en_opencl {

namespace {

enum Kind : uint8_t { kF, kN, kT, kA };

// One device query: the code (OpenCL 2.0 codes by number, since the headers are used at 1.2),
// the property key and how the answer is recorded.
struct SQuery {
  cl_device_info query;
  const char* key;
  Kind kind;
};

constexpr SQuery kQUERIES[] = {
    {0x100D, "ADDRESS_BITS", kN},
    {0x1027, "AVAILABLE", kF},
    {0x103F, "BUILT_IN_KERNELS", kT},
    {0x1028, "COMPILER_AVAILABLE", kN},
    {0x1032, "DOUBLE_FP_CONFIG", kN},
    {0x101B, "SINGLE_FP_CONFIG", kN},
    {0x1026, "ENDIAN_LITTLE", kF},
    {0x1030, "EXTENSIONS", kT},
    {0x1024, "ERROR_CORRECTION_SUPPORT", kF},
    {0x1029, "EXECUTION_CAPABILITIES", kN},
    {0x101E, "GLOBAL_MEM_CACHE_SIZE", kN},
    {0x101C, "GLOBAL_MEM_CACHE_TYPE", kN},
    {0x101D, "GLOBAL_MEM_CACHELINE_SIZE", kN},
    {0x101F, "GLOBAL_MEM_SIZE", kN},
    {0x1054, "GLOBAL_VARIABLE_PREFERRED_TOTAL_SIZE", kN},
    {0x1058, "PREFERRED_PLATFORM_ATOMIC_ALIGNMENT", kN},
    {0x105A, "PREFERRED_LOCAL_ATOMIC_ALIGNMENT", kN},
    {0x1059, "PREFERRED_GLOBAL_ATOMIC_ALIGNMENT", kN},
    {0x1035, "HOST_UNIFIED_MEMORY", kF},
    {0x1041, "IMAGE_MAX_ARRAY_SIZE", kN},
    {0x1040, "IMAGE_MAX_BUFFER_SIZE", kN},
    {0x1016, "IMAGE_SUPPORT", kF},
    {0x1011, "IMAGE2D_MAX_WIDTH", kN},
    {0x1012, "IMAGE2D_MAX_HEIGHT", kN},
    {0x1013, "IMAGE3D_MAX_WIDTH", kN},
    {0x1014, "IMAGE3D_MAX_HEIGHT", kN},
    {0x1015, "IMAGE3D_MAX_DEPTH", kN},
    {0x104B, "IMAGE_BASE_ADDRESS_ALIGNMENT", kN},
    {0x104A, "IMAGE_PITCH_ALIGNMENT", kN},
    {0x103E, "LINKER_AVAILABLE", kN},
    {0x1022, "LOCAL_MEM_TYPE", kN},
    {0x1023, "LOCAL_MEM_SIZE", kN},
    {0x100E, "MAX_READ_IMAGE_ARGS", kN},
    {0x100F, "MAX_WRITE_IMAGE_ARGS", kN},
    {0x100C, "MAX_CLOCK_FREQUENCY", kN},
    {0x1055, "MAX_PIPE_ARGS", kN},
    {0x1002, "MAX_COMPUTE_UNITS", kN},
    {0x1018, "MAX_SAMPLERS", kN},
    {0x1021, "MAX_CONSTANT_ARGS", kN},
    {0x1020, "MAX_CONSTANT_BUFFER_SIZE", kN},
    {0x1010, "MAX_MEM_ALLOC_SIZE", kN},
    {0x1017, "MAX_PARAMETER_SIZE", kN},
    {0x104D, "MAX_GLOBAL_VARIABLE_SIZE", kN},
    {0x1051, "MAX_ON_DEVICE_QUEUES", kN},
    {0x1052, "MAX_ON_DEVICE_EVENTS", kN},
    {0x1004, "MAX_WORK_GROUP_SIZE", kN},
    {0x1003, "MAX_WORK_ITEM_DIMENSIONS", kN},
    {0x1005, "MAX_WORK_ITEM_SIZES", kA},
    {0x1019, "MEM_BASE_ADDR_ALIGN", kN},
    {0x102B, "NAME", kT},
    {0x1036, "NATIVE_VECTOR_WIDTH_CHAR", kN},
    {0x1038, "NATIVE_VECTOR_WIDTH_INT", kN},
    {0x1039, "NATIVE_VECTOR_WIDTH_LONG", kN},
    {0x1037, "NATIVE_VECTOR_WIDTH_SHORT", kN},
    {0x103B, "NATIVE_VECTOR_WIDTH_DOUBLE", kN},
    {0x103C, "NATIVE_VECTOR_WIDTH_HALF", kN},
    {0x103A, "NATIVE_VECTOR_WIDTH_FLOAT", kN},
    {0x103D, "OPENCL_C_VERSION", kT},
    {0x1042, "PARENT_DEVICE", kN},
    {0x1045, "PARTITION_AFFINITY_DOMAIN", kN},
    {0x1043, "PARTITION_MAX_SUB_DEVICES", kN},
    {0x1044, "PARTITION_PROPERTIES", kT},
    {0x1046, "PARTITION_TYPE", kT},
    {0x1056, "PIPE_MAX_ACTIVE_RESERVATIONS", kN},
    {0x1057, "PIPE_MAX_PACKET_SIZE", kN},
    {0x1031, "PLATFORM", kN},
    {0x1049, "PRINTF_BUFFER_SIZE", kN},
    {0x1006, "PREFERRED_VECTOR_WIDTH_CHAR", kN},
    {0x1008, "PREFERRED_VECTOR_WIDTH_INT", kN},
    {0x100B, "PREFERRED_VECTOR_WIDTH_DOUBLE", kN},
    {0x1034, "PREFERRED_VECTOR_WIDTH_HALF", kN},
    {0x1009, "PREFERRED_VECTOR_WIDTH_LONG", kN},
    {0x1007, "PREFERRED_VECTOR_WIDTH_SHORT", kN},
    {0x100A, "PREFERRED_VECTOR_WIDTH_FLOAT", kN},
    {0x1048, "PREFERRED_INTEROP_USER_SYNC", kN},
    {0x102E, "PROFILE", kT},
    {0x1025, "PROFILING_TIMER_RESOLUTION", kN},
    {0x104E, "QUEUE_ON_DEVICE_PROPERTIES", kN},
    {0x102A, "QUEUE_ON_HOST_PROPERTIES", kN},
    {0x1050, "QUEUE_ON_DEVICE_MAX_SIZE", kN},
    {0x104F, "QUEUE_ON_DEVICE_PREFERRED_SIZE", kN},
    {0x1047, "REFERENCE_COUNT", kN},
    {0x1001, "VENDOR_ID", kN},
    {0x1053, "SVM_CAPABILITIES", kN},
    {0x1000, "TYPE", kN},
    {0x102C, "VENDOR", kT},
    {0x102F, "VERSION", kT},
    {0x102D, "DRIVER_VERSION", kT},
};
static_assert(sizeof(kQUERIES) / sizeof(kQUERIES[0]) == 88, "one row per device property");

constexpr size_t kVALUE_SIZE = 4096;

}  // namespace

CAccelerator_Impl::CAccelerator_Impl(uint32_t ordinal, cl_platform_id platform, cl_device_id device)
    : m_platform(platform), m_device(device), m_ordinal(ordinal) {
  m_CollectProperties();
}

// The accelerator releases what it made: its tasks (with their events), the memory objects
// still in its maps, then the queue and the context.
CAccelerator_Impl::~CAccelerator_Impl() {
  if (nullptr != m_queue) clFinish(m_queue);
  for (auto& entry : m_mapTasks) delete entry.second;
  m_mapTasks.clear();
  for (auto& entry : m_mapBuf) clReleaseMemObject(entry.second);
  for (auto& entry : m_mapI2D) clReleaseMemObject(entry.second);
  for (auto& entry : m_mapI3D) clReleaseMemObject(entry.second);
  if (nullptr != m_queue) clReleaseCommandQueue(m_queue);
  if (nullptr != m_context) clReleaseContext(m_context);
}

void CAccelerator_Impl::m_CollectProperties() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::m_CollectProperties");
  // One value buffer for every query; collections run one after another on the detecting thread,
  // the lock only keeps two services of one process from sharing it at once.
  static std::mutex s_lock;
  static unsigned char s_value[kVALUE_SIZE];
  std::lock_guard<std::mutex> guard(s_lock);
  for (const SQuery& row : kQUERIES) {
    std::memset(s_value, 0, sizeof(s_value));
    size_t szOut = 0;
    if (CL_SUCCESS != clGetDeviceInfo(m_device, row.query, kVALUE_SIZE, s_value, &szOut) || szOut > kVALUE_SIZE) {
      ___ct.logI(nullptr, "%s -> N/A", row.key);
      continue;
    }
    switch (row.kind) {
      case kF: {
        const uint8_t v = s_value[0];
        (void)tqcore::PSet<uint8_t>(m_pro, row.key, v);
        ___ct.logI(nullptr, "[1] %s -> %u", row.key, unsigned(v));
        break;
      }
      case kN:
        if (4 == szOut) {
          uint32_t v = 0;
          std::memcpy(&v, s_value, 4);
          (void)tqcore::PSet<uint32_t>(m_pro, row.key, v);
          if (CL_DEVICE_VENDOR_ID == row.query)
            ___ct.logI(nullptr, "[4] %s -> 0x%08x", row.key, v);
          else
            ___ct.logI(nullptr, "[4] %s -> %u", row.key, v);
        } else if (8 == szOut) {
          uint64_t v = 0;
          std::memcpy(&v, s_value, 8);
          (void)tqcore::PSet<uint64_t>(m_pro, row.key, v);
          if (CL_DEVICE_PLATFORM == row.query)
            ___ct.logI(nullptr, "[8] %s -> 0x%" PRIx64, row.key, v);
          else
            ___ct.logI(nullptr, "[8] %s -> %" PRIu64, row.key, v);
        } else {
          TQ_BUG("true", "Unsupported number size");
        }
        break;
      case kT: {
        if (0 == s_value[0]) break;
        s_value[kVALUE_SIZE - 1] = 0;
        const std::string text(reinterpret_cast<const char*>(s_value));
        (void)tqcore::PSet<std::string>(m_pro, row.key, text);
        ___ct.logI(nullptr, "[N] %s -> %s (%zu)", row.key, text.c_str(), szOut);
        break;
      }
      case kA: {
        if (CL_DEVICE_MAX_WORK_ITEM_SIZES != row.query) break;
        uint64_t xyz[3] = {0, 0, 0};
        std::memcpy(xyz, s_value, sizeof(xyz));
        (void)tqcore::PSet<uint64_t>(m_pro, "MAX_WORK_ITEM_SIZE_X", xyz[0]);
        (void)tqcore::PSet<uint64_t>(m_pro, "MAX_WORK_ITEM_SIZE_Y", xyz[1]);
        (void)tqcore::PSet<uint64_t>(m_pro, "MAX_WORK_ITEM_SIZE_Z", xyz[2]);
        ___ct.logI(nullptr, "[A] %s -> %" PRIu64 "/%" PRIu64 "/%" PRIu64 " (%zu)", row.key, xyz[0], xyz[1], xyz[2], szOut);
        break;
      }
      default:
        TQ_BUG("true", "Unsupported property type");
    }
  }
}

std::string CAccelerator_Impl::name() {
  auto& console = tqcore::CConsole::GetInstance();
  char strPN[256] = {0};
  char strDN[256] = {0};
  cl_int status = InfoText(clGetPlatformInfo, m_platform, cl_platform_info(CL_PLATFORM_NAME), strPN);
  if (CL_SUCCESS != status) {
    strPN[0] = 0;
    console.perr("[OPENCL]: ERROR: clGetPlatformInfo(m_platform,CL_PLATFORM_NAME , sizeof(strPN), strPN, &szOut) -> %d\n", status);
  }
  status = InfoText(clGetDeviceInfo, m_device, cl_device_info(CL_DEVICE_NAME), strDN);
  if (CL_SUCCESS != status) {
    strDN[0] = 0;
    console.perr("[OPENCL]: ERROR: clGetDeviceInfo ( m_device, CL_DEVICE_NAME , sizeof(strDN), strDN, &szOut) -> %d\n", status);
  }
  return tqcore::join({std::to_string(m_ordinal), tqcore::trim(strPN), tqcore::trim(strDN)}, "/");
}

std::string CAccelerator_Impl::deviceName() {
  char strDN[256] = {0};
  if (CL_SUCCESS != InfoText(clGetDeviceInfo, m_device, cl_device_info(CL_DEVICE_NAME), strDN)) return std::string();
  return strDN;
}

tqcore::CProperties& CAccelerator_Impl::properties(tqcore::CProperties& out) {
  out = m_pro;
  return out;
}

bool CAccelerator_Impl::isGPU() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::isGPU");
  const char* pStr = "TYPE";
  TQ_BUG_IF(!m_pro.contains(pStr), "Required property missing");
  return uint64_t(CL_DEVICE_TYPE_GPU) == tqcore::PGet<uint64_t>(m_pro, pStr, 0);
}

uint64_t CAccelerator_Impl::memorySize() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::memorySize");
  const char* pStr = "GLOBAL_MEM_SIZE";
  TQ_BUG_IF(!m_pro.contains(pStr), "Required property missing");
  return tqcore::PGet<uint64_t>(m_pro, pStr, 0);
}

int32_t CAccelerator_Impl::performanceIndex() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::performanceIndex");
  if (0 != m_performanceIndex) return int32_t(m_performanceIndex);
  static const char* const apStr[] = {"MAX_WORK_ITEM_SIZE_X", "MAX_WORK_ITEM_SIZE_Y", "MAX_WORK_ITEM_SIZE_Z",
                                      "MAX_COMPUTE_UNITS",    "MAX_WORK_GROUP_SIZE",  "MAX_CLOCK_FREQUENCY",
                                      "HOST_UNIFIED_MEMORY"};
  for (const char* key : apStr) {
    char message[128];
    std::snprintf(message, sizeof(message), "Required property missing: %s", key);
    if (!m_pro.contains(key)) TQ_BUG("!m_pro.contains(apStr[k])", message);
  }
  const uint64_t x = tqcore::PGet<uint64_t>(m_pro, apStr[0], 0);
  const uint64_t y = tqcore::PGet<uint64_t>(m_pro, apStr[1], 0);
  const uint64_t z = tqcore::PGet<uint64_t>(m_pro, apStr[2], 0);
  const uint32_t cu = tqcore::PGet<uint32_t>(m_pro, apStr[3], 0);
  uint64_t wg = tqcore::PGet<uint64_t>(m_pro, apStr[4], 0);
  const uint32_t clk = tqcore::PGet<uint32_t>(m_pro, apStr[5], 0);
  const uint8_t hum = tqcore::PGet<uint8_t>(m_pro, apStr[6], 0);
  m_performanceIndex = PerformanceIndex(isGPU(), hum, clk, cu, x, y, z, wg);
  return int32_t(m_performanceIndex);
}

uint32_t PerformanceIndex(bool gpu, uint8_t hum, uint32_t clk, uint32_t cu, uint64_t x, uint64_t y, uint64_t z,
                          uint64_t wg) {
  if (0 == wg) wg = 1;
  const uint64_t clock = gpu ? (0 == hum ? uint64_t(clk) * 100 : uint64_t(clk) * 10) : uint64_t(clk);
  return uint32_t(clock + x / wg + y / wg + z / wg + cu);
}

bool CAccelerator_Impl::m_CheckCreateContextAndQueue() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::m_CheckCreateContextAndQueue");
  TQ_BUG_IF(nullptr == m_platform, "Invalid platform");
  TQ_BUG_IF(nullptr == m_device, "Invalid device");
  auto& console = tqcore::CConsole::GetInstance();
  if (nullptr == m_context) {
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, cl_context_properties(m_platform), 0};
    cl_int status = CL_SUCCESS;
    m_context = clCreateContext(props, 1, &m_device, nullptr, nullptr, &status);
    if (CL_SUCCESS != status) {
      console.perr("[OPENCL]: Context creation error %d !\n", status);
      return false;
    }
  }
  if (nullptr != m_queue) return true;
  cl_int status = CL_SUCCESS;
  m_queue = clCreateCommandQueue(m_context, m_device, 0, &status);
  if (CL_SUCCESS != status) {
    console.perr("[OPENCL]: CommandQueue creation error %d!\n", status);
    return false;
  }
  return true;
}

cl_mem CAccelerator_Impl::memFrom(const tqcore::CBuffer& obj) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::memFrom");
  auto it = m_mapBuf.find(obj.id());
  if (m_mapBuf.end() == it) TQ_BUG("0 == m_mapBuf.count(obj.id())", "No buffer");
  return m_mapBuf.end() == it ? nullptr : it->second;
}

cl_mem CAccelerator_Impl::memFrom(const tqacc::CImage2D& obj) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::memFrom");
  auto it = m_mapI2D.find(obj.id());
  if (m_mapI2D.end() == it) TQ_BUG("0 == m_mapI2D.count(obj.id())", "No image 2D");
  return m_mapI2D.end() == it ? nullptr : it->second;
}

cl_mem CAccelerator_Impl::memFrom(const tqacc::CImage3D& obj) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::memFrom");
  auto it = m_mapI3D.find(obj.id());
  if (m_mapI3D.end() == it) TQ_BUG("0 == m_mapI3D.count(obj.id())", "No image 3D");
  return m_mapI3D.end() == it ? nullptr : it->second;
}

bool CAccelerator_Impl::reserved38() {
  (void)m_CheckCreateContextAndQueue();
  return false;
}

bool CAccelerator_Impl::reserved39() {
  (void)m_CheckCreateContextAndQueue();
  return false;
}

tqacc::CAcceleratorTask* CAccelerator_Impl::taskByID(uint32_t) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::taskByID");
  TQ_BUG("true", "EXPLICIT ABORT");
  return nullptr;
}

// ---- memory objects

cl_image_format CAccelerator_Impl::formatForImage(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::formatForImage");
  switch (image.info().type) {
    case tqacc::RGB16:
      return {CL_RGB, CL_UNORM_SHORT_565};
    case tqacc::GRAY8:
      return {CL_A, CL_UNSIGNED_INT8};
    case tqacc::GRAY16:
      return {CL_A, CL_UNSIGNED_INT16};
    case tqacc::RGB24:
    case tqacc::BGR24:
      return {CL_RGB, CL_UNSIGNED_INT8};
    case tqacc::RGBA:
      return {CL_BGRA, CL_UNORM_INT8};
    case tqacc::ABGR:
      return {kCL_ABGR, CL_UNSIGNED_INT8};
    case tqacc::REAL32:
    case tqacc::REAL64:
      return {CL_A, CL_FLOAT};
    case tqacc::CPXF32:
    case tqacc::CPXF64:
      return {CL_RG, CL_FLOAT};
    case tqacc::CPXI16:
      return {CL_RG, CL_SIGNED_INT16};
    case tqacc::CPXU16:
      return {CL_RG, CL_UNSIGNED_INT16};
    case tqacc::CPXI32:
      return {CL_RG, CL_SIGNED_INT32};
    case tqacc::CPXU32:
      return {CL_RG, CL_UNSIGNED_INT32};
    case tqacc::RGBF32:
      return {CL_RGB, CL_FLOAT};
    default:
      TQ_BUG("true", "Unsupported pixel type");
      return {0, 0};
  }
}

cl_image_desc CAccelerator_Impl::descriptorForImage(const tqacc::CImage2D& image, bool hostPixels) {
  tqcore::CConsole::GetInstance().perr("[DESCRIPTOR-FOR-IMAGE]: ID=%u %zux%zu D=%u\n", image.id(),
                                       size_t(image.widthInPixel()), size_t(image.heightInPixel()),
                                       unsigned(image.info().uDepthInBytes));
  cl_image_desc desc{};
  desc.image_type = CL_MEM_OBJECT_IMAGE2D;
  desc.image_width = size_t(image.widthInPixel());
  desc.image_height = size_t(image.heightInPixel());
  desc.image_depth = 1;
  desc.image_array_size = 1;
  desc.image_row_pitch = hostPixels ? size_t(image.widthInPixel()) * image.info().uDepthInBytes : 0;
  return desc;
}

namespace {
// A bad format (after an "Unsupported pixel type" report that returned) makes no image.
bool IsFormat(const cl_image_format& format) { return 0 != format.image_channel_order; }
}  // namespace

uint32_t CAccelerator_Impl::gpuPutBuffer(const tqcore::CBuffer& buf) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutBuffer");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (buf.id() == tqcore::CBuffer::kINVALID_ID) {
    TQ_BUG("buf.id() == tqcore::CBuffer::kINVALID_ID", "Invalid ID");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuPutBuffer]: ID=%u ...\n", unsigned(buf.id()));
  if (0 == m_mapBuf.count(buf.id())) {
    tqcore::CUnsafeBufferReader reader(buf);
    void* pHost = reader.isNIL() ? nullptr : const_cast<unsigned char*>(reader.unsafeBytePtrAt(0));
    cl_int rc = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(m_context, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, size_t(buf.capacityInBytes()), pHost,
                                &rc);
    if (CL_SUCCESS != rc) {
      console.perr("[OPENCL]: [gpuPutBuffer]: FAILURE (E=%s)\n", ErrorName(rc));
      return 0;
    }
    m_mapBuf[buf.id()] = mem;
  }
  return m_TaskStore(new CAT_BufferWr(buf, m_mapBuf[buf.id()], m_queue));
}

uint32_t CAccelerator_Impl::gpuPutEmptyBuffer(const tqcore::CBuffer& buf) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutEmptyBuffer");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (buf.id() == tqcore::CBuffer::kINVALID_ID) {
    TQ_BUG("buf.id() == tqcore::CBuffer::kINVALID_ID", "Invalid ID");
    return 0;
  }
  if (0 == buf.capacityInBytes()) {
    TQ_BUG("0 == buf.capacityInBytes()", "Buffer capacity cannot be 0");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuPutEmptyBuffer]: Buffer (id=%u)\n", unsigned(buf.id()));
  tqcore::CUnsafeBufferReader reader(buf);
  console.perr("[OPENCL]: [gpuPutEmptyBuffer]:    ... with internal address %p\n",
               static_cast<const void*>(reader.isNIL() ? nullptr : reader.unsafeBytePtrAt(0)));
  if (0 != m_mapBuf.count(buf.id())) return 0;
  cl_int rc = CL_SUCCESS;
  cl_mem mem = clCreateBuffer(m_context, CL_MEM_READ_WRITE, size_t(buf.capacityInBytes()), nullptr, &rc);
  if (CL_SUCCESS != rc)
    console.perr("[OPENCL]: [gpuPutEmptyBuffer]: FAILURE (E=%s)\n", ErrorName(rc));
  else
    m_mapBuf[buf.id()] = mem;
  return 0;
}

uint32_t CAccelerator_Impl::gpuGetBuffer(tqcore::CBuffer& buf) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuGetBuffer");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (buf.id() == tqcore::CBuffer::kINVALID_ID) {
    TQ_BUG("buf.id() == tqcore::CBuffer::kINVALID_ID", "Invalid ID");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuGetBuffer]: ID=%u ...\n", unsigned(buf.id()));
  if (0 != m_mapBuf.count(buf.id())) {
    console.perr("[OPENCL]: [gpuGetBuffer]:  Found in map.\n");
  } else {
    console.perr("[OPENCL]: [gpuGetBuffer]:  Adding to map...\n");
    cl_int rc = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(m_context, CL_MEM_READ_WRITE, size_t(buf.capacityInBytes()), nullptr, &rc);
    if (CL_SUCCESS != rc) {
      console.perr("[OPENCL]: [gpuGetBuffer]: FAILURE (E=%s)\n", ErrorName(rc));
      return 0;
    }
    m_mapBuf[buf.id()] = mem;
  }
  return m_TaskStore(new CAT_BufferRd(buf, m_mapBuf[buf.id()], m_queue));
}

uint32_t CAccelerator_Impl::gpuMapBuffer(uint64_t szSizeInBytes, uint32_t mode, tqcore::CBuffer& bufout) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuMapBuffer");
  if (!m_CheckCreateContextAndQueue()) return 0;
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuMapBuffer]: szSizeInBytes=%zu mode=%u %s\n", size_t(szSizeInBytes), mode,
               bufout.isNIL() ? "NIL" : "NOT-NIL");
  if (!bufout.isNIL()) {
    TQ_BUG("!bufout.isNIL()", "Output buffer shall be NIL");
    return 0;
  }
  if (0 == szSizeInBytes) {
    TQ_BUG("0 == szSizeInBytes", "Allocation size shall not be 0");
    return 0;
  }
  cl_int rc = CL_SUCCESS;
  cl_mem mem = clCreateBuffer(m_context, MapModeCreationFlags(mode), size_t(szSizeInBytes), nullptr, &rc);
  if (CL_SUCCESS != rc) {
    console.perr("[OPENCL]: [gpuMapBuffer]: FAILURE (E=%s)\n", ErrorName(rc));
    return 0;
  }
  console.perr("[OPENCL]: [gpuMapBuffer]:   Buffers in map: %zu\n", m_mapBuf.size());
  // One more than the largest id in the map, ids taken as 32-bit values.
  uint32_t nextid = 1;
  if (!m_mapBuf.empty()) {
    uint32_t largest = 0;
    for (const auto& entry : m_mapBuf) largest = std::max(largest, uint32_t(entry.first));
    nextid = largest + 1;
  }
  bufout.setID(nextid);
  console.perr("[OPENCL]: [gpuMapBuffer]: Registering buffer id=%u in internal map...\n", nextid);
  if (0 != m_mapBuf.count(nextid)) {
    clReleaseMemObject(mem);
    TQ_BUG("0 != m_mapBuf.count(nextid)", "ID already in map");
    return 0;
  }
  m_mapBuf[nextid] = mem;
  console.perr("[OPENCL]: [gpuMapBuffer]: Buffer id=%u registered (count=%zu)\n", nextid, m_mapBuf.size());
  return m_TaskStore(new CAT_BufferMap(bufout, szSizeInBytes, mode, mem, m_queue));
}

uint32_t CAccelerator_Impl::gpuUnmapBuffer(tqcore::CBuffer& buf) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuUnmapBuffer");
  if (!m_CheckCreateContextAndQueue() || buf.isNIL()) return 0;
  auto it = m_mapBuf.find(buf.id());
  if (m_mapBuf.end() == it) {
    TQ_BUG("0 == m_mapBuf.count(buf.id())", "Buffer not in map");
    return 0;
  }
  return m_TaskStore(new CAT_MemUnmap<tqcore::CBuffer>(buf, it->second, m_queue));
}

uint32_t CAccelerator_Impl::gpuPutImage(const tqacc::CImage2D& img) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutImage");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (img.id() == tqacc::CImage2D::kINVALID_ID) {
    TQ_BUG("img.id() == tqacc::CImage2D::kINVALID_ID", "Invalid ID");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuPutImage]: id=%u ...\n", img.id());
  if (0 != m_mapI2D.count(img.id())) {
    console.perr("[OPENCL]: [gpuPutImage]:   Found in map.\n");
  } else {
    console.perr("[OPENCL]: [gpuPutImage]:   Not found in map, registering...\n");
    tqacc::CImage2DReader reader(img);
    auto pixel = reader.scanlineAt(0, 0);
    void* pHost = nullptr;
    if (pixel.isError()) (void)pixel.error();
    else pHost = const_cast<unsigned char*>(pixel.get());
    const cl_image_format format = formatForImage(img);
    if (!IsFormat(format)) return 0;
    const cl_image_desc desc = descriptorForImage(img, true);
    cl_int rc = CL_SUCCESS;
    cl_mem mem = clCreateImage(m_context, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, &format, &desc, pHost, &rc);
    if (CL_SUCCESS != rc) {
      console.perr("[OPENCL]: [gpuPutImage]: FAILURE (E=%s)\n", ErrorName(rc));
      return 0;
    }
    m_mapI2D[img.id()] = mem;
  }
  return m_TaskStore(new CAT_ImageWr(img, m_mapI2D[img.id()], m_queue));
}

uint32_t CAccelerator_Impl::gpuPutEmptyImage(const tqacc::CImage2D& img) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutEmptyImage");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (img.id() == tqacc::CImage2D::kINVALID_ID) {
    TQ_BUG("img.id() == tqacc::CImage2D::kINVALID_ID", "Invalid ID");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuPutEmptyImage]: id=%u ...\n", img.id());
  if (0 != m_mapI2D.count(img.id())) {
    console.perr("[OPENCL]: [gpuPutEmptyImage]:   Found in map.\n");
    return 0;
  }
  const cl_image_format format = formatForImage(img);
  if (!IsFormat(format)) return 0;
  const cl_image_desc desc = descriptorForImage(img, false);
  cl_int rc = CL_SUCCESS;
  cl_mem mem = clCreateImage(m_context, CL_MEM_READ_WRITE, &format, &desc, nullptr, &rc);
  if (CL_SUCCESS != rc)
    console.perr("[OPENCL]: [gpuPutEmptyImage]: FAILURE (E=%s)\n", ErrorName(rc));
  else
    m_mapI2D[img.id()] = mem;
  return 0;
}

uint32_t CAccelerator_Impl::gpuGetImage(tqacc::CImage2D& img) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuGetImage");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (img.id() == tqacc::CImage2D::kINVALID_ID) {
    TQ_BUG("img.id() == tqacc::CImage2D::kINVALID_ID", "Invalid ID");
    return 0;
  }
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("[OPENCL]: [gpuGetImage]: ID=%u ...\n", img.id());
  if (0 == m_mapI2D.count(img.id())) {
    const cl_image_format format = formatForImage(img);
    if (!IsFormat(format)) return 0;
    const cl_image_desc desc = descriptorForImage(img, false);
    cl_int rc = CL_SUCCESS;
    cl_mem mem = clCreateImage(m_context, CL_MEM_READ_WRITE, &format, &desc, nullptr, &rc);
    if (CL_SUCCESS != rc) {
      console.perr("[OPENCL]: [gpuGetImage]: FAILURE (E=%s)\n", ErrorName(rc));
      return 0;
    }
    m_mapI2D[img.id()] = mem;
  }
  return m_TaskStore(new CAT_ImageRd(img, m_mapI2D[img.id()], m_queue));
}

tqcore::CExpected<bool> CAccelerator_Impl::gpuReleaseMem(const tqcore::CBuffer& buffer) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuReleaseMem");
  auto it = m_mapBuf.find(buffer.id());
  if (m_mapBuf.end() == it) return TQ_ERROR("Buffer not in map");
  clReleaseMemObject(it->second);
  m_mapBuf.erase(it);
  return true;
}
tqcore::CExpected<bool> CAccelerator_Impl::gpuReleaseMem(const tqacc::CImage3D& stack) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuReleaseMem");
  auto it = m_mapI3D.find(stack.id());
  if (m_mapI3D.end() == it) return TQ_ERROR("Image3d not in map");
  clReleaseMemObject(it->second);
  m_mapI3D.erase(it);
  return true;
}
tqcore::CExpected<bool> CAccelerator_Impl::gpuReleaseMem(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuReleaseMem");
  auto it = m_mapI2D.find(image.id());
  if (m_mapI2D.end() == it) return TQ_ERROR("Image2d not in map");
  clReleaseMemObject(it->second);
  m_mapI2D.erase(it);
  return true;
}

// ---- programs

tqcore::CExpected<tqacc::CAcceleratorProgram*> CAccelerator_Impl::gpuCreateProgram(const std::string& source,
                                                                                   const std::string&,
                                                                                   const tqcore::CProperties& options) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuCreateProgram");
  if (!m_CheckCreateContextAndQueue()) return TQ_ERROR("Context/Queue error");
  const char* pSource = source.c_str();
  cl_int rc = CL_SUCCESS;
  cl_program program = clCreateProgramWithSource(m_context, 1, &pSource, nullptr, &rc);
  if (CL_SUCCESS != rc) return TQ_ERROR("Could not create program");
  auto* pPrg = new (std::nothrow) CAcceleratorProgram_Impl(m_context, program);
  if (nullptr == pPrg) {
    clReleaseProgram(program);
    return TQ_ERROR("Could not allocate program");
  }
  std::vector<std::pair<std::string, uint32_t>> keys;
  options.keys(keys);
  std::vector<std::string> words;
  for (const auto& key : keys) words.push_back(key.first);
  tqcore::CExpected<bool> compiled = pPrg->compile(tqcore::join(words, " "));
  if (compiled.isError()) {
    delete pPrg;
    return compiled.error();
  }
  pPrg->setID(++m_programCounter);
  pPrg->setAccelerator(this);
  return static_cast<tqacc::CAcceleratorProgram*>(pPrg);
}

tqcore::CExpected<bool> CAccelerator_Impl::gpuReleaseProgram(tqacc::CAcceleratorProgram*) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuReleaseProgram");
  return TQ_ERROR("Not implemented");
}

// ---- tasks

uint32_t CAccelerator_Impl::m_TaskStore(tqacc::CAcceleratorTask* pTask) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::m_TaskStore");
  if (nullptr == pTask) {
    TQ_BUG("nullptr == pTask", "Task pointer is NULL");
    return 0;
  }
  pTask->setID(++m_taskCounter);
  m_mapTasks[pTask->id()] = pTask;
  TQ_BUG_IF(tqacc::CAcceleratorTask::kINVALID_ID == pTask->id(), "Invalid ID");
  return pTask->id();
}

uint32_t CAccelerator_Impl::gpuPutProgram(tqacc::CAcceleratorProgram& prg, const std::string& kernel,
                                          const tqacc::SKernelRange& range) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutProgram");
  if (!m_CheckCreateContextAndQueue()) return 0;
  if (prg.id() == tqacc::CAcceleratorProgram::kINVALID_ID) {
    TQ_BUG("prg.id() == tqacc::CAcceleratorProgram::kINVALID_ID", "Invalid ID");
    return 0;
  }
  tqcore::CConsole::GetInstance().perr("[OPENCL]: [gpuPutProgram]: ID=%u ...\n", prg.id());
  std::unique_ptr<CAT_Kernel> task(new CAT_Kernel(dynamic_cast<CAcceleratorProgram_Impl*>(&prg), kernel, range, m_queue));
  return m_TaskStore(task.release());
}

uint32_t CAccelerator_Impl::gpuPutCustomTask(const std::function<void()>& work) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuPutCustomTask");
  return m_TaskStore(new CAT_CustomCpu(work, m_queue));
}

// ---- jobs

tqcore::CExpected<bool> CAccelerator_Impl::gpuRunJob(const tqacc::CAcceleratorJob& job) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::gpuRunJob");
  if (!m_CheckCreateContextAndQueue()) return TQ_ERROR("Queue error");
  if (job.isEmpty()) return TQ_ERROR("Empty job");
  m_jobs.push(job);
  return true;
}

namespace {
// monitor calls of every accelerator of the process.
uint64_t s_monitorCalls = 0;
}  // namespace

void CAccelerator_Impl::monitor() {
  TQ_TRACE_SCOPE("tq_en_opencl::CAccelerator_Impl::monitor");
  if (!m_jobs.empty()) {
    auto& console = tqcore::CConsole::GetInstance();
    tqacc::CAcceleratorJob job = m_jobs.front();
    m_jobs.pop();
    jobMakeStart(job);
    const std::vector<uint32_t> ids = job.tasks();
    console.perr("[OPENCL]: STARTING JOB EXECUTION...\n");
    tqacc::CAcceleratorTask* pPrev = nullptr;
    bool failed = false;
    for (const uint32_t id : ids) {
      if (failed) break;
      auto it = m_mapTasks.find(id);
      if (m_mapTasks.end() == it) {
        pPrev = nullptr;
        continue;
      }
      tqacc::CAcceleratorTask* pTaskCur = it->second;
      if (nullptr == pTaskCur) {
        TQ_BUG("nullptr == pTaskCur", "Task pointer is NULL");
        pPrev = nullptr;
        continue;
      }
      std::vector<tqacc::CAcceleratorTask*> previous;
      if (nullptr != pPrev) previous.push_back(pPrev);
      const std::string taskName = pTaskCur->name();
      console.perr("[OPENCL]: Now running task \"%s\"...\n", taskName.c_str());
      tqcore::CExpected<bool> ran = pTaskCur->run(previous);
      if (ran.isError()) {
        console.perr("[OPENCL]: E=%s\n", ran.error().messageOnly());
        failed = true;
      }
      console.perr("[OPENCL]:   Task \"%s\" done.\n", taskName.c_str());
      pPrev = pTaskCur;
    }
    // Wait for the last command; one that ended with an error status ends the wait too.
    if (!failed && nullptr != pPrev) {
      auto* pLast = dynamic_cast<CAcceleratorTask_Impl*>(pPrev);
      while (nullptr == pLast ? !pPrev->isCompleted() : !pLast->isDone()) clFinish(m_queue);
      if (nullptr != pLast && pLast->hasFailed())
        console.perr("[OPENCL]: E=Task \"%s\" ended with an error status\n", pPrev->name().c_str());
    }
    console.perr("[OPENCL]: JOB EXECUTION DONE.\n");
    jobMakeComplete(job);
  }
  if (0 == ++s_monitorCalls % 10) ___ct.logI(nullptr, "[OPENCL]: Monitoring Accelerator Jobs ...");
}

}  // namespace tq_en_opencl
