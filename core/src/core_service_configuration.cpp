#include "core_service_configuration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <cstring>

#include "core_abort.h"
#include "core_app.h"
#include "core_byte_string.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_configuration");

namespace tqcore {

namespace {

constexpr const char* kDEFAULT_ROOT = "/usr/local/TqOrvantisSDK";
// Replacements allowed per value: a chain of references that never ends stops here.
constexpr int kMAX_REPLACEMENTS = 256;

// The keys the system defaults write, all of them texts.
constexpr const char* kSYSTEM_KEYS[] = {"system.root", "system.etc",     "system.bin",        "system.lib",
                                        "system.var",  "system.log",     "system.data",       "system.tmp",
                                        "system.plugins", "system.exeplugins", "system.secured", "system.common",
                                        "user.path"};

std::string ToSlashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string JoinPath(const std::string& a, const std::string& b) { return join({a, b}, "/"); }

// The installation root when TQ_ORVANTIS_ROOT is unset: the executable's folder, or its
// parent when that folder is "bin" (an installation and a build tree alike).
std::string RootFromExecutable() {
  char path[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return kDEFAULT_ROOT;
  std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos || slash == 0) return kDEFAULT_ROOT;
  std::string folder = exe.substr(0, slash);
  const size_t last = folder.rfind('/');
  if (last != std::string::npos && folder.substr(last + 1) == "bin") folder = last == 0 ? "/" : folder.substr(0, last);
  return folder;
}

bool IsDirectory(CCSOperatingSystem& os, const std::string& path) {
  CExpected<bool> exists = os.directoryExists(path.c_str());
  if (exists.isError()) {
    (void)exists.error();
    return false;
  }
  return exists.get();
}

// A folder of this user only (mode 0700), made when missing.
bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The per-user private folder used when neither the installation nor the home folder
// offers one: under XDG_RUNTIME_DIR, else a folder of this user in /tmp that is checked
// to be a real folder owned by the user and closed to others, else a fresh unique one.
std::string PrivateUserFolder() {
  const std::string name = "tqorvantis-" + std::to_string(::geteuid());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    const std::string candidate = JoinPath(WithoutTrailingSlash(runtime), name);
    if (MakePrivateFolder(candidate)) return candidate;
  }
  const std::string candidate = "/tmp/" + name;
  if (MakePrivateFolder(candidate)) return candidate;
  std::string pattern = candidate + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  return candidate;
}

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The first reference opener NAME closer in text, NAME a variable name (what the patterns
// "%([A-Za-z_][A-Za-z0-9_]*)%" and "\$\{([A-Za-z_][A-Za-z0-9_]*)\}" find): its position,
// its length and the name.
bool FindReference(const std::string& text, const char* opener, char closer, size_t& at, size_t& length,
                   std::string& name) {
  const size_t openLength = std::strlen(opener);
  for (size_t i = text.find(opener); i != std::string::npos; i = text.find(opener, i + 1)) {
    size_t end = i + openLength;
    if (end >= text.size() || !IsNameStart(text[end])) continue;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end >= text.size() || text[end] != closer) continue;
    at = i;
    length = end + 1 - i;
    name = text.substr(i + openLength, end - i - openLength);
    return true;
  }
  return false;
}

}  // namespace

struct CCSConfiguration::Impl {
  CProperties properties;
  bool standardLayout = false;
  // The root that unset references expand to, from the last defaults step.
  std::string discoveredRoot;
};

CCSConfiguration::CCSConfiguration() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::CCSConfiguration");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSConfiguration::~CCSConfiguration() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

namespace {

// Writes the installation folders into the set (Linux branch; the only one of this build).
void SetupSystemDefaults(CProperties& properties, std::string& discoveredRoot) {
  TQ_TRACE_SCOPE("SetupSystemDefaults");
  CCSOperatingSystem& os = CCoreServiceManager::GetInstance().service<CCSOperatingSystem>();
  const std::string word = CApp::OperatingSystem();
  if (word != "Linux" && word != "Unix") {
    TQ_BUG("true", "Unrecognized Operating System !");
    return;
  }
  const std::string home = [&] { return WithoutTrailingSlash(ToSlashes(os.homeDirectory())); }();
  const std::string fromEnv = WithoutTrailingSlash(ToSlashes(CCSOperatingSystem::Env("TQ_ORVANTIS_ROOT")));
  const std::string root = fromEnv.empty() ? RootFromExecutable() : fromEnv;
  discoveredRoot = root;
  const std::string rootSlash = root == "/" ? root : root + "/";
  auto put = [&](const char* key, const std::string& value) {
    CExpected<uint64_t> written = PSet<std::string>(properties, key, value);
    if (written.isError()) ___ct.logE(nullptr, "%s E=%s", "PSet<std::string>(properties, key, value)",
                                      written.error().message());
  };
  put("system.root", rootSlash);
  put("system.etc", JoinPath(root, "etc"));
  put("system.bin", JoinPath(root, "bin"));
  put("system.lib", JoinPath(root, "lib"));
  put("system.var", JoinPath(root, "var"));
  put("system.log", JoinPath(root, "log"));
  put("system.data", JoinPath(root, "data"));
  put("system.tmp", JoinPath(root, "tmp"));
  put("system.plugins", JoinPath(root, "lib/plugins"));
  put("system.exeplugins", JoinPath(root, "bin"));
  put("system.secured", rootSlash);
  put("system.common", JoinPath(home, "orvantis"));

  const std::string common = JoinPath(home, "orvantis");
  if (!IsDirectory(os, common)) {
    CExpected<bool> made = os.createDirectory(common.c_str());
    if (made.isError()) (void)made.error();
    put("system.common", IsDirectory(os, common) ? common : home);
  }
  // Temporary and log folders: the installation's, else the user's own, else a private
  // per-user folder (never a folder shared with other users).
  std::string fallback;
  auto userFolder = [&](const char* key, const char* name, const char* fallbackName) {
    if (IsDirectory(os, JoinPath(root, name))) return;
    const std::string mine = JoinPath(home, name);
    if (!home.empty() && (IsDirectory(os, mine) || MakePrivateFolder(mine)) && IsDirectory(os, mine)) {
      put(key, mine);
      return;
    }
    if (fallback.empty()) fallback = PrivateUserFolder();
    std::string folder = fallbackName[0] ? JoinPath(fallback, fallbackName) : fallback;
    if (fallbackName[0]) (void)MakePrivateFolder(folder);
    put(key, folder);
  };
  userFolder("system.tmp", "tmp", "");
  userFolder("system.log", "log", "log");
  put("user.path", home);
}

// A file that gives a system key another type than text cannot be used.
const char* SystemKeyTypeProblem(const CProperties& loaded) {
  constexpr uint32_t kSTRING = 12;
  for (const char* key : kSYSTEM_KEYS) {
    if (!loaded.contains(key)) continue;
    CExpected<uint32_t> type = loaded.typeFor(key);
    if (type.isError()) {
      (void)type.error();
      continue;
    }
    if (type.get() != kSTRING) {
      thread_local char message[256];
      return TqF(message, sizeof(message), "Key %s must be of type string", key);
    }
  }
  return nullptr;
}

}  // namespace

std::string CCSConfiguration::ExpandEnvironmentReferences(const std::string& value, const std::string& root) {
  std::string result = value;
  int budget = kMAX_REPLACEMENTS;
  const struct {
    const char* opener;
    char closer;
  } forms[] = {{"%", '%'}, {"${", '}'}};
  for (const auto& form : forms) {
    size_t at = 0, length = 0;
    std::string name;
    while (budget > 0 && FindReference(result, form.opener, form.closer, at, length, name)) {
      const std::string text = CCSOperatingSystem::Env(name);
      result.replace(at, length, text.empty() ? root : text);
      --budget;
    }
  }
  return result;
}

bool CCSConfiguration::isStandardFilesystemLayout() const {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::isStandardFilesystemLayout");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->standardLayout;
}

bool CCSConfiguration::load(const std::string& pathIn) {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::load");
  TQ_SERVICE_NEED_IMPL(false);
  const std::string path = pathIn;
  SetupSystemDefaults(m_pImpl->properties, m_pImpl->discoveredRoot);
  bool result = false;
  if (!path.empty()) {
    CExpected<CProperties> loaded = CProperties::Load(ToSlashes(path));
    const char* problem = nullptr;
    if (loaded.isError()) {
      ___ct.logE(nullptr, "Could not load configuration: %s", loaded.error().message());
    } else if ((problem = SystemKeyTypeProblem(loaded.get())) != nullptr) {
      ___ct.logE(nullptr, "Could not load configuration: %s", problem);
    } else {
      CExpected<CProperties> merged = CProperties::Merge(m_pImpl->properties, loaded.get());
      if (merged.isError()) {
        TQ_BUG("exp.isError()", merged.error().message());
      } else {
        m_pImpl->properties = std::move(merged.get());
        result = true;
        std::string root = ToSlashes(CCSOperatingSystem::Env("TQ_ORVANTIS_ROOT"));
        if (!root.empty() && StringEndsWith(root, "bin", 0)) root = join({root, ".."}, "/");
        if (root.empty()) root = WithoutTrailingSlash(m_pImpl->discoveredRoot);
        std::vector<std::pair<std::string, uint32_t>> keys;
        m_pImpl->properties.keys(keys);
        for (const auto& k : keys) {
          if (k.second != 12) continue;
          const std::string expanded =
              ExpandEnvironmentReferences(PGet<std::string>(m_pImpl->properties, k.first, ".", {}), root);
          CExpected<uint64_t> written = PSet<std::string>(m_pImpl->properties, k.first, expanded);
          if (written.isError())
            ___ct.logE(nullptr, "%s E=%s",
                       "PSet<std::string>(properties(), k.first , m_pImpl->m_strAutoExpEnvVars( "
                       "PGet<std::string>(properties(), k.first, \".\", {}), strRoot))",
                       written.error().message());
        }
      }
    }
  }
  std::vector<std::pair<std::string, uint32_t>> keys;
  m_pImpl->properties.keys(keys);
  for (const auto& k : keys) ___ct.logD(nullptr, "CFG: %s = %s", k.first.c_str(), m_pImpl->properties.stringOf(k.first, 1, 12).c_str());
  CApp::SetConfigurationFileName(path.c_str());
  return result;
}

bool CCSConfiguration::searchAndLoad(const std::string& fileName, const std::vector<std::string>& folderKeys) {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::searchAndLoad");
  if (fileName.empty() || folderKeys.empty()) return false;
  bool result = false;
  size_t loaded = 0;
  for (const std::string& key : folderKeys) {
    const std::string folder = get<std::string>(key, std::string());
    const std::string candidate = join({folder, ToSlashes(fileName)}, "/");
    ___ct.logD(nullptr, "[CONFIGURATION]: Loading file %s...", candidate.c_str());
    const bool ok = load(candidate);
    ___ct.logD(nullptr, "[CONFIGURATION]:  %s.", ok ? "LOADED" : "NOT FOUND");
    result = result || ok;
    if (ok) ++loaded;
  }
  ___ct.logD(nullptr, "[CONFIGURATION]:  %s.", loaded == folderKeys.size() ? "ALL FILES LOADED" : "NOT ALL FILES LOADED");
  return result;
}

bool CCSConfiguration::contains(const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::contains");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->properties.contains(key.c_str());
}

void CCSConfiguration::enumerateKeys(const std::function<void(const std::string& key)>& visitor) {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::enumerateKeys");
  TQ_SERVICE_NEED_IMPL();
  std::vector<std::pair<std::string, uint32_t>> keys;
  m_pImpl->properties.keys(keys);
  for (const auto& k : keys) {
    if (visitor)
      visitor(k.first);
    else
      ___ct.logD(nullptr, "CONFIG: %s=%s", k.first.c_str(), m_pImpl->properties.stringOf(k.first, 0).c_str());
  }
}

void CCSConfiguration::trackRequestForKey(const std::string& key, unsigned char mode) {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::trackRequestForKey");
  if (mode == 'W') ___ct.logD(nullptr, "WRITE REQUEST FOR: %s", key.c_str());
}

CProperties& CCSConfiguration::properties() {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::properties");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();  // no set to hand out
  }
  return m_pImpl->properties;
}

const CProperties& CCSConfiguration::properties() const {
  TQ_TRACE_SCOPE("tqcore::CCSConfiguration::properties");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();  // no set to hand out
  }
  return m_pImpl->properties;
}

}  // namespace tqcore
