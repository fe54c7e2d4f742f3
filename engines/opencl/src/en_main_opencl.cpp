// Entry points of the OpenCL engine plug-in: the accelerator service is made, registered and
// filled at init, and unregistered and deleted at teardown.
#include <new>

#include "core_service_manager.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_opencl.h"

TQ_TRACE_MODULE("en_main_opencl");

namespace tq_en_opencl {
COpenCL_Impl* gpOpenCL = nullptr;
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  using tq_en_opencl::gpOpenCL;
  gpOpenCL = new (std::nothrow) tq_en_opencl::COpenCL_Impl();
  if (nullptr == gpOpenCL) return;
  auto& csm = tqcore::CCoreServiceManager::GetInstance();
  auto registered = csm.registerService(*gpOpenCL);
  if (registered.isError()) ___ct.logE(nullptr, "%s E=%s", "csm.registerService(*gpOpenCL)", registered.error().message());
  gpOpenCL->detect();
}

extern "C" __attribute__((visibility("default"))) void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  using tq_en_opencl::gpOpenCL;
  if (nullptr == gpOpenCL) return;
  auto& csm = tqcore::CCoreServiceManager::GetInstance();
  auto unregistered = csm.unregisterService(gpOpenCL->type());
  if (unregistered.isError())
    ___ct.logE(nullptr, "%s E=%s", "csm.unregisterService(gpOpenCL->type())", unregistered.error().message());
  delete gpOpenCL;
  gpOpenCL = nullptr;
}
