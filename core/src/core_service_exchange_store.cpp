#include "core_service_exchange_store.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_crc.h"
#include "core_exchange_item.h"
#include "core_properties.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_service_serdes_properties.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_exchange_store");

namespace tqcore {

namespace {

uint32_t HandleOf(const std::string& path) {
  return CRC32OfData(path.data(), path.size(), CCSExchangeStore::kHANDLE_SEED);
}

CCSOperatingSystem& Os() { return CCoreServiceManager::GetInstance().service<CCSOperatingSystem>(); }

// The store's folders hold what other processes will read back: they are private to the user.
CExpected<bool> MakePrivateFolder(const CCoreTrace& ___ct, const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return TQ_ERROR("Can't create directory");
  return true;
}

// The folder exists, or is created private; the operating-system service's or mkdir's error.
CExpected<bool> EnsureFolder(const CCoreTrace& ___ct, const std::string& path) {
  CExpected<bool> exists = Os().directoryExists(path.c_str());
  if (!exists.isError()) return true;
  (void)exists.error();
  return MakePrivateFolder(___ct, path);
}

}  // namespace

struct CCSExchangeStore::Impl {
  using Action = std::function<CExpected<bool>(const std::string&, const std::string&)>;

  std::string root;
  std::unordered_map<uint32_t, std::string> m_mapRegH2P;
  std::unordered_map<std::string, uint32_t> m_mapRegP2H;
  std::unordered_map<uint32_t, std::string> m_mapRegH2N;
  std::unordered_map<uint32_t, std::string> m_mapDatH2P;
  std::unordered_map<std::string, uint32_t> m_mapDatP2H;
  std::unordered_map<uint32_t, std::string> m_mapDatH2N;
  std::map<uint32_t, uint32_t> m_mapD4R;
  std::map<std::string, Creator> creators;
  mutable std::mutex lock;

  std::string regionPath(const std::string& region) const { return root + "/" + region; }
  std::string dataPath(const std::string& region, const std::string& data) const {
    return root + "/" + region + "/" + data;
  }

  // The name a table holds for a handle, or null; handle 0 is a caller's bug.
  const char* nameOf(const CCoreTrace& ct, unsigned line, const char* condition,
                     const std::unordered_map<uint32_t, std::string>& names, uint32_t id) const {
    if (0 == id) {
      CAbort::GetInstance().bug(condition, "Invalid handle", line, ct.modName(), ct.funName() ? ct.funName() : "");
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(lock);
    auto it = names.find(id);
    return it == names.end() ? nullptr : it->second.c_str();
  }

  // Runs one file operation of the serialiser on an item's file, under the lock; 0 on success.
  template <typename Operation>
  CExpected<uint64_t> transfer(const CCoreTrace& ___ct, uint32_t data, const Operation& operation) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = m_mapDatH2P.find(data);
    if (it == m_mapDatH2P.end()) return TQ_ERROR("No data");
    CExpected<bool> done = operation(CCoreServiceManager::GetInstance().service<CCSSerDesProperties>(), it->second.c_str());
    if (done.isError()) return done.error();
    return uint64_t{0};
  }

  // Lists folder; at the top level every sub-folder becomes a region (folderAction) and is
  // scanned one level down, where every entry becomes an item (entryAction).
  CExpected<bool> scan(const std::string& folder, const std::string& relative, bool topLevel,
                       const std::function<CExpected<bool>(const std::string&)>& folderAction,
                       const Action& entryAction);
};

CExpected<bool> CCSExchangeStore::Impl::scan(const std::string& folder, const std::string& relative, bool topLevel,
                                             const std::function<CExpected<bool>(const std::string&)>& folderAction,
                                             const Action& entryAction) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::Impl::scan");
  CCSOperatingSystem& os = Os();
  CHeapBuffer handle;
  CExpected<bool> opened = os.directoryOpen(handle, folder.c_str());
  if (opened.isError()) return opened.error();
  CExpected<bool> result = true;
  CCSOperatingSystem::DirectoryItem item{};
  for (;;) {
    CExpected<bool> next = os.directoryNextItem(handle, item);
    if (next.isError()) {
      ___ct.logE(nullptr, "[SCAN]: Error %s", next.error().message());
      break;
    }
    if (!next.get()) break;
    const std::string name = item.cName;
    if (name == "." || name == "..") continue;
    // Entries another party put there under names the store would refuse are not ours.
    if (!IsValidName(name)) continue;
    const std::string full = folder + "/" + name;
    if (topLevel) {
      CExpected<bool> isFolder = os.directoryExists(full.c_str());
      if (isFolder.isError()) {
        (void)isFolder.error();
        continue;
      }
      CExpected<bool> made = folderAction(name);
      if (made.isError()) {
        result = made.error();
        break;
      }
      CExpected<bool> inner = scan(full, name, false, nullptr, entryAction);
      if (inner.isError()) {
        result = inner.error();
        break;
      }
      continue;
    }
    CExpected<bool> exists = os.fileExists(full.c_str());
    if (exists.isError()) {
      ___ct.logE(nullptr, "%s E=%s", "os.fileExists(strData.c_str())", exists.error().message());
      continue;
    }
    CExpected<bool> taken = entryAction(relative, name);
    if (taken.isError()) {
      result = taken.error();
      break;
    }
  }
  CExpected<bool> closed = os.directoryClose(handle);
  if (closed.isError()) (void)closed.error();
  return result;
}

CCSExchangeStore::CCSExchangeStore() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::CCSExchangeStore");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  auto& manager = CCoreServiceManager::GetInstance();
  const std::string tmp = manager.service<CCSConfiguration>().get<std::string>("system.tmp", ".");
  std::string base = manager.service<CCSGlobals>().get<std::string>("working_dir", tmp);
  for (char& c : base) if (c == '\\') c = '/';
  m_pImpl->root = base + "/_EXST_";
  CExpected<bool> made = EnsureFolder(___ct, m_pImpl->root);
  if (made.isError()) ___ct.logN(nullptr, "[EXCHANGESTORE]: Startup: %s", made.error().message());
}

CCSExchangeStore::~CCSExchangeStore() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

bool CCSExchangeStore::IsValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void CCSExchangeStore::reset() {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::reset");
  TQ_SERVICE_NEED_IMPL();
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  m_pImpl->m_mapRegH2P.clear();
  m_pImpl->m_mapRegP2H.clear();
  m_pImpl->m_mapRegH2N.clear();
  m_pImpl->m_mapDatH2P.clear();
  m_pImpl->m_mapDatP2H.clear();
  m_pImpl->m_mapDatH2N.clear();
  m_pImpl->m_mapD4R.clear();
}

CExpected<bool> CCSExchangeStore::detect() {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::detect");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  auto folderAction = [this](const std::string& folder) -> CExpected<bool> {
    CExpected<uint32_t> made = regionCreate(folder);
    if (made.isError()) return made.error();
    return true;
  };
  auto entryAction = [this](const std::string& region, const std::string& entry) -> CExpected<bool> {
    CExpected<uint32_t> handle = regionHandle(region);
    if (handle.isError()) return handle.error();
    CExpected<uint32_t> data = dataCreate(handle.get(), entry);
    if (data.isError()) return data.error();
    return true;
  };
  return m_pImpl->scan(m_pImpl->root, std::string(), true, folderAction, entryAction);
}

CExpected<uint32_t> CCSExchangeStore::regionCreate(const std::string& name) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionCreate");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (!IsValidName(name)) return TQ_ERROR("Invalid region name");
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  const std::string path = m_pImpl->regionPath(name);
  auto known = m_pImpl->m_mapRegP2H.find(path);
  if (known != m_pImpl->m_mapRegP2H.end()) return known->second;
  const uint32_t handle = HandleOf(path);
  // Another region under the same handle would make the handle name two folders.
  if (handle == kINVALID_REGION_HANDLE || m_pImpl->m_mapRegH2P.count(handle) != 0)
    return TQ_ERROR("Region handle collision");
  CExpected<bool> made = EnsureFolder(___ct, path);
  if (made.isError()) return made.error();
  m_pImpl->m_mapRegH2P[handle] = path;
  m_pImpl->m_mapRegP2H[path] = handle;
  m_pImpl->m_mapRegH2N[handle] = name;
  return handle;
}

CExpected<bool> CCSExchangeStore::regionDestroy(const uint32_t&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionDestroy");
  return TQ_ERROR("Not implemented");
}

void CCSExchangeStore::regionEnumerate(const RegionCallback& callback) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionEnumerate");
  TQ_SERVICE_NEED_IMPL();
  if (!callback) return;
  for (const auto& entry : m_pImpl->m_mapRegH2N) callback(entry.first);
}

bool CCSExchangeStore::containsRegion(const std::string& name) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::containsRegion");
  TQ_SERVICE_NEED_IMPL(false);
  if (!IsValidName(name)) return false;
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  const std::string path = m_pImpl->regionPath(name);
  auto known = m_pImpl->m_mapRegP2H.find(path);
  CExpected<bool> exists = Os().directoryExists(path.c_str());
  if (!exists.isError()) return known != m_pImpl->m_mapRegP2H.end();
  (void)exists.error();
  if (known != m_pImpl->m_mapRegP2H.end()) {
    const uint32_t handle = known->second;
    m_pImpl->m_mapRegP2H.erase(known);
    m_pImpl->m_mapRegH2P.erase(handle);
    m_pImpl->m_mapRegH2N.erase(handle);
  }
  return false;
}

const char* CCSExchangeStore::regionName(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionName");
  TQ_SERVICE_NEED_IMPL(nullptr);
  return m_pImpl->nameOf(___ct, __LINE__, "kINVALID_REGION_HANDLE == id", m_pImpl->m_mapRegH2N, id);
}

CExpected<uint32_t> CCSExchangeStore::regionHandle(const std::string& name) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionHandle");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->m_mapRegP2H.find(m_pImpl->regionPath(name));
  if (it == m_pImpl->m_mapRegP2H.end()) return TQ_ERROR("No region");
  return it->second;
}

CExpected<CExchangeItem*> CCSExchangeStore::dataCreate(const uint32_t&, const std::string&, const std::string& type,
                                                       const CProperties&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataCreate");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (m_pImpl->creators.count(type) == 0) return TQ_ERROR("Type not supported");
  return TQ_ERROR("Not implemented yet");
}

CExpected<uint32_t> CCSExchangeStore::dataCreate(const uint32_t& region, const std::string& name) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataCreate");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  const char* regionText = regionName(region);
  if (nullptr == regionText) return TQ_ERROR("No such region");
  if (!IsValidName(name)) return TQ_ERROR("Invalid data name");
  const std::string regionCopy = regionText;
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  const std::string path = m_pImpl->dataPath(regionCopy, name);
  auto known = m_pImpl->m_mapDatP2H.find(path);
  if (known != m_pImpl->m_mapDatP2H.end()) return known->second;
  const uint32_t handle = HandleOf(path);
  if (handle == kINVALID_DATA_HANDLE || m_pImpl->m_mapDatH2P.count(handle) != 0)
    return TQ_ERROR("Data handle collision");
  m_pImpl->m_mapDatH2P[handle] = path;
  m_pImpl->m_mapDatP2H[path] = handle;
  m_pImpl->m_mapDatH2N[handle] = name;
  m_pImpl->m_mapD4R[handle] = region;
  return handle;
}

bool CCSExchangeStore::containsData(const std::string&) const { return false; }

const char* CCSExchangeStore::dataName(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataName");
  TQ_SERVICE_NEED_IMPL(nullptr);
  return m_pImpl->nameOf(___ct, __LINE__, "kINVALID_DATA_HANDLE == id", m_pImpl->m_mapDatH2N, id);
}

uint64_t CCSExchangeStore::uniqueKeyForData(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::uniqueKeyForData");
  TQ_SERVICE_NEED_IMPL(0);
  CExpected<bool> scanned = detect();
  if (scanned.isError()) ___ct.logD(nullptr, "[EXCHANGESTORE]: E=%s", scanned.error().message());
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->m_mapD4R.find(id);
  if (it == m_pImpl->m_mapD4R.end()) {
    TQ_BUG("0 == m_pImpl->m_mapD4R.count(id)", "No data handle");
    return 0;
  }
  return (static_cast<uint64_t>(it->second) << 32) | id;
}

std::pair<uint32_t, uint32_t> CCSExchangeStore::resolveUniqueKey(uint64_t key) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::resolveUniqueKey");
  TQ_SERVICE_NEED_IMPL(std::pair<uint32_t, uint32_t>(0, 0));
  CExpected<bool> scanned = detect();
  if (scanned.isError()) ___ct.logE(nullptr, "[EXCHANGESTORE]: E=%s", scanned.error().message());
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  return {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key & 0xFFFFFFFFu)};
}

CExpected<bool> CCSExchangeStore::dataDestroy(const uint32_t&, const uint32_t&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataDestroy");
  return TQ_ERROR("Not implemented");
}

void CCSExchangeStore::dataEnumerate(const DataCallback& callback) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataEnumerate");
  TQ_SERVICE_NEED_IMPL();
  if (!callback) return;
  for (const auto& entry : m_pImpl->m_mapDatH2N) callback(entry.first);
}

CExpected<uint64_t> CCSExchangeStore::dataWrite(const uint32_t&, CExchangeItem&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataWrite");
  return TQ_ERROR("Not implemented");
}

CExpected<uint64_t> CCSExchangeStore::dataRead(const uint32_t&, CExchangeItem&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataRead");
  return TQ_ERROR("Not implemented");
}

CExpected<uint64_t> CCSExchangeStore::dataFlush(const uint32_t&) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::dataFlush");
  return TQ_ERROR("Not implemented");
}

CExpected<uint64_t> CCSExchangeStore::propertiesWrite(const uint32_t& data, const CProperties& set) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::propertiesWrite");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->transfer(___ct, data, [&](CCSSerDesProperties& serdes, const char* path) {
    return serdes.save(path, set);
  });
}

CExpected<uint64_t> CCSExchangeStore::propertiesRead(const uint32_t& data, CProperties& set) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::propertiesRead");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  return m_pImpl->transfer(___ct, data, [&](CCSSerDesProperties& serdes, const char* path) {
    return serdes.load(path, set);
  });
}

CExpected<bool> CCSExchangeStore::exchangeItemCreatorRegister(const std::string& type, const Creator& creator) {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::exchangeItemCreatorRegister");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  if (m_pImpl->creators.count(type) != 0) return TQ_ERROR("Already registered");
  m_pImpl->creators.emplace(type, creator);
  return true;
}

void CCSExchangeStore::enumerateExchangeItemTypes(std::vector<std::string>& types) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::enumerateExchangeItemTypes");
  TQ_SERVICE_NEED_IMPL();
  for (const auto& entry : m_pImpl->creators) types.push_back(entry.first);
}

const std::string& CCSExchangeStore::rootFolder() const {
  static const std::string kNone;
  return m_pImpl == nullptr ? kNone : m_pImpl->root;
}

uint32_t CCSExchangeStore::regionOfData(const uint32_t& data) const {
  TQ_TRACE_SCOPE("tqcore::CCSExchangeStore::regionOfData");
  TQ_SERVICE_NEED_IMPL(kINVALID_REGION_HANDLE);
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  auto it = m_pImpl->m_mapD4R.find(data);
  return it == m_pImpl->m_mapD4R.end() ? kINVALID_REGION_HANDLE : it->second;
}

}  // namespace tqcore
