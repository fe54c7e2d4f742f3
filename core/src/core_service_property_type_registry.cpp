#include "core_service_property_type_registry.h"

#include <new>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_property_type_registry");

namespace tqcore {

struct CCSPropertyTypeRegistry::Impl {
  unsigned char unused = 0;
};

CCSPropertyTypeRegistry::CCSPropertyTypeRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSPropertyTypeRegistry::CCSPropertyTypeRegistry");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSPropertyTypeRegistry::~CCSPropertyTypeRegistry() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

}  // namespace tqcore
