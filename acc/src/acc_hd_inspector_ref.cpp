#include "acc_hd_inspector_ref.h"

#include "acc_hd_ref_impl.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_inspector_ref");

namespace tqacc {

template class CHDObjectRef<CHDInspector, CCSHDInspectorFactoryRegistry>;

CHDInspectorRef::CHDInspectorRef(CHDInspector* pI) : CHDObjectRef(pI) {
  TQ_TRACE_SCOPE("tqacc::CHDInspectorRef::CHDInspectorRef");
  TQ_BUG_IF(nullptr == pI, "Pointer to inspector is NULL");
}

CHDInspectorRef CHDInspectorRef::Create(const char* pStrFSPath, const char* pStrDataType,
                                        const tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("tqacc::CHDInspectorRef::Create");
  CHDInspector* p = detail::CreateThroughRegistry<CCSHDInspectorFactoryRegistry, CHDInspector>(
      ___ct, "hdf.createFor(pStrFSPath,pStrDataType,pro)", pStrFSPath, pStrDataType, pro);
  if (nullptr == p) return CHDInspectorRef();
  return CHDInspectorRef(p);
}

tqcore::CExpected<uint64_t> CHDInspectorRef::GetDatasetPaths(const char*, std::vector<std::string>&) {
  TQ_TRACE_SCOPE("tqacc::CHDInspectorRef::GetDatasetPaths");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CHDInspectorRef::inspect(const char* path,
                                                 const std::function<bool(const SHierarchyDataNode&)>& callback) {
  TQ_TRACE_SCOPE("tqacc::CHDInspectorRef::inspect");
  if (nullptr == m_pObject) {
    TQ_BUG("nullptr == m_pI", "Object is NIL");
    return TQ_ERROR("Object is NIL");
  }
  return m_pObject->inspect(path, callback);
}

uint32_t CHDInspectorRef::id() const { return nullptr == m_pObject ? CHDInspector::kINVALID_ID : m_pObject->id(); }
std::string CHDInspectorRef::type() { return nullptr == m_pObject ? std::string() : m_pObject->type(); }
std::vector<std::string> CHDInspectorRef::supportedFileTypes() const {
  return nullptr == m_pObject ? std::vector<std::string>() : m_pObject->supportedFileTypes();
}
std::vector<std::string> CHDInspectorRef::supportedDirTypes() const {
  return nullptr == m_pObject ? std::vector<std::string>() : m_pObject->supportedDirTypes();
}

}  // namespace tqacc
