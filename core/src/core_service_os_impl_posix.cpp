// POSIX back-end of CCSOperatingSystem: stat/mkdir/rmdir/unlink, opendir/readdir, statx,
// getpwuid_r, gethostname, ioctl(TIOCGWINSZ) and posix_spawnp with pipes for children.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core_buffer_heap.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_format.h"
#include "core_impl_alloc.h"
#include "core_property_io.h"
#include "core_service_os_impl.h"
#include "core_strings.h"

extern char** environ;

TQ_TRACE_MODULE("core_service_os_impl_posix");

namespace tqcore {

std::string NormalizePath(const char* path) {
  std::string text = path ? path : "";
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

namespace {

// Path messages are formatted in a per-thread area of 4096 bytes.
template <typename... Args>
const char* PathMessage(const char* format, Args... args) {
  thread_local char message[4096];
  return TqF(message, sizeof(message), format, args...);
}

// State record of a directory handle.
struct SDirectoryRecord {
  uint32_t marker;
  DIR* dir;
  char name[256];
  bool isDirectory;
  bool hasEntry;
  bool firstPending;
};

bool EntryIsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

void StoreEntry(SDirectoryRecord& record, const dirent* entry) {
  record.hasEntry = entry != nullptr;
  if (entry == nullptr) return;
  TqF(record.name, sizeof(record.name), "%s", entry->d_name);
  record.isDirectory = EntryIsDirectory(record.dir, entry);
}

}  // namespace

CCSOperatingSystem::Impl* CCSOperatingSystem::Impl::Create(CCSOperatingSystem* pObject) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::Create");
  Impl* pImpl = detail::NewImpl<Impl>(___ct, __LINE__, pObject);
  TQ_BUG_IF(nullptr == pImpl, "Could not allocate IMPL");
  return pImpl;
}

void CCSOperatingSystem::Impl::Dispose(Impl* pImpl) { detail::DeleteImpl(pImpl); }

CCSOperatingSystem::Impl::Impl(CCSOperatingSystem* pObject) : m_pObject(pObject) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::Impl");
  TQ_BUG_IF(nullptr == pObject, "Object to implement is NULL");
}

CExpected<bool> CCSOperatingSystem::Impl::stdinMakeNonBlocking() {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::stdinMakeNonBlocking");
  // Only a pipe stops waiting; a terminal input stays as it is.
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0) (void)::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
  }
  std::setvbuf(stdout, nullptr, _IOFBF, 32768);
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::createDirectory(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::createDirectory");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  if (::mkdir(NormalizePath(path).c_str(), 0777) != 0) return TQ_ERROR("Can't create directory");
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::removeEmptyDirectory(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::removeEmptyDirectory");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  if (::rmdir(NormalizePath(path).c_str()) != 0) return TQ_ERROR("Could not remove directory");
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::removeFile(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::removeFile");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  if (::unlink(NormalizePath(path).c_str()) != 0) return TQ_ERROR("Could not remove file");
  return true;
}

namespace {
// Empties the folder open as dirFd (taken over and closed here). Every step is relative to
// an open folder and never follows a link: a symbolic link is removed as the link itself,
// so nothing outside the tree is touched even if the tree changes meanwhile.
CExpected<bool> EmptyFolderAt(const CCoreTrace& ___ct, int dirFd) {
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return TQ_ERROR("Invalid handle");
  }
  struct CCloseDir {
    DIR* d;
    ~CCloseDir() { ::closedir(d); }
  } closer{dir};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return TQ_ERROR("Could not remove file");
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) return TQ_ERROR("Invalid handle");
      CExpected<bool> emptied = EmptyFolderAt(___ct, child);
      if (emptied.isError()) return emptied.error();
      if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) return TQ_ERROR("Could not remove directory");
    } else if (::unlinkat(dirFd, name, 0) != 0) {
      return TQ_ERROR("Could not remove file");
    }
  }
  return true;
}
}  // namespace

CExpected<bool> CCSOperatingSystem::Impl::removeDir(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::removeDir");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  const std::string folder = NormalizePath(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return TQ_ERROR("Invalid handle");
  CExpected<bool> emptied = EmptyFolderAt(___ct, fd);
  if (emptied.isError()) return emptied.error();
  return removeEmptyDirectory(folder.c_str());
}

CExpected<bool> CCSOperatingSystem::Impl::fileExists(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::fileExists");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  struct stat st {};
  if (::stat(NormalizePath(path).c_str(), &st) != 0) return TQ_ERROR(PathMessage("On %s, invalid file", path));
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::directoryExists(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::directoryExists");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  struct stat st {};
  if (::stat(NormalizePath(path).c_str(), &st) != 0) return TQ_ERROR(PathMessage("On %s, invalid attributes", path));
  if (!S_ISDIR(st.st_mode)) return TQ_ERROR(PathMessage("On %s, not a directory", path));
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::listDirContentByFileType(const char* folder, const char* fileType,
                                                                   std::vector<std::string>& out) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::listDirContentByFileType");
  if (nullptr == folder || nullptr == fileType) return TQ_ERROR("Required parameter is NULL");
  CExpected<bool> exists = directoryExists(folder);
  if (exists.isError()) return exists.error();
  CHeapBuffer handle;
  CExpected<bool> opened = directoryOpen(handle, folder);
  if (opened.isError()) return opened.error();
  const std::string base = NormalizePath(folder);
  const std::string type = fileType;
  DirectoryItem item{};
  for (;;) {
    CExpected<bool> next = directoryNextItem(handle, item);
    if (next.isError()) {
      CConsole::GetInstance().perr("%s !! ERROR=%s", "E", next.error().message());
      break;
    }
    if (!next.get()) break;
    if (std::strcmp(item.cName, ".") == 0 || std::strcmp(item.cName, "..") == 0) continue;
    std::string full = join({base, item.cName}, "/");
    if (type.empty() || (full.size() >= type.size() && full.find(type) != std::string::npos))
      out.push_back(std::move(full));
  }
  return directoryClose(handle);
}

namespace {
// The handle's record, or the error that the operation reports.
CExpected<SDirectoryRecord*> RecordOf(const CCoreTrace& ___ct, CHeapBuffer& handle) {
  if (handle.isNIL()) return TQ_ERROR("NIL handle");
  CUnsafeBufferWriter writer(handle);
  CExpected<char*> pointer = writer.charPtrAt(0);
  if (pointer.isError()) return pointer.error();
  if (nullptr == pointer.get()) return TQ_ERROR("NULL directory pointer");
  auto* record = reinterpret_cast<SDirectoryRecord*>(pointer.get());
  if (record->marker != CCSOperatingSystem::kDIRECTORY_MARKER) return TQ_ERROR("Not a TqOrvantis directory structure");
  return record;
}
}  // namespace

CExpected<bool> CCSOperatingSystem::Impl::directoryOpen(CHeapBuffer& handle, const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::directoryOpen");
  if (nullptr == path) return TQ_ERROR("NULL required parameter");
  if (!handle.isNIL()) return TQ_ERROR(PathMessage("Not NIL handle %s", path));
  CHeapBuffer created = CHeapBuffer::Create(sizeof(SDirectoryRecord), 0, ___ct, __LINE__);
  if (created.isNIL()) return TQ_ERROR(PathMessage("NIL handle on create %s", path));
  handle = std::move(created);
  CUnsafeBufferWriter writer(handle);
  CExpected<char*> pointer = writer.charPtrAt(0);
  if (pointer.isError()) return TQ_ERROR(PathMessage("%s: %s", path, pointer.error().message()));
  auto* record = reinterpret_cast<SDirectoryRecord*>(pointer.get());
  std::memset(record, 0, sizeof(SDirectoryRecord));
  record->marker = kDIRECTORY_MARKER;
  writer.nopWrite(sizeof(SDirectoryRecord));
  CExpected<bool> exists = directoryExists(path);
  if (exists.isError()) return TQ_ERROR(PathMessage("%s: %s", path, exists.error().message()));
  record->dir = ::opendir(NormalizePath(path).c_str());
  if (record->dir != nullptr) StoreEntry(*record, ::readdir(record->dir));
  record->firstPending = true;
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::directoryNextItem(CHeapBuffer& handle, DirectoryItem& item) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::directoryNextItem");
  CExpected<SDirectoryRecord*> found = RecordOf(___ct, handle);
  if (found.isError()) return found.error();
  SDirectoryRecord& record = *found.get();
  if (record.firstPending) {
    record.firstPending = false;
    if (record.dir == nullptr || !record.hasEntry) return false;
  } else {
    if (record.dir == nullptr) return TQ_ERROR("Invalid handle of directory Find");
    StoreEntry(record, ::readdir(record.dir));
    if (!record.hasEntry) return false;
  }
  std::memset(item.cName, 0, sizeof(item.cName));
  TqF(item.cName, sizeof(item.cName), "%s", record.name);
  item.bIsDirectory = record.isDirectory;
  item.bIsFile = !record.isDirectory;
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::directoryClose(CHeapBuffer& handle) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::directoryClose");
  CExpected<SDirectoryRecord*> found = RecordOf(___ct, handle);
  if (found.isError()) return found.error();
  SDirectoryRecord& record = *found.get();
  if (record.dir == nullptr) return TQ_ERROR("Directory not correctly opened");
  DIR* dir = record.dir;
  record.dir = nullptr;
  if (::closedir(dir) != 0) return TQ_ERROR("Could not close directory");
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::terminalWindowSize(int& columns, int& rows) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::terminalWindowSize");
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
    return true;
  }
  // No terminal: the size the environment announces, else the classic 80 x 24.
  auto fromEnv = [](const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    const long n = std::strtol(value, nullptr, 10);
    return n > 0 && n < 100000 ? static_cast<int>(n) : fallback;
  };
  columns = fromEnv("COLUMNS", 80);
  rows = fromEnv("LINES", 24);
  return true;
}

std::string CCSOperatingSystem::Impl::hostname() const {
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0) return std::string();
  return name;
}

std::string CCSOperatingSystem::Impl::workingDirectory() const {
  char path[1024];
  if (::getcwd(path, sizeof(path)) == nullptr) return std::string();
  return path;
}

namespace {
// The password entry of the effective user: (login name, home folder, group id, shell).
bool UserEntry(std::string& name, std::string& home, uint32_t& gid, std::string& shell) {
  struct passwd entry {};
  struct passwd* result = nullptr;
  std::vector<char> storage(16384);
  if (::getpwuid_r(::geteuid(), &entry, storage.data(), storage.size(), &result) != 0 || result == nullptr)
    return false;
  name = entry.pw_name ? entry.pw_name : "";
  home = entry.pw_dir ? entry.pw_dir : "";
  gid = static_cast<uint32_t>(entry.pw_gid);
  shell = entry.pw_shell ? entry.pw_shell : "";
  return true;
}
}  // namespace

std::string CCSOperatingSystem::Impl::homeDirectory() const {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return NormalizePath(home);
  std::string name, folder, shell;
  uint32_t gid = 0;
  if (!UserEntry(name, folder, gid, shell)) return std::string();
  return folder;
}

CExpected<bool> CCSOperatingSystem::Impl::userInfo(CProperties& out) const {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::userInfo");
  std::string name, home, shell;
  uint32_t gid = 0;
  if (!UserEntry(name, home, gid, shell) || name.empty()) return TQ_ERROR("User not found");
  const uint32_t id = CRC32OfData(name.data(), name.size(), 0xCACA7AFF);
  CExpected<uint64_t> steps[] = {PSet<uint32_t>(out, "user_id", id), PSet<uint32_t>(out, "user_gid", gid),
                                 PSet<std::string>(out, "user_name", name),
                                 PSet<std::string>(out, "user_description", name),
                                 PSet<std::string>(out, "user_shell", shell)};
  for (CExpected<uint64_t>& step : steps)
    if (step.isError()) return step.error();
  return true;
}

CExpected<bool> CCSOperatingSystem::Impl::fileInfo(const std::string& path, FileInfo& out) const {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::Impl::fileInfo");
  if (path.empty()) return TQ_ERROR("Empty filename");
  auto failure = [&](int code) {
    thread_local char message[32];
    return TQ_ERROR(TqF(message, sizeof(message), "Error %x", static_cast<unsigned>(code)));
  };
  const std::string file = NormalizePath(path.c_str());
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  struct statx sx {};
  const int rc = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx);
  const int code = errno;
  ::close(fd);
  if (rc != 0) return failure(code);
  // Like a file opened for reading on other systems, a folder has no file times here.
  if (S_ISDIR(sx.stx_mode)) return failure(EISDIR);
  out.u64CreationTS = static_cast<uint64_t>((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
  out.u64AccessTS = static_cast<uint64_t>(sx.stx_atime.tv_sec);
  out.u64UpdateTS = static_cast<uint64_t>(sx.stx_mtime.tv_sec);
  out.u64Size = sx.stx_size;
  out.bIsExecutable = StringEndsWith(path, ".exe", 0);
  return true;
}

// ---------------------------------------------------------------- child processes

namespace {

// Children started here and not yet reaped. Only they may be killed: a reaped id may
// already name another process.
struct SChildren {
  std::mutex lock;
  std::unordered_set<pid_t> live;
};
SChildren& Children() {
  static SChildren* children = new SChildren();  // never freed: reapers may outlive exit
  return *children;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// True once the child has ended (it is not reaped by the test).
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  info.si_pid = 0;
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

// Waits for the child's end, then reaps it and forgets it in one step under the lock, so
// that no kill can reach the id once it is free.
int Reap(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  SChildren& children = Children();
  std::lock_guard<std::mutex> guard(children.lock);
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  children.live.erase(pid);
  return done == pid ? ExitCodeOf(status) : -1;
}

// A child that keeps running after the call returns is reaped when it ends.
void ReapLater(pid_t pid) {
  try {
    std::thread([pid] { (void)Reap(pid); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is reaped by the next TryKillProcess, or stays until exit.
  }
}

struct SChild {
  pid_t pid = -1;
  int outRead = -1;  // "COR"
  int inWrite = -1;  // "CIW"
  void closeAll() {
    if (outRead >= 0) ::close(outRead);
    if (inWrite >= 0) ::close(inWrite);
    outRead = inWrite = -1;
  }
};

CExpected<SChild> StartChild(const CCoreTrace& ___ct, const std::string& commandLine,
                             const CCSOperatingSystem::StartedFn& onStarted) {
  int out[2];
  int in[2];
  // Both pipes close on exec: only the ends placed on 0, 1 and 2 reach the child.
  if (::pipe2(out, O_CLOEXEC) != 0) return TQ_ERROR("COR,COW");
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return TQ_ERROR("CIR,CIW");
  }
  std::vector<std::string> words = CCSOperatingSystem::SplitCommandLine(commandLine);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  // The child starts with no blocked signal and the default action for SIGPIPE, whatever
  // this thread has set.
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &pipe);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = ENOENT;
  {
    SChildren& children = Children();
    std::lock_guard<std::mutex> guard(children.lock);
    if (!words.empty()) rc = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    if (rc == 0) children.live.insert(pid);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(in[0]);
  SChild child;
  child.outRead = out[0];
  child.inWrite = in[1];
  if (rc != 0) {
    child.closeAll();
    thread_local char message[64];
    return TQ_ERROR(TqF(message, sizeof(message), "CreateProcess failed (%d).\n", rc));
  }
  child.pid = pid;
  (void)::fcntl(child.outRead, F_SETFL, ::fcntl(child.outRead, F_GETFL) | O_NONBLOCK);
  (void)::fcntl(child.inWrite, F_SETFL, ::fcntl(child.inWrite, F_GETFL) | O_NONBLOCK);
  if (onStarted) onStarted(static_cast<uint64_t>(pid));
  return child;
}

enum class ReadState { kDATA, kEMPTY, kEND };

// One non-blocking read after waiting up to waitMs for data.
ReadState ReadSome(int fd, unsigned char* target, size_t capacity, int waitMs, size_t& got) {
  got = 0;
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return ReadState::kEMPTY;
  ssize_t n;
  do {
    n = ::read(fd, target, capacity);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    got = static_cast<size_t>(n);
    return ReadState::kDATA;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadState::kEMPTY;
  return ReadState::kEND;
}

// After the child has ended, its output is read to the end; a background process that
// inherited the pipe and keeps it open cannot hold the call beyond a short grace time.
constexpr int kQUIET_AFTER_END_MS = 100;
constexpr auto kMAX_AFTER_END = std::chrono::seconds(2);

template <typename Sink>
void DrainAfterEnd(int fd, unsigned char* chunk, size_t capacity, Sink&& sink) {
  const auto deadline = std::chrono::steady_clock::now() + kMAX_AFTER_END;
  while (std::chrono::steady_clock::now() < deadline) {
    size_t got = 0;
    const ReadState state = ReadSome(fd, chunk, capacity, kQUIET_AFTER_END_MS, got);
    if (state != ReadState::kDATA) return;
    if (!sink(got)) return;
  }
}

// Writes without the risk of SIGPIPE ending the process when the child is gone.
ssize_t WriteNoSignal(int fd, const char* data, size_t size) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  const int code = errno;
  if (n < 0 && code == EPIPE && !sigismember(&old, SIGPIPE)) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = code;
  return n;
}

}  // namespace

CExpected<uint64_t> CCSOperatingSystem::Impl::RunProcess(const CCoreTrace& scope, const std::string& commandLine,
                                                         CUnsafeBufferWriter& output, const StartedFn& onStarted) {
  CExpected<SChild> started = StartChild(scope, commandLine, onStarted);
  if (started.isError()) return started.error();
  SChild child = started.get();
  // The child gets no input: it sees the end of its input at once.
  ::close(child.inWrite);
  child.inWrite = -1;
  unsigned char chunk[4096];
  auto append = [&](size_t n) {
    CExpected<uint64_t> written = output.writeBytesAt(output.countInBytes(), reinterpret_cast<char*>(chunk), n);
    if (written.isError()) (void)written.error();  // beyond the capacity: read and dropped
    return true;
  };
  bool ended = false;
  for (;;) {
    size_t got = 0;
    const ReadState state = ReadSome(child.outRead, chunk, sizeof(chunk), 1, got);
    if (state == ReadState::kDATA) append(got);
    if (state == ReadState::kEND) break;  // every writer is gone; the child ends or has ended
    if (HasEnded(child.pid)) {
      ended = true;
      break;
    }
  }
  if (ended) DrainAfterEnd(child.outRead, chunk, sizeof(chunk), append);
  child.closeAll();
  return static_cast<uint64_t>(static_cast<uint32_t>(Reap(child.pid)));
}

CExpected<uint64_t> CCSOperatingSystem::Impl::RunProcessEx(const CCoreTrace& scope, const std::string& commandLine,
                                                           const ProduceInputFn& produceInput,
                                                           const ConsumeOutputFn& consumeOutput,
                                                           const StartedFn& onStarted) {
  const CCoreTrace& ___ct = scope;
  CHeapBuffer input = CHeapBuffer::Create(8192, 0, scope, __LINE__);
  CHeapBuffer output = CHeapBuffer::Create(8192, 0, scope, __LINE__);
  if (input.isNIL() || output.isNIL()) return TQ_ERROR("Out of memory");
  CExpected<SChild> started = StartChild(scope, commandLine, onStarted);
  if (started.isError()) return started.error();
  SChild child = started.get();
  std::string pending;  // input produced but not yet taken by the child
  bool stop = false;
  bool ended = false;

  // Reads once (waiting up to waitMs) into the output buffer and hands it on; false when
  // the consumer failed (its error is in failure).
  CError failure;
  bool failed = false;
  auto outputStep = [&](int waitMs) -> ReadState {
    CUnsafeBufferWriter writer(output);
    writer.clear();
    size_t got = 0;
    const ReadState state = ReadSome(child.outRead, writer.unsafeBytePtrAt(0), output.capacityInBytes(), waitMs, got);
    if (state != ReadState::kDATA) return state;
    writer.nopWrite(got);
    if (consumeOutput) {
      CUnsafeBufferReader reader(output);
      CExpected<uint64_t> consumed = consumeOutput(reader);
      if (consumed.isError()) {
        failure = consumed.error();
        failed = true;
      }
    }
    return state;
  };

  while (!stop) {
    if (HasEnded(child.pid)) {
      ended = true;
      break;
    }
    if (produceInput && child.inWrite >= 0 && pending.empty()) {
      CUnsafeBufferWriter writer(input);
      writer.clear();
      CExpected<uint64_t> produced = produceInput(writer);
      if (produced.isError()) {
        child.closeAll();
        ReapLater(child.pid);
        return produced.error();
      }
      CUnsafeBufferReader reader(input);
      if (input.countInBytes() > 0) pending.assign(reader.unsafeCStringAt(0), input.countInBytes());
    }
    if (!pending.empty()) {
      const ssize_t n = WriteNoSignal(child.inWrite, pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
      else if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) stop = true;
    }
    // Waiting for output is the cycle's pause of about 10 ms.
    const ReadState state = outputStep(10);
    if (failed) {
      child.closeAll();
      ReapLater(child.pid);
      return failure;
    }
    if (state == ReadState::kEND) stop = true;
  }
  if (ended) {
    const auto deadline = std::chrono::steady_clock::now() + kMAX_AFTER_END;
    while (std::chrono::steady_clock::now() < deadline && outputStep(kQUIET_AFTER_END_MS) == ReadState::kDATA) {
      if (failed) {
        child.closeAll();
        (void)Reap(child.pid);
        return failure;
      }
    }
  }
  child.closeAll();
  if (!ended) {
    // The pipes failed (normally because the child is ending): give it a moment.
    for (int i = 0; i < 50 && !HasEnded(child.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!HasEnded(child.pid)) {
      ReapLater(child.pid);
      return kSTILL_ACTIVE;
    }
  }
  return static_cast<uint64_t>(static_cast<uint32_t>(Reap(child.pid)));
}

CExpected<bool> CCSOperatingSystem::Impl::TryKillProcess(const CCoreTrace& scope, uint64_t processId) {
  const CCoreTrace& ___ct = scope;
  thread_local char message[256];
  SChildren& children = Children();
  std::lock_guard<std::mutex> guard(children.lock);
  const pid_t pid = static_cast<pid_t>(processId);
  if (processId == 0 || static_cast<uint64_t>(pid) != processId || children.live.count(pid) == 0)
    return TQ_ERROR(TqF(message, sizeof(message), "Could not open process 0x%016" PRIx64 ": %u", processId,
                        static_cast<unsigned>(ESRCH)));
  if (::kill(pid, SIGKILL) != 0)
    return TQ_ERROR(TqF(message, sizeof(message), "Could not terminate process 0x%016" PRIx64 ": %u", processId,
                        static_cast<unsigned>(errno)));
  return true;
}

}  // namespace tqcore
