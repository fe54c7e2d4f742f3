#include <new>

#include "core_trace.h"
#include "io_h5_factories.h"
#include "io_h5_inspector.h"

TQ_TRACE_MODULE("io_h5_factory_inspector");

namespace tqioh5 {

tqacc::CHDInspector* CHDIFactoryHDF5::create(const tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tqioh5::CHDIFactoryHDF5::create");
  return new (std::nothrow) CH5InspectorSO(this);
}

}  // namespace tqioh5
