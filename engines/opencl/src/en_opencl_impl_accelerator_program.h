#pragma once
// A program built from OpenCL C source on one accelerator's context, with every kernel of the
// source ready by name and arguments bound by host object or by typed value.
#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "acc_accelerator_program.h"

namespace tq_en_opencl {

class CAccelerator_Impl;

class CAcceleratorProgram_Impl : public tqacc::CAcceleratorProgram {
 public:
  CAcceleratorProgram_Impl(cl_context context, cl_program program);
  // Releases the kernels and the program.
  ~CAcceleratorProgram_Impl() override;

  bool isNIL() const override { return nullptr == m_program; }
  bool hasKernels() const override { return m_kernelsReady; }
  uint32_t reserved04() const override { return 0; }
  void setArgument(const std::string& kernel, uint32_t index, const std::string& typeName, const void* pData,
                   uint64_t size) override;
  void setArgument(const std::string& kernel, uint32_t index, const tqcore::CBuffer& buffer) override;
  void setArgument(const std::string& kernel, uint32_t index, const tqacc::CImage3D& stack) override;
  void setArgument(const std::string& kernel, uint32_t index, const tqacc::CImage2D& image) override;
  // Builds for every device of the context; a build failure returns the whole build log.
  tqcore::CExpected<bool> compile(const std::string& options) override;

  tqcore::CExpected<uint32_t> createKernels();
  // The kernel of that name (a bug report "No kernel" when the program has none).
  cl_kernel kernelByName(const std::string& strName);
  void setAccelerator(CAccelerator_Impl* pAcc) { m_pAccImpl = pAcc; }

 private:
  template <typename T>
  void setMemArgument(const std::string& kernel, uint32_t index, const T& object, const char* kind);

  cl_context m_context;
  cl_program m_program;
  std::unordered_map<std::string, cl_kernel> m_mapKernels;
  bool m_kernelsReady = false;
  CAccelerator_Impl* m_pAccImpl = nullptr;
};

// The whole build log of a program for a device (read after asking its length).
std::string BuildLog(cl_program program, cl_device_id device);

}  // namespace tq_en_opencl
