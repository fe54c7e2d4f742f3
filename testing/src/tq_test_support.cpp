#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core_abort.h"
#include "tq_test.h"

extern char** environ;

namespace tqtest {

namespace {
std::mutex gLock;
std::vector<SReport> gReports;
std::atomic<int> gReturning{0};
std::string gTempDir;
}  // namespace

namespace detail {
void OnReport(bool isAbort, const char* condition, const char* message, unsigned int line, const char* module,
              const char* function) {
  SReport r;
  r.isAbort = isAbort;
  r.condition = condition ? condition : "";
  r.message = message ? message : "";
  r.line = line;
  r.module = module ? module : "";
  r.function = function ? function : "";
  {
    std::lock_guard<std::mutex> guard(gLock);
    gReports.push_back(r);
  }
  if (gReturning.load() == 0) throw CReportException(r);
}

void BeginTest() {
  ClearReports();
  std::lock_guard<std::mutex> guard(gLock);
  gTempDir.clear();
}

void EndTest() {
  std::string dir;
  {
    std::lock_guard<std::mutex> guard(gLock);
    dir.swap(gTempDir);
  }
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}
}  // namespace detail

const std::vector<SReport>& Reports() { return gReports; }

void ClearReports() {
  std::lock_guard<std::mutex> guard(gLock);
  gReports.clear();
}

CReturningHandler::CReturningHandler() { gReturning.fetch_add(1); }
CReturningHandler::~CReturningHandler() { gReturning.fetch_sub(1); }

const std::string& TempDir() {
  std::lock_guard<std::mutex> guard(gLock);
  if (gTempDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tqtest-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    gTempDir = made;
  }
  return gTempDir;
}

SProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                          const std::string& input) {
  SProcessResult result;
  int outPipe[2], errPipe[2], inPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& kv : extraEnv) {
    const std::string key = kv.substr(0, kv.find('=') + 1);
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, key.size(), key) == 0 ? env.erase(it) : it + 1;
    env.push_back(kv);
  }
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(inPipe[1]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = std::string("spawn failed: ") + std::strerror(rc);
    return result;
  }
  size_t written = 0;
  if (input.empty()) {
    ::close(inPipe[1]);
    inPipe[1] = -1;
  } else {
    // A blocking write of more than the pipe holds would wait for a child that itself waits for
    // us to read its output: write only what fits and go back to reading.
    ::fcntl(inPipe[1], F_SETFL, ::fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);
  }
  pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0 || fds[2].fd >= 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        } else {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = (fds[2].revents & POLLOUT) ? ::write(fds[2].fd, input.data() + written, input.size() - written) : -1;
      if (n > 0) written += static_cast<size_t>(n);
      const bool full = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      if (!full && (n <= 0 || written >= input.size())) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string BinPath(const std::string& name) { return std::string(TQ_TEST_BIN_DIR_VALUE) + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace tqtest
