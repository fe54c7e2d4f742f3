#include "acc_service_hd_registry_inspector_factory.h"

#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_hd_registry_inspector_factory");

#include "acc_service_hd_registry_factory_impl.h"

TQACC_HD_FACTORY_REGISTRY(CCSHDInspectorFactoryRegistry, CHDInspectorFactory, CHDInspector, "Unsupported resource type")
