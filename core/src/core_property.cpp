#include "core_property.h"

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_property");

namespace tqcore {

CPropertyBinding::CPropertyBinding(const CPropertyCollectionTypes::CPD* pDescriptor, void* pValue,
                                   CPropertyCollection* pOwner, const std::string& path)
    : m_pPD(pDescriptor), m_pValue(pValue), m_pOwner(pOwner), m_path(path) {
  TQ_TRACE_SCOPE("tqcore::CPropertyBinding::CPropertyBinding");
  const CPropertyCollectionTypes::CPD* pPD = pDescriptor;
  TQ_BUG_IF(nullptr == pDescriptor, "Descriptor is NULL");
  if (pPD == nullptr) return;
  TQ_BUG_IF(0 != pPD->cName[sizeof(pPD->cName) - 1], "Name must be null terminated");
  if (pPD->cName[sizeof(pPD->cName) - 1] != 0) return;
  setName(pPD->cName);
  setType(pPD->typePublic());
  setSize(pPD->u64Size);
  setMaxSize(pPD->u64MaxSize);
}

bool CPropertyBinding::isArray() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyBinding::isArray");
  const CPropertyCollectionTypes::CPD* pPD = m_pPD;
  TQ_BUG_IF(nullptr == pPD, "Descriptor is NULL");
  return pPD != nullptr && pPD->isArray();
}

}  // namespace tqcore
