#include "acc_image2d_handler.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_properties.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_strings_from.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_handler");

namespace tqacc {

struct CImage2DHandler::Impl {
  uint32_t m_id = kINVALID_ID;
  CImage2D::Info m_ii;
  uint64_t m_szRef = 0;
  mutable std::mutex m_mtxRef;
  std::string m_strFilename;
  uint32_t m_idProLast = 0;
  std::vector<tqcore::CProperties*> m_poolPro;
  std::unordered_map<uint32_t, tqcore::CProperties*> m_mapPro;
  std::unordered_map<uint32_t, uint64_t> m_mapProRC;
  mutable std::mutex m_mtxPro;
  CImage2DHandler* m_pHandler = nullptr;
  std::string m_strPetitionerFunction;
  std::string m_strPetitionerModule;
  std::string m_strPetitionerFile;
  int m_iPetitionerLine = 0;
  bool m_bReadOnly = false;

  ~Impl() {
    for (tqcore::CProperties* p : m_poolPro) delete p;
    for (auto& entry : m_mapPro) delete entry.second;
    m_poolPro.clear();
    m_mapPro.clear();
    m_mapProRC.clear();
  }
};

namespace {
// What a returning abort handler gets from a lookup that found no set.
tqcore::CProperties& NoProperties() {
  static tqcore::CProperties empty;
  empty.clear();
  return empty;
}
}  // namespace

CImage2DHandler::CImage2DHandler() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::CImage2DHandler");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_pHandler = this;
  // Read anew by every handler, so a changed value applies to the handlers made afterwards.
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const std::string text = configuration.get<std::string>("acc.image2d_handler_pool.size", "8");
  uint64_t count = 8;
  tqcore::CExpected<uint64_t> expCount = tqcore::FromString<uint64_t>(text);
  if (expCount.isError()) {
    (void)expCount.error();
  } else {
    count = expCount.get();
  }
  m_pImpl->m_poolPro.reserve(count < 1024 ? count : 1024);
  for (uint64_t i = 0; i < count; ++i) {
    tqcore::CProperties* p = new (std::nothrow) tqcore::CProperties();
    TQ_BUG_IF(nullptr == p, "Could not allocate properties");
    if (nullptr == p) break;
    m_pImpl->m_poolPro.push_back(p);
  }
}

CImage2DHandler::~CImage2DHandler() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CImage2DHandler::acquire() {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::acquire");
  TQACC_NEEDS_IMPL();
  std::lock_guard<std::mutex> lock(m_pImpl->m_mtxRef);
  ++m_pImpl->m_szRef;
}

void CImage2DHandler::release() {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::release");
  TQACC_NEEDS_IMPL();
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mtxRef);
    if (0 == m_pImpl->m_szRef) {
      TQ_BUG("0 == m_pImpl->m_szRef", "Cannot release a 0 reference");
      return;
    }
    last = (0 == --m_pImpl->m_szRef);
  }
  if (last) delete this;
}

void CImage2DHandler::setup(const CImage2D::Info& info, const char* pStrFilename, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::setup");
  (void)options;
  TQACC_NEEDS_IMPL();
  TQ_BUG_IF(nullptr == pStrFilename, "NULL filename pointer");
  if (nullptr == pStrFilename) return;
  m_pImpl->m_ii = info;
  m_pImpl->m_strFilename = pStrFilename;
}

uint64_t CImage2DHandler::referenceCounter() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::referenceCounter");
  TQACC_NEEDS_IMPL(0);
  std::lock_guard<std::mutex> lock(m_pImpl->m_mtxRef);
  return m_pImpl->m_szRef;
}

uint32_t CImage2DHandler::id() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}

void CImage2DHandler::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
}

const char* CImage2DHandler::filename() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::filename");
  TQACC_NEEDS_IMPL("NO-FILENAME");
  return m_pImpl->m_strFilename.empty() ? "NO-FILENAME" : m_pImpl->m_strFilename.c_str();
}

const CImage2D::Info& CImage2DHandler::info() const {
  static const CImage2D::Info kEmpty{};
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::info");
  TQACC_NEEDS_IMPL(kEmpty);
  return m_pImpl->m_ii;
}

void CImage2DHandler::imageInfo(CImage2D::Info& out) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::imageInfo");
  TQACC_NEEDS_IMPL();
  out = m_pImpl->m_ii;
}

bool CImage2DHandler::isReadOnly() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::isReadOnly");
  TQACC_NEEDS_IMPL(true);
  return m_pImpl->m_bReadOnly;
}

void CImage2DHandler::setReadOnly(bool readOnly) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::setReadOnly");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_bReadOnly = readOnly;
}

void CImage2DHandler::setPetitioner(const tqcore::CCoreTrace& trace, int line) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::setPetitioner");
  TQACC_NEEDS_IMPL();
  const char* file = trace.fileName();
  const char* function = trace.funName();
  const char* module = trace.modName();
  m_pImpl->m_strPetitionerFile = (file != nullptr) ? file : "FILE";
  m_pImpl->m_strPetitionerFunction = (function != nullptr) ? function : "FUNC";
  m_pImpl->m_strPetitionerModule = (module != nullptr) ? module : "MODL";
  m_pImpl->m_iPetitionerLine = line;
}

std::tuple<std::string, std::string, std::string, int> CImage2DHandler::petitioner() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::petitioner");
  TQACC_NEEDS_IMPL(std::make_tuple(std::string(), std::string(), std::string(), 0));
  return std::make_tuple(m_pImpl->m_strPetitionerFile, m_pImpl->m_strPetitionerFunction,
                         m_pImpl->m_strPetitionerModule, m_pImpl->m_iPetitionerLine);
}

uint32_t CImage2DHandler::propertiesCreate(CImage2D* pI) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::propertiesCreate");
  TQACC_NEEDS_IMPL(tqcore::CProperties::kINVALID_ID);
  if (nullptr == pI) {
    TQ_BUG("nullptr == pI", "Image cannot be NULL");
    return tqcore::CProperties::kINVALID_ID;
  }
  std::lock_guard<std::mutex> lock(m_pImpl->m_mtxPro);
  const uint32_t current = pI->m_idPro;
  if (0 != current && 0 != m_pImpl->m_mapPro.count(current)) {
    if (0 == m_pImpl->m_mapProRC.count(pI->m_idPro)) {
      TQ_BUG("0 == m_pImpl->m_mapProRC.count(pI->m_idPro)", "Identifier shall exist in this table");
      return tqcore::CProperties::kINVALID_ID;
    }
    ++m_pImpl->m_mapProRC[current];
    return current;
  }
  tqcore::CProperties* p = nullptr;
  if (m_pImpl->m_poolPro.empty()) {
    p = new (std::nothrow) tqcore::CProperties();
    if (nullptr == p) {
      TQ_BUG("nullptr == p", "Could not allocate new properties");
      return tqcore::CProperties::kINVALID_ID;
    }
  } else {
    p = m_pImpl->m_poolPro.back();
    m_pImpl->m_poolPro.pop_back();
    p->clear();
  }
  const uint32_t id = ++m_pImpl->m_idProLast;
  m_pImpl->m_mapPro[id] = p;
  m_pImpl->m_mapProRC[id] = 1;
  return id;
}

void CImage2DHandler::propertiesDestroy(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::propertiesDestroy");
  TQACC_NEEDS_IMPL();
  if (0 == id) return;
  std::lock_guard<std::mutex> lock(m_pImpl->m_mtxPro);
  if (0 == m_pImpl->m_mapPro.count(id)) {
    TQ_BUG("0 == m_pImpl->m_mapPro.count(id)", "No properties");
    return;
  }
  if (0 == m_pImpl->m_mapProRC.count(id)) {
    TQ_BUG("0 == m_pImpl->m_mapProRC.count(id)", "Identifier shall exist in this table");
    return;
  }
  uint64_t& uses = m_pImpl->m_mapProRC[id];
  if (uses > 1) {
    --uses;
    return;
  }
  tqcore::CProperties* p = m_pImpl->m_mapPro[id];
  m_pImpl->m_mapPro.erase(id);
  m_pImpl->m_mapProRC.erase(id);
  if (nullptr == p) {
    TQ_BUG("nullptr == p", "Impossible: properties pointer is NULL");
    return;
  }
  m_pImpl->m_poolPro.push_back(p);
}

tqcore::CProperties& CImage2DHandler::propertiesOf(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHandler::propertiesOf");
  TQACC_NEEDS_IMPL(NoProperties());
  std::lock_guard<std::mutex> lock(m_pImpl->m_mtxPro);
  auto it = m_pImpl->m_mapPro.find(id);
  if (it == m_pImpl->m_mapPro.end()) {
    TQ_BUG("0 == m_pImpl->m_mapPro.count(id)", "No properties");
    return NoProperties();
  }
  if (nullptr == it->second) {
    TQ_BUG("nullptr == p", "Impossible: properties pointer is NULL");
    return NoProperties();
  }
  return *it->second;
}

const tqcore::CProperties& CImage2DHandler::propertiesOf(const uint32_t& id) const {
  return const_cast<CImage2DHandler*>(this)->propertiesOf(id);
}

}  // namespace tqacc
