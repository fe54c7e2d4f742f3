#include <new>
#include <string>

#include "core_property_io.h"
#include "core_trace.h"
#include "io_h5_factories.h"
#include "io_h5_node_converter.h"

TQ_TRACE_MODULE("io_h5_factory_node_converter");

namespace tqioh5 {

tqacc::CHDNodeConverter* CHDNCFactoryHDF5::create(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioh5::CHDNCFactoryHDF5::create");
  const std::string filename = tqcore::PGet<std::string>(properties, "filename", "");
  return new (std::nothrow) CH5NodeConverterSO(this, filename.c_str());
}

}  // namespace tqioh5
