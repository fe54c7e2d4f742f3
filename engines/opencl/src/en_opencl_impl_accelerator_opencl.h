#pragma once
// The OpenCL accelerator service: one accelerator per detected device, listed by name.
#include <string>
#include <utility>
#include <vector>

#include "acc_service_accelerators.h"

namespace tqacc {
class CAbstractAccelerator;
}

namespace tq_en_opencl {

class COpenCL_Impl : public tqacc::COpenCL {
 public:
  COpenCL_Impl() = default;
  COpenCL_Impl(const COpenCL_Impl&) = delete;
  COpenCL_Impl& operator=(const COpenCL_Impl&) = delete;
  ~COpenCL_Impl() override;

  bool reserved02() override { return false; }
  // The accelerator of that name (a name from acceleratorNames); owned by the service.
  tqacc::CAbstractAccelerator* accelerator(const std::string& name) override;
  // Appends every name, in detection order, without clearing names; true when any is listed.
  bool acceleratorNames(std::vector<std::string>& names) override;
  // Runs every accelerator's monitor, in detection order.
  void monitor() override;

  // Number of accelerators (fixed after detection).
  size_t acceleratorCount() const { return m_mapAcc.size(); }
  // Fills the accelerator list once, at plug-in init.
  void detect();

 private:
  // Name and accelerator, in detection order: callers keep positions in the list, so the order
  // is fixed for the service's life (the list never changes after detection).
  std::vector<std::pair<std::string, tqacc::CAbstractAccelerator*>> m_mapAcc;
};

}  // namespace tq_en_opencl
