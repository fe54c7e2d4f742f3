#include "acc_service_hd_registry_node_converter_factory.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_hd_registry_node_converter_factory");

#include "acc_service_hd_registry_factory_impl.h"

TQACC_HD_FACTORY_REGISTRY(CCSHDNodeConverterFactoryRegistry, CHDNodeConverterFactory, CHDNodeConverter, "Unsupported file type")
