#include "core_service_temporary_file_remover.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core_abort.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_temporary_file_remover");

namespace tqcore {

namespace {

CCSExchangeStore* Store() {
  auto& manager = CCoreServiceManager::GetInstance();
  if (!manager.exists(CCSExchangeStore::Type())) return nullptr;
  return &manager.service<CCSExchangeStore>();
}

std::string Slashed(std::string path) {
  for (char& c : path) if (c == '\\') c = '/';
  return path;
}

// The canonical form of an existing folder, empty when it cannot be resolved.
std::string Canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (nullptr == resolved) return std::string();
  std::string text = resolved;
  std::free(resolved);
  return text;
}

// Deletes path when it is a regular file (a link is never followed nor deleted) and, when
// folders are given, lies inside one of them. True when nothing is left at path.
bool DeleteRegularFile(const std::string& path, const std::vector<std::string>* folders) {
  const std::string file = Slashed(path);
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  if (nullptr != folders) {
    const size_t cut = file.find_last_of('/');
    const std::string parent = Canonical(cut == std::string::npos ? "." : (cut == 0 ? "/" : file.substr(0, cut)));
    bool inside = false;
    for (const std::string& folder : *folders) {
      if (!parent.empty() && (parent == folder || parent.compare(0, folder.size() + 1, folder + "/") == 0)) {
        inside = true;
        break;
      }
    }
    if (!inside) return false;
  }
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

// Deletes the path and, for a ".tgx" file, its ".info" side file first; true when both are gone.
bool DeleteWithSideFile(const std::string& path, const std::vector<std::string>* folders) {
  bool gone = true;
  const std::vector<std::string> pieces = split(path, "\\.");
  if (!pieces.empty() && pieces.back() == "tgx") gone = DeleteRegularFile(join({path, "info"}, "."), folders);
  return DeleteRegularFile(path, folders) && gone;
}

// The process id a record is named by, 0 when the name is not one.
pid_t RecordOwner(const char* name) {
  if (nullptr == name || *name == '\0') return 0;
  unsigned long long value = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > static_cast<unsigned long long>(INT_MAX)) return 0;
  }
  return static_cast<pid_t>(value);
}

bool IsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

struct CCSTemporaryFileRemover::Impl {
  std::mutex lock;
  std::vector<std::string> paths;
  uint32_t attempts = kWRITE_ATTEMPTS;
  std::chrono::milliseconds pause = kWRITE_PAUSE;
};

CCSTemporaryFileRemover::CCSTemporaryFileRemover() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSTemporaryFileRemover::CCSTemporaryFileRemover");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSTemporaryFileRemover::~CCSTemporaryFileRemover() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSTemporaryFileRemover::setWriteRetries(uint32_t attempts, std::chrono::milliseconds pause) {
  TQ_TRACE_SCOPE("tqcore::CCSTemporaryFileRemover::setWriteRetries");
  TQ_SERVICE_NEED_IMPL();
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  m_pImpl->attempts = attempts == 0 ? 1 : attempts;
  m_pImpl->pause = pause;
}

void CCSTemporaryFileRemover::schedule(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CCSTemporaryFileRemover::schedule");
  TQ_SERVICE_NEED_IMPL();
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  if (path.empty()) return;
  m_pImpl->paths.push_back(path);
  CCSExchangeStore* store = Store();
  if (nullptr == store) return;
  CCSExchangeStore& exs = *store;

  const std::string strRN = kREGION;
  uint32_t rh = CCSExchangeStore::kINVALID_REGION_HANDLE;
  if (exs.containsRegion(strRN)) {
    CExpected<uint32_t> found = exs.regionHandle(strRN);
    if (found.isError()) ___ct.logE(nullptr, "%s E=%s", "exs.regionHandle(strRN)", found.error().message());
    else rh = found.get();
  } else {
    CExpected<uint32_t> made = exs.regionCreate(strRN);
    if (made.isError()) ___ct.logE(nullptr, "%s E=%s", "exs.regionCreate(strRN)", made.error().message());
    else rh = made.get();
  }
  if (CCSExchangeStore::kINVALID_REGION_HANDLE == rh) {
    ___ct.logC(nullptr, "[REMOVER]: Invalid region handle for remover");
    return;
  }
  char strDN[32];
  TqF(strDN, sizeof(strDN), "%zu", static_cast<size_t>(CCSOperatingSystem::GetPID()));
  // The store hands back the handle of an item it knows already, so asking again is the lookup.
  CExpected<uint32_t> data = exs.dataCreate(rh, strDN);
  if (data.isError()) {
    ___ct.logE(nullptr, "%s E=%s", "exs.dataCreate(rh, strDN)", data.error().message());
    return;
  }
  CProperties pro;
  for (const std::string& item : m_pImpl->paths) {
    CExpected<uint64_t> put = PSet<std::string>(pro, item, "");
    if (put.isError()) ___ct.logE(nullptr, "%s E=%s", "PSet<std::string>(pro,item,\"\")", put.error().message());
  }
  const uint32_t attempts = m_pImpl->attempts;
  for (uint32_t attempt = 1;; ++attempt) {
    CExpected<uint64_t> written = exs.propertiesWrite(data.get(), pro);
    if (!written.isError()) break;
    const char* message = written.error().message();
    if (attempt >= attempts) {
      ___ct.logE(nullptr, "[REMOVER]: Reached number of attempts! E = %s", message);
      break;
    }
    ___ct.logD(nullptr, "[REMOVER]: Go to %zu of %d attempt... E = %s", static_cast<size_t>(attempts - attempt),
               static_cast<int>(attempts), message);
    std::this_thread::sleep_for(m_pImpl->pause);
  }
}

void CCSTemporaryFileRemover::remove() {
  TQ_TRACE_SCOPE("tqcore::CCSTemporaryFileRemover::remove");
  TQ_SERVICE_NEED_IMPL();
  std::vector<std::string> own;
  {
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    own.swap(m_pImpl->paths);
  }
  for (const std::string& path : own) DeleteWithSideFile(path, nullptr);

  CCSExchangeStore* store = Store();
  if (nullptr == store) return;
  CCSExchangeStore& exs = *store;
  CExpected<bool> scanned = exs.detect();
  if (scanned.isError()) (void)scanned.error();
  CExpected<uint32_t> region = exs.regionHandle(kREGION);
  if (region.isError()) {
    (void)region.error();
    return;
  }
  const uint32_t rh = region.get();
  std::vector<uint32_t> records;
  exs.dataEnumerate([&](const uint32_t& data) {
    if (exs.regionOfData(data) == rh) records.push_back(data);
  });

  // Another process's files are taken only from the temporary folders of this installation.
  auto& manager = CCoreServiceManager::GetInstance();
  const std::string tmp = Slashed(manager.service<CCSConfiguration>().get<std::string>("system.tmp", "."));
  const std::string work = Slashed(manager.service<CCSGlobals>().get<std::string>("working_dir", tmp));
  std::vector<std::string> folders;
  for (const std::string& folder : {tmp, work}) {
    const std::string canonical = Canonical(folder);
    if (!canonical.empty()) folders.push_back(canonical);
  }

  const pid_t self = static_cast<pid_t>(CCSOperatingSystem::GetPID());
  for (uint32_t data : records) {
    const char* name = exs.dataName(data);
    const pid_t owner = RecordOwner(name);
    // A running process, this one included, still owns its files and its record.
    if (owner <= 0 || owner == self || IsAlive(owner)) continue;
    CProperties set;
    CExpected<uint64_t> read = exs.propertiesRead(data, set);
    if (read.isError()) {
      (void)read.error();
      continue;
    }
    std::vector<std::pair<std::string, uint32_t>> keys;
    set.keys(keys);
    bool allGone = true;
    for (const auto& key : keys) allGone = DeleteWithSideFile(key.first, &folders) && allGone;
    if (allGone) ::unlink((exs.rootFolder() + "/" + kREGION + "/" + name).c_str());
  }
}

}  // namespace tqcore
