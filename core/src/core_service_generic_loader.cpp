#include "core_service_generic_loader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_dynamic_library.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_generic_loader");

namespace tqcore {

namespace {

using EntryFn = void (*)();

constexpr const char* kPLUGIN_SUFFIX = ".so";

// Callers may separate folders with "\" as well; doubled separators become single ones.
std::string NormalizeFolder(const std::string& strFolder) {
  std::string text = strFolder;
  std::replace(text.begin(), text.end(), '\\', '/');
  return SubStringReplace(text, "//", "/");
}

// A library is always opened by an absolute path: dlopen would search the system's library
// folders for a bare name, and a relative one would depend on the current folder at the time.
std::string AbsoluteFolder(CCSOperatingSystem& os, const std::string& strFolder) {
  if (!strFolder.empty() && '/' == strFolder[0]) return strFolder;
  const std::string cwd = os.workingDirectory();
  if (strFolder.empty()) return cwd;
  return cwd + "/" + strFolder;
}

// Only a regular file itself is a plug-in: a link may point anywhere outside the folder.
bool IsRegularFile(const std::string& strPath) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(strPath, ec);
  return !ec && std::filesystem::file_type::regular == status.type();
}

}  // namespace

struct CCSGenericLoader::Impl {
  std::map<std::string, CDynamicLibrary*> m_mapValidating;
  std::map<std::string, CDynamicLibrary*> m_mapLoaded;
  std::map<std::string, DSO> m_mapModules;
};

CCSGenericLoader::CCSGenericLoader() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::CCSGenericLoader");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

// The library objects are left alive on purpose: destroying one would close its library.
// They are kept in a process-wide list, so that they stay reachable (no leak reports).
CCSGenericLoader::~CCSGenericLoader() {
  if (m_pImpl) {
    static auto* const pKept = new std::vector<CDynamicLibrary*>;
    for (const auto* pTable : {&m_pImpl->m_mapValidating, &m_pImpl->m_mapLoaded})
      for (const auto& entry : *pTable) pKept->push_back(entry.second);
  }
  delete m_pImpl;
  m_pImpl = nullptr;
}

CExpected<bool> CCSGenericLoader::scanPath(const std::string& strFolder, const std::vector<std::string>& prefixes,
                                           const DSO& dso, const std::set<std::string>& include,
                                           const std::set<std::string>& exclude) {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::scanPath");
  TQ_SERVICE_NEED_IMPL(false);
  const std::string folder = NormalizeFolder(strFolder);
  CCSOperatingSystem& os = CCoreServiceManager::GetInstance().service<CCSOperatingSystem>();

  std::vector<std::string> names;
  {
    CHeapBuffer handle;
    CExpected<bool> opened = os.directoryOpen(handle, folder.c_str());
    if (opened.isError()) return opened.error();
    for (;;) {
      CCSOperatingSystem::DirectoryItem item{};
      CExpected<bool> next = os.directoryNextItem(handle, item);
      if (next.isError()) {
        ___ct.logE(nullptr, "[%s]: ERROR=%s", folder.c_str(), next.error().message());
        break;
      }
      if (!next.get()) break;
      const std::string name = item.cName;
      if ("." == name || ".." == name) continue;
      // Only names that end in the plug-in suffix: a backup such as "x.so.bak" is no plug-in.
      if (!name.ends_with(kPLUGIN_SUFFIX)) continue;
      // A name that starts with two of the prefixes is still one module.
      for (const std::string& prefix : prefixes) {
        if (name.starts_with(prefix)) {
          names.push_back(name);
          break;
        }
      }
    }
    CExpected<bool> closed = os.directoryClose(handle);
    if (closed.isError()) (void)closed.error();
  }
  std::sort(names.begin(), names.end());

  const std::string base = AbsoluteFolder(os, folder);
  for (const std::string& name : names) {
    if (!exclude.empty() && exclude.count(name)) {
      ___ct.logN(nullptr, "[GENERIC-LOADER]: %s excluded.", name.c_str());
      continue;
    }
    if (!include.empty() && !include.count(name)) {
      ___ct.logN(nullptr, "[GENERIC-LOADER]: %s not included.", name.c_str());
      continue;
    }
    const std::string path = base + "/" + name;
    if (m_pImpl->m_mapLoaded.count(path)) continue;
    if (!IsRegularFile(path)) continue;
    CExpected<bool> valid = isValidModule(path, dso);
    if (valid.isError()) {
      const CError error = valid.error();
      ___ct.logE(nullptr, "%s is not a valid engine: %s", path.c_str(), error.messageOnly());
      CConsole::GetInstance().perr("[GENERIC-LOADER]: %s is not a valid engine: %s\n", path.c_str(), error.message());
      continue;
    }
    CExpected<bool> loaded = loadModule(path, dso);
    if (loaded.isError()) {
      const CError error = loaded.error();
      ___ct.logE(nullptr, "Could not load engine %s: %s", path.c_str(), error.messageOnly());
      CConsole::GetInstance().perr("[GENERIC-LOADER]: Could not load engine %s: %s\n", path.c_str(), error.message());
      continue;
    }
  }
  return true;
}

CExpected<bool> CCSGenericLoader::isValidModule(const std::string& strPath, const DSO& dso) {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::isValidModule");
  TQ_SERVICE_NEED_IMPL(false);
  if (m_pImpl->m_mapValidating.count(strPath))
    return TQ_ERROR(CError::ErrorFormat("%s already validated", strPath.c_str()));
  // A loaded path is not opened a second time: it would then be validated and loaded at once.
  if (m_pImpl->m_mapLoaded.count(strPath) || m_pImpl->m_mapModules.count(strPath))
    return TQ_ERROR(CError::ErrorFormat("%s already loaded", strPath.c_str()));
  CDynamicLibrary* pLibrary = new (std::nothrow) CDynamicLibrary;
  if (nullptr == pLibrary) {
    TQ_BUG("nullptr == pLibrary", "Could not allocate");
    return false;
  }
  m_pImpl->m_mapValidating[strPath] = pLibrary;
  auto rollBack = [&]() {
    m_pImpl->m_mapValidating.erase(strPath);
    delete pLibrary;
  };
  CExpected<bool> opened = pLibrary->load(strPath.c_str());
  if (opened.isError()) {
    const CError error = opened.error();
    rollBack();
    return error;
  }
  for (const std::string* pSymbol : {&dso.strInitSymbol, &dso.strTeardownSymbol}) {
    CExpected<void*> resolved = pLibrary->symbol(pSymbol->c_str());
    if (resolved.isError()) {
      const CError error = resolved.error();
      rollBack();
      return error;
    }
  }
  return true;
}

CExpected<bool> CCSGenericLoader::loadModule(const std::string& strPath, const DSO& dso) {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::loadModule");
  TQ_SERVICE_NEED_IMPL(false);
  if (m_pImpl->m_mapLoaded.count(strPath) || m_pImpl->m_mapModules.count(strPath))
    return TQ_ERROR(CError::ErrorFormat("%s already loaded", strPath.c_str()));
  auto validated = m_pImpl->m_mapValidating.find(strPath);
  if (validated == m_pImpl->m_mapValidating.end())
    return TQ_ERROR(CError::ErrorFormat("%s not validated", strPath.c_str()));

  ___ct.logN(nullptr, "Loading module %s...", strPath.c_str());
  CDynamicLibrary* pDyn = validated->second;
  if (nullptr == pDyn) {
    TQ_BUG("nullptr == pDyn", "Unexpected NULL pointer to Library");
    return false;
  }
  for (const std::string* pSymbol : {&dso.strInitSymbol, &dso.strTeardownSymbol}) {
    CExpected<void*> resolved = pDyn->symbol(pSymbol->c_str());
    if (resolved.isError()) {
      const CError error = resolved.error();
      // The module has to be validated again before another attempt.
      TQ_BUG_IF(0 == m_pImpl->m_mapValidating.count(strPath), "Library not found where expected");
      m_pImpl->m_mapValidating.erase(strPath);
      delete pDyn;
      return error;
    }
  }
  m_pImpl->m_mapLoaded[strPath] = pDyn;
  m_pImpl->m_mapValidating.erase(strPath);
  m_pImpl->m_mapModules[strPath] = dso;

  CExpected<void*> expSym = pDyn->symbol(dso.strInitSymbol.c_str());
  if (expSym.isError()) {
    (void)expSym.error();
    TQ_BUG("expSym.isError()", "Shall not happen");
    return false;
  }
  reinterpret_cast<EntryFn>(expSym.get())();
  ___ct.logN(nullptr, "Module %s loaded.", strPath.c_str());
  return true;
}

CExpected<bool> CCSGenericLoader::unloadModule(const std::string& strPath) {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::unloadModule");
  TQ_SERVICE_NEED_IMPL(false);
  auto loaded = m_pImpl->m_mapLoaded.find(strPath);
  auto module = m_pImpl->m_mapModules.find(strPath);
  if (loaded == m_pImpl->m_mapLoaded.end() || module == m_pImpl->m_mapModules.end()) return TQ_ERROR("Not loaded");
  if (0 != m_pImpl->m_mapValidating.count(strPath)) {
    TQ_BUG("0 != m_pImpl->m_mapValidating.count(strPath)", "Unexpected entry in table");
    return false;
  }
  const DSO dso = module->second;
  CDynamicLibrary* pDyn = loaded->second;
  if (nullptr == pDyn) {
    TQ_BUG("nullptr == pDyn", "This pointer shall not be NULL");
    return false;
  }
  CExpected<void*> expSym = pDyn->symbol(dso.strTeardownSymbol.c_str());
  if (expSym.isError()) {
    (void)expSym.error();
    TQ_BUG("expSym.isError()", "Shall not happen");
    return false;
  }
  ___ct.logN(nullptr, "Unloading module %s...", strPath.c_str());
  reinterpret_cast<EntryFn>(expSym.get())();
  m_pImpl->m_mapLoaded.erase(loaded);
  m_pImpl->m_mapModules.erase(module);
  delete pDyn;
  ___ct.logN(nullptr, "Module %s unloaded.", strPath.c_str());
  return true;
}

bool CCSGenericLoader::isLoaded(const std::string& strPath) const {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::isLoaded");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->m_mapLoaded.count(strPath) && m_pImpl->m_mapModules.count(strPath);
}

void CCSGenericLoader::enumerate(std::vector<std::pair<std::string, DSO>>& out) const {
  TQ_TRACE_SCOPE("tqcore::CCSGenericLoader::enumerate");
  TQ_SERVICE_NEED_IMPL();
  for (const auto& [path, dso] : m_pImpl->m_mapModules) out.emplace_back(path, dso);
}

}  // namespace tqcore
