#include "acc_service_coord_conv_factory_registry.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "acc_impl_check.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_registry_inlines.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_coord_conv_factory_registry");

namespace tqacc {

#define TQACC_REGISTRY_NEEDS_IMPL(...) TQACC_NEEDS_IMPL_MSG("Pointer to implementation is NULL", __VA_ARGS__)

struct CCSCoordConvFactoryRegistry::Impl {
  uint32_t m_idLast = CCoordConvFactory::kINVALID_ID;
  tqcore::CRegistry<CCoordConvFactory> m_reg;

  // The registered factories in ascending id, that is registration, order.
  std::vector<CCoordConvFactory*> inOrder() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_reg.count());
    (void)m_reg.enumerate([&ids](const uint32_t& id) {
      ids.push_back(id);
      return true;
    });
    std::sort(ids.begin(), ids.end());
    std::vector<CCoordConvFactory*> factories;
    factories.reserve(ids.size());
    for (uint32_t id : ids) factories.push_back(m_reg.item(id));
    return factories;
  }
};

namespace {

// The first factory of the provider that supports the kind (text or value), or null.
template <typename Kind>
CCoordConvFactory* ChooseFactory(const std::vector<CCoordConvFactory*>& factories, const Kind& kind,
                                 const char* provider) {
  const char* wanted = provider != nullptr ? provider : "";
  for (CCoordConvFactory* pFactory : factories) {
    if (nullptr == pFactory) continue;
    if (pFactory->provider() == wanted && pFactory->isCordConvTypeSupported(kind)) return pFactory;
  }
  return nullptr;
}

// Both forms of createFor; bBuildAlways is the text form's rule.
template <typename Kind>
tqcore::CExpected<CCoordConv*> CreateFor(const tqcore::CCoreTrace& scope, CCSCoordConvFactoryRegistry& self,
                                                const std::vector<CCoordConvFactory*>& factories, const Kind& kind,
                                                const tqcore::CProperties& properties, const char* provider,
                                                bool bBuildAlways) {
  const tqcore::CProperties copy(properties);
  CCoordConvFactory* pFactory = ChooseFactory(factories, kind, provider);
  if (nullptr == pFactory) return TQ_ERROR_AT(scope, __LINE__, "Unsupported provider type");
  CCoordConv* pConverter = pFactory->create(kind, copy);
  if (nullptr == pConverter) return TQ_ERROR_AT(scope, __LINE__, "Could not create");
  if (!bBuildAlways && tqcore::PGet<bool>(copy, "NotBuild", false)) return pConverter;
  auto expBuild = pConverter->build(copy);
  if (expBuild.isError()) {
    const tqcore::CError error = expBuild.error();
    self.destroy(pConverter);
    return error;
  }
  return pConverter;
}

}  // namespace

CCSCoordConvFactoryRegistry::CCSCoordConvFactoryRegistry() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::CCSCoordConvFactoryRegistry");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

// Factories still registered belong to their plug-ins and are left alone.
CCSCoordConvFactoryRegistry::~CCSCoordConvFactoryRegistry() { delete m_pImpl; }

tqcore::CExpected<bool> CCSCoordConvFactoryRegistry::itemAdd(CCoordConvFactory& factory) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::itemAdd");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  factory.setID(++m_pImpl->m_idLast);
  return m_pImpl->m_reg.itemAdd(&factory);
}

tqcore::CExpected<bool> CCSCoordConvFactoryRegistry::itemRemove(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::itemRemove");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  return m_pImpl->m_reg.itemRemove(id);
}

bool CCSCoordConvFactoryRegistry::contains(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::contains");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  return m_pImpl->m_reg.contains(id);
}

uint64_t CCSCoordConvFactoryRegistry::count() const {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::count");
  TQACC_REGISTRY_NEEDS_IMPL(0);
  return m_pImpl->m_reg.count();
}

const CCoordConvFactory* CCSCoordConvFactoryRegistry::item(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::item");
  TQACC_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_reg.item(id);
}

CCoordConvFactory* CCSCoordConvFactoryRegistry::item(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::item");
  TQACC_REGISTRY_NEEDS_IMPL(nullptr);
  return m_pImpl->m_reg.item(id);
}

bool CCSCoordConvFactoryRegistry::enumerate(const std::function<bool(const uint32_t&)>& callback) const {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::enumerate");
  TQACC_REGISTRY_NEEDS_IMPL(false);
  return m_pImpl->m_reg.enumerate(callback);
}

tqcore::CExpected<CCoordConv*> CCSCoordConvFactoryRegistry::createFor(const std::string& type,
                                                                      const tqcore::CProperties& properties,
                                                                      const char* provider) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::createFor");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  return CreateFor(___ct, *this, m_pImpl->inOrder(), type, properties, provider, true);
}

tqcore::CExpected<CCoordConv*> CCSCoordConvFactoryRegistry::createFor(const CCoordConv::Type& type,
                                                                      const tqcore::CProperties& properties,
                                                                      const char* provider) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::createFor");
  TQACC_REGISTRY_NEEDS_IMPL(TQ_ERROR("Pointer to implementation is NULL"));
  return CreateFor(___ct, *this, m_pImpl->inOrder(), type, properties, provider, false);
}

void CCSCoordConvFactoryRegistry::destroy(CCoordConv* pObject) {
  TQ_TRACE_SCOPE("tqacc::CCSCoordConvFactoryRegistry::destroy");
  TQACC_REGISTRY_NEEDS_IMPL();
  if (nullptr == pObject) {
    TQ_BUG("nullptr == pObject", "Pointer to object is NULL");
    return;
  }
  if (nullptr == pObject->factory()) {
    TQ_BUG("nullptr == pObject->factory()", "NULL factory pointer");
    return;
  }
  pObject->factory()->destroy(pObject);
}

}  // namespace tqacc
