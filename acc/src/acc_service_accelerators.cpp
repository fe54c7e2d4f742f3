#include "acc_service_accelerators.h"

namespace tqacc {

CAbstractAcceleratorService::~CAbstractAcceleratorService() = default;
COpenCL::~COpenCL() = default;
COpenGL::~COpenGL() = default;

}  // namespace tqacc
