#pragma once
// Shared set-up of the OpenCL engine tests: the service made through the plug-in's entry points,
// and the facts of the machine's OpenCL installation as clinfo reports them.
#include <CL/cl.h>

#include <string>
#include <vector>

#include "acc_service_engine_loader.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator.h"
#include "en_opencl_impl_accelerator_opencl.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace enopencltest {

// True when the loader finds at least one platform with a device.
inline bool HasDevice() {
  cl_uint count = 0;
  if (CL_SUCCESS != clGetPlatformIDs(0, nullptr, &count) || 0 == count) return false;
  std::vector<cl_platform_id> ids(count);
  if (CL_SUCCESS != clGetPlatformIDs(count, ids.data(), &count)) return false;
  for (cl_platform_id id : ids) {
    cl_uint n = 0;
    if (CL_SUCCESS == clGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &n) && n > 0) return true;
  }
  return false;
}

// The service for the duration of a test: initialised by the plug-in's entry point, torn down
// at the end.
class CServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDevice()) GTEST_SKIP() << "no OpenCL platform with a device";
    tq_acc_plugin_init();
    ASSERT_NE(nullptr, tq_en_opencl::gpOpenCL);
  }
  void TearDown() override { tq_acc_plugin_teardown(); }
  tq_en_opencl::COpenCL_Impl& service() { return *tq_en_opencl::gpOpenCL; }
  // The framework's services (registries) for the duration of the test.
  tqacc::CCSEngineLoader m_loader;
};

// The service with its first accelerator at hand.
class CDeviceFixture : public CServiceFixture {
 protected:
  void SetUp() override {
    CServiceFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> names;
    ASSERT_TRUE(service().acceleratorNames(names));
    pAcc = dynamic_cast<tq_en_opencl::CAccelerator_Impl*>(service().accelerator(names[0]));
    ASSERT_NE(nullptr, pAcc);
  }
  tq_en_opencl::CAccelerator_Impl* pAcc = nullptr;
};

}  // namespace enopencltest
