#pragma once
// The accelerator services: core-service types through which the system reaches the devices
// of a plug-in without linking against it. The library fixes their type names and the order of
// their operations; a plug-in implements and registers them.
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_service.h"

namespace tqacc {

class CAbstractAccelerator;

// The shape both services share (after the destructor and type()).
class TQACC_API CAbstractAcceleratorService : public tqcore::CCoreService {
 public:
  ~CAbstractAcceleratorService() override;
  // Kept for its place in the interface.
  virtual bool reserved02() = 0;
  // The device of that name, owned by the service.
  virtual CAbstractAccelerator* accelerator(const std::string& name) = 0;
  // Appends the names of the available devices; use the list only when true.
  virtual bool acceleratorNames(std::vector<std::string>& names) = 0;
  // Lets every device advance its pending work.
  virtual void monitor() = 0;
};

class TQACC_API COpenCL : public CAbstractAcceleratorService {
 public:
  ~COpenCL() override;
  static const char* Type() { return "tqacc::COpenCL"; }
  const char* type() const override { return Type(); }
};

class TQACC_API COpenGL : public CAbstractAcceleratorService {
 public:
  ~COpenGL() override;
  static const char* Type() { return "tqacc::COpenGL"; }
  const char* type() const override { return Type(); }
};

}  // namespace tqacc
