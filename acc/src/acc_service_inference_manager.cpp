#include "acc_service_inference_manager.h"

#include <map>
#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_format.h"
#include "core_trace.h"

// Operations on an object without its private record.
#define TQ_NEED_IMPL(...) TQACC_NEEDS_IMPL_MSG("Implementation pointer is NULL", __VA_ARGS__)

TQ_TRACE_MODULE("acc_service_inference_manager");

namespace tqacc {

namespace {
// Texts with placeholders go through the calling thread's scratch text.
template <typename... Args>
const char* Scratch(const char* format, Args... args) {
  thread_local char text[8192];
  return tqcore::TqF(text, sizeof(text), format, args...);
}
}  // namespace

struct CCSInferenceManager::Impl {
  std::map<std::string, CInferenceEngineAbstract*> prototypes;
  std::map<uint32_t, CInferenceEngineAbstract*> m_mapIEById;
  uint32_t lastId = 0;
};

CCSInferenceManager::CCSInferenceManager() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::CCSInferenceManager");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate implementation");
}

// Engines still registered are left alone: their classes may live in a plug-in that is
// already gone when the manager goes.
CCSInferenceManager::~CCSInferenceManager() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

tqcore::CExpected<bool> CCSInferenceManager::inferenceEnginePrototypeRegister(CInferenceEngineAbstract* pPrototype) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::inferenceEnginePrototypeRegister");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  if (nullptr == pPrototype) return TQ_ERROR("Pointer to prototype is NULL");
  if (TQ_ACC_INFENG_INVALID_ID == pPrototype->id()) return TQ_ERROR("Invalid identifier for prototype");
  const std::string platform = pPrototype->platform();
  if (platform.empty()) return TQ_ERROR("Platform string is empty");
  if (m_pImpl->prototypes.count(platform) != 0)
    return TQ_ERROR(Scratch("A prototype for platform %s already registered", platform.c_str()));
  m_pImpl->prototypes.emplace(platform, pPrototype);
  return true;
}

tqcore::CExpected<bool> CCSInferenceManager::inferenceEnginePrototypeUnregister(const std::string& platform) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::inferenceEnginePrototypeUnregister");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  if (platform.empty()) return TQ_ERROR("Empty platform name");
  auto found = m_pImpl->prototypes.find(platform);
  if (found == m_pImpl->prototypes.end())
    return TQ_ERROR(Scratch("Prototype for platform %s not found", platform.c_str()));
  m_pImpl->prototypes.erase(found);
  return true;
}

uint64_t CCSInferenceManager::platforms(std::vector<std::string>& list) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::platforms");
  TQ_NEED_IMPL(list.size());
  for (const auto& pair : m_pImpl->prototypes) {
    if (nullptr == pair.second) {
      TQ_BUG("nullptr == pair.second", "Prototype pointer is NULL");
      continue;
    }
    const std::string name = pair.second->platform();
    if (pair.first != name)
      TQ_BUG("pair.first != pair.second->platform()",
             Scratch("Platform name mismatch (key=%s, val=%s)\n", pair.first.c_str(), name.c_str()));
    list.push_back(pair.first);
  }
  return list.size();
}

uint64_t CCSInferenceManager::devicesForPlatform(const std::string& platform, std::vector<std::string>& list) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::devicesForPlatform");
  TQ_NEED_IMPL(0);
  if (platform.empty()) return 0;
  auto found = m_pImpl->prototypes.find(platform);
  if (found == m_pImpl->prototypes.end()) return 0;
  CInferenceEngineAbstract* p = found->second;
  if (nullptr == p) {
    TQ_BUG("nullptr == p", "Prototype pointer is NULL");
    return 0;
  }
  list = p->deviceList();
  return list.size();
}

void CCSInferenceManager::monitor() {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::monitor");
  TQ_NEED_IMPL();
}

tqcore::CExpected<CInferenceEngineAbstract*> CCSInferenceManager::createEngine(const std::string& platform,
                                                                              const std::string& fileName,
                                                                              const std::string& device,
                                                                              const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::createEngine");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  if (platform.empty()) return TQ_ERROR("Platform string is empty");
  if (fileName.empty()) return TQ_ERROR("Filename is empty");
  if (device.empty()) return TQ_ERROR("Device string is empty");
  auto found = m_pImpl->prototypes.find(platform);
  if (found == m_pImpl->prototypes.end()) return TQ_ERROR(Scratch("No platform with name %s found", platform.c_str()));
  CInferenceEngineAbstract* pProto = found->second;
  if (nullptr == pProto) {
    TQ_BUG("nullptr == pProto", Scratch("Pointer to prototype %s is NULL", platform.c_str()));
    return TQ_ERROR("Pointer to prototype is NULL");
  }
  return pProto->create(fileName, device, properties);
}

tqcore::CExpected<CInferenceEngineRef> CCSInferenceManager::engineCreate(const std::string& platform,
                                                                         const std::string& fileName,
                                                                         const std::string& device,
                                                                         const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::engineCreate");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  auto made = createEngine(platform, fileName, device, properties);
  if (made.isError()) return made.error();
  CInferenceEngineAbstract* pItem = made.get();
  if (nullptr == pItem) {
    TQ_BUG("nullptr == pItem", "Returned pointer is NULL");
    return TQ_ERROR("Returned pointer is NULL");
  }
  const uint32_t id = ++m_pImpl->lastId;
  pItem->setId(id);
  pItem->setNIL(false);
  if (0 != m_pImpl->m_mapIEById.count(pItem->id())) {
    TQ_BUG("0 != m_pImpl->m_mapIEById.count(pItem->id())", "Item already registered with the specified id");
    return TQ_ERROR("Item already registered with the specified id");
  }
  m_pImpl->m_mapIEById.emplace(id, pItem);
  return CInferenceEngineRef::Known(id);
}

tqcore::CExpected<CInferenceEngineAbstract*> CCSInferenceManager::engineById(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::engineById");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  if (TQ_ACC_INFENG_INVALID_ID == id) return TQ_ERROR("Invalid id specified");
  auto found = m_pImpl->m_mapIEById.find(id);
  if (found == m_pImpl->m_mapIEById.end()) return TQ_ERROR(Scratch("Cannot find IE instance for id %u", id));
  return found->second;
}

// The lookup shared by engineGet and engineDispose, with its consistency checks.
tqcore::CExpected<CInferenceEngineAbstract*> CCSInferenceManager::checkedEngine(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::checkedEngine");
  auto found = engineById(id);
  if (found.isError()) return found.error();
  CInferenceEngineAbstract* pItem = found.get();
  if (nullptr == pItem) {
    TQ_BUG("nullptr == pItem", "Item pointer is NULL");
    return TQ_ERROR("Item pointer is NULL");
  }
  if (TQ_ACC_INFENG_INVALID_ID == pItem->id()) {
    TQ_BUG("TQ_ACC_INFENG_INVALID_ID == pItem->id()", "Item with invalid id");
    return TQ_ERROR("Item with invalid id");
  }
  if (id != pItem->id()) {
    TQ_BUG("id != pItem->id()", "Item id mismatch");
    return TQ_ERROR("Item id mismatch");
  }
  return pItem;
}

tqcore::CExpected<CInferenceEngineRef> CCSInferenceManager::engineGet(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::engineGet");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  auto found = checkedEngine(id);
  if (found.isError()) return found.error();
  (void)found.get();
  return CInferenceEngineRef::Known(id);
}

tqcore::CExpected<bool> CCSInferenceManager::engineDispose(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCSInferenceManager::engineDispose");
  TQ_NEED_IMPL(TQ_ERROR("Implementation pointer is NULL"));
  auto found = checkedEngine(id);
  if (found.isError()) return found.error();
  CInferenceEngineAbstract* pItem = found.get();
  m_pImpl->m_mapIEById.erase(id);
  delete pItem;
  return true;
}

}  // namespace tqacc
