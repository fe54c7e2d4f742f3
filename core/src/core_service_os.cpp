#include "core_service_os.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_error.h"
#include "core_format.h"
#include "core_named_thread.h"
#include "core_regex_engine.h"
#include "core_service_manager.h"
#include "core_service_os_impl.h"
#include "core_strings.h"
#include "core_time.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_os");

namespace tqcore {

CCSOperatingSystem::CCSOperatingSystem() : m_pImpl(Impl::Create(this)) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::CCSOperatingSystem");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "NULL implementation object");
}

CCSOperatingSystem::~CCSOperatingSystem() {
  Impl::Dispose(m_pImpl);
  m_pImpl = nullptr;
}

// Every fallible operation forwards to the implementation, or fails without one.
#define TQ_OS_FORWARD(name, call)                          \
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::" name);     \
  if (nullptr == m_pImpl) return TQ_ERROR("NULL implementation"); \
  return m_pImpl->call

CExpected<bool> CCSOperatingSystem::stdinMakeNonBlocking() { TQ_OS_FORWARD("stdinMakeNonBlocking", stdinMakeNonBlocking()); }
CExpected<bool> CCSOperatingSystem::createDirectory(const char* path) { TQ_OS_FORWARD("createDirectory", createDirectory(path)); }
CExpected<bool> CCSOperatingSystem::removeEmptyDirectory(const char* path) {
  TQ_OS_FORWARD("removeEmptyDirectory", removeEmptyDirectory(path));
}
CExpected<bool> CCSOperatingSystem::removeFile(const char* path) { TQ_OS_FORWARD("removeFile", removeFile(path)); }
CExpected<bool> CCSOperatingSystem::removeDir(const char* path) { TQ_OS_FORWARD("removeDir", removeDir(path)); }
CExpected<bool> CCSOperatingSystem::fileExists(const char* path) { TQ_OS_FORWARD("fileExists", fileExists(path)); }
CExpected<bool> CCSOperatingSystem::directoryExists(const char* path) { TQ_OS_FORWARD("directoryExists", directoryExists(path)); }
CExpected<bool> CCSOperatingSystem::listDirContentByFileType(const char* folder, const char* fileType,
                                                             std::vector<std::string>& out) {
  TQ_OS_FORWARD("listDirContentByFileType", listDirContentByFileType(folder, fileType, out));
}
CExpected<bool> CCSOperatingSystem::directoryOpen(CHeapBuffer& handle, const char* path) {
  TQ_OS_FORWARD("directoryOpen", directoryOpen(handle, path));
}
CExpected<bool> CCSOperatingSystem::directoryNextItem(CHeapBuffer& handle, DirectoryItem& item) {
  TQ_OS_FORWARD("directoryNextItem", directoryNextItem(handle, item));
}
CExpected<bool> CCSOperatingSystem::directoryClose(CHeapBuffer& handle) { TQ_OS_FORWARD("directoryClose", directoryClose(handle)); }
CExpected<bool> CCSOperatingSystem::terminalWindowSize(int& columns, int& rows) {
  TQ_OS_FORWARD("terminalWindowSize", terminalWindowSize(columns, rows));
}
#undef TQ_OS_FORWARD

// Queries without an error channel report the missing implementation as a bug.
#define TQ_OS_QUERY(name, fallback, call)                                   \
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::" name);                      \
  if (nullptr == m_pImpl) {                                                 \
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");                 \
    return fallback;                                                        \
  }                                                                         \
  return m_pImpl->call

std::string CCSOperatingSystem::hostname() const { TQ_OS_QUERY("hostname", std::string(), hostname()); }
std::string CCSOperatingSystem::workingDirectory() const {
  TQ_OS_QUERY("workingDirectory", std::string(), workingDirectory());
}
std::string CCSOperatingSystem::homeDirectory() const { TQ_OS_QUERY("homeDirectory", std::string(), homeDirectory()); }
CExpected<bool> CCSOperatingSystem::userInfo(CProperties& out) const {
  TQ_OS_QUERY("userInfo", CExpected<bool>(TQ_ERROR("NULL implementation")), userInfo(out));
}
CExpected<bool> CCSOperatingSystem::fileInfo(const std::string& path, FileInfo& out) const {
  TQ_OS_QUERY("fileInfo", CExpected<bool>(TQ_ERROR("NULL implementation")), fileInfo(path, out));
}
#undef TQ_OS_QUERY

std::string CCSOperatingSystem::env(const std::string& name) const {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::env");
  if (name.empty() || name.find('=') != std::string::npos) return std::string();
  const char* value = std::getenv(name.c_str());
  if (nullptr == value) return std::string();
  const std::string text(value);
  // The value with its terminator must fit 65536 bytes.
  if (text.size() + 1 > 65536) return std::string();
  return text;
}

std::string CCSOperatingSystem::Env(const std::string& name) {
  return CCoreServiceManager::GetInstance().service<CCSOperatingSystem>().env(name);
}

uint64_t CCSOperatingSystem::GetPID() { return static_cast<uint64_t>(::getpid()); }

uint32_t CCSOperatingSystem::GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

uint64_t CCSOperatingSystem::ThreadIdAsNumber(uint32_t tid) { return CCoreNamedThread::ThreadIdHash(tid); }

uint64_t CCSOperatingSystem::GetCurrentThreadIdAsNumber() { return ThreadIdAsNumber(GetCurrentThreadId()); }

CExpected<uint64_t> CCSOperatingSystem::GetFilesMatching(const std::string& folder, const std::string& pattern,
                                                         std::vector<std::string>& out) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::GetFilesMatching");
  detail::CRegex expression;
  try {
    expression.assign(pattern);
  } catch (const std::runtime_error& e) {  // the engine's std::regex_error: not a valid expression
    thread_local char message[512];
    return TQ_ERROR(TqF(message, sizeof(message), "Invalid pattern %s: %s", pattern.c_str(), e.what()));
  }
  CCSOperatingSystem& os = CCoreServiceManager::GetInstance().service<CCSOperatingSystem>();
  CHeapBuffer handle;
  CExpected<bool> opened = os.directoryOpen(handle, folder.c_str());
  if (opened.isError()) return opened.error();
  const std::string base = NormalizePath(folder.c_str());
  uint64_t appended = 0;
  DirectoryItem item{};
  for (;;) {
    CExpected<bool> next = os.directoryNextItem(handle, item);
    if (next.isError()) {
      CExpected<bool> closed = os.directoryClose(handle);
      if (closed.isError()) (void)closed.error();
      return next.error();
    }
    if (!next.get()) break;
    bool found = false;
    try {
      found = expression.search(item.cName);
    } catch (const std::runtime_error& e) {  // the engine's std::regex_error: too complex a search
      CExpected<bool> closed = os.directoryClose(handle);
      if (closed.isError()) (void)closed.error();
      thread_local char message[512];
      return TQ_ERROR(TqF(message, sizeof(message), "Pattern %s failed on %s: %s", pattern.c_str(), item.cName, e.what()));
    }
    if (found) {
      out.push_back(join({base, "/", item.cName}, ""));
      ++appended;
    }
  }
  CExpected<bool> closed = os.directoryClose(handle);
  if (closed.isError()) return closed.error();
  return appended;
}

namespace {
// Shared steps of the tolerant removals: a failed test means there is nothing to remove.
CExpected<bool> RemoveTolerant(const CCoreTrace& ___ct, const char* path,
                               CExpected<bool> (CCSOperatingSystem::*test)(const char*),
                               CExpected<bool> (CCSOperatingSystem::*remove)(const char*)) {
  CCSOperatingSystem& os = CCoreServiceManager::GetInstance().service<CCSOperatingSystem>();
  CExpected<bool> exists = (os.*test)(path);
  if (exists.isError()) {
    (void)exists.error();
    return true;
  }
  if (!exists.get()) return true;
  CExpected<bool> removed = (os.*remove)(path);
  if (removed.isError()) ___ct.logD(nullptr, "ERROR: %s", removed.error().message());
  return true;
}
}  // namespace

CExpected<bool> CCSOperatingSystem::RemoveDir(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::RemoveDir");
  return RemoveTolerant(___ct, path, &CCSOperatingSystem::directoryExists, &CCSOperatingSystem::removeDir);
}

CExpected<bool> CCSOperatingSystem::RemoveFile(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::RemoveFile");
  return RemoveTolerant(___ct, path, &CCSOperatingSystem::fileExists, &CCSOperatingSystem::removeFile);
}

std::string CCSOperatingSystem::UniqueFileName(const std::string& prefix) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::UniqueFileName");
  char unique[40];
  TqF(unique, sizeof(unique), "%016" PRIx64 "-%016" PRIx64, GetPID(), UniqueSessionID());
  return join({prefix, unique}, "-");
}

std::string CCSOperatingSystem::UniqueFolderName(const std::string& prefix) { return UniqueFileName(prefix); }

CExpected<uint64_t> CCSOperatingSystem::RunProcess(const std::string& commandLine, CUnsafeBufferWriter& output,
                                                   const StartedFn& onStarted) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::RunProcess");
  return Impl::RunProcess(___ct, commandLine, output, onStarted);
}

CExpected<uint64_t> CCSOperatingSystem::RunProcessEx(const std::string& commandLine, const ProduceInputFn& produceInput,
                                                     const ConsumeOutputFn& consumeOutput, const StartedFn& onStarted) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::RunProcessEx");
  return Impl::RunProcessEx(___ct, commandLine, produceInput, consumeOutput, onStarted);
}

CExpected<bool> CCSOperatingSystem::TryKillProcess(uint64_t processId) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::TryKillProcess");
  return Impl::TryKillProcess(___ct, processId);
}

std::vector<std::string> CCSOperatingSystem::SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const size_t end = commandLine.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? commandLine.size() : end;
      word.append(commandLine, i + 1, stop - i - 1);
      i = stop;
    } else if (c == '"') {
      for (++i; i < commandLine.size() && commandLine[i] != '"'; ++i) {
        if (commandLine[i] == '\\' && i + 1 < commandLine.size() &&
            (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\'))
          ++i;
        word += commandLine[i];
      }
    } else if (c == '\\' && i + 1 < commandLine.size()) {
      word += commandLine[++i];
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace tqcore
