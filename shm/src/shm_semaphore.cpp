#include "shm_semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "core_console.h"
#include "core_trace.h"

TQ_TRACE_MODULE("shm_semaphore");

namespace tqshm {

namespace {

using tqcore::CError;
using tqcore::CExpected;

// Low 32 bits: the token (0 or 1). High 32 bits: the process id of the token's taker while it
// claims it, 0 otherwise. One word, so that take-over is a single compare-and-swap.
constexpr uint64_t kTOKEN = 1;
constexpr size_t kOBJECT_SIZE = sizeof(uint64_t);
constexpr size_t kNAME_MAX = 250;

uint64_t Word(uint64_t token, uint32_t pid) { return token | (static_cast<uint64_t>(pid) << 32); }
uint32_t Taker(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

bool ProcessGone(uint32_t pid) { return pid != 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

std::string ErrnoText(int number) {
  char area[128];
  std::snprintf(area, sizeof(area), "%u", static_cast<unsigned>(number));
  return area;
}

}  // namespace

class CSemaphore::Impl {
 public:
  std::string name;
  uint64_t* word = nullptr;  // the mapped token word; null when none is open

  ~Impl() { close(); }

  void close() {
    if (word != nullptr) ::munmap(word, kOBJECT_SIZE);
    word = nullptr;
  }

  CExpected<bool, CError> open(const std::string& semaphoreName) {
    TQ_TRACE_SCOPE("tqshm::CSemaphore::Impl::open");
    close();
    name = semaphoreName;
    // The name becomes a file name under /dev/shm: one component, of bounded length.
    if (name.empty() || name.size() > kNAME_MAX || name.find('/') != std::string::npos) {
      return TQ_ERROR(ErrnoText(EINVAL).c_str());
    }
    const std::string objectName = "/" + name;
    int fd = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool created = fd >= 0;
    if (!created && errno == EEXIST) fd = ::shm_open(objectName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return TQ_ERROR(ErrnoText(errno).c_str());
    if (created && ::ftruncate(fd, kOBJECT_SIZE) != 0) {
      const int e = errno;
      ::close(fd);
      ::shm_unlink(objectName.c_str());
      return TQ_ERROR(ErrnoText(e).c_str());
    }
    // Someone else's object of that name, or one of another shape, is not ours to use.
    struct stat st;
    const int statResult = ::fstat(fd, &st);
    if (statResult != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        static_cast<size_t>(st.st_size) != kOBJECT_SIZE) {
      const int e = statResult != 0 ? errno : EACCES;
      ::close(fd);
      return TQ_ERROR(ErrnoText(e).c_str());
    }
    void* mapped = ::mmap(nullptr, kOBJECT_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int e = errno;
    ::close(fd);
    if (mapped == MAP_FAILED) return TQ_ERROR(ErrnoText(e).c_str());
    word = static_cast<uint64_t*>(mapped);
    return true;
  }

  CExpected<uint64_t, CError> acquire() {
    TQ_TRACE_SCOPE("tqshm::CSemaphore::Impl::acquire");
    if (word == nullptr) return TQ_ERROR("Semaphore is NIL");
    std::atomic_ref<uint64_t> ref(*word);
    const uint32_t self = static_cast<uint32_t>(::getpid());
    uint64_t seen = ref.load(std::memory_order_acquire);
    for (;;) {
      const bool free = (seen & kTOKEN) != 0;
      if (!free && !ProcessGone(Taker(seen))) return uint64_t{0};
      // Acquire ordering: the taker sees every byte written before the token was released.
      if (ref.compare_exchange_weak(seen, Word(0, self), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return uint64_t{1};
      }
    }
  }

  CExpected<uint64_t, CError> release() {
    TQ_TRACE_SCOPE("tqshm::CSemaphore::Impl::release");
    if (word == nullptr) return TQ_ERROR("Semaphore is NIL");
    std::atomic_ref<uint64_t> ref(*word);
    uint64_t seen = ref.load(std::memory_order_relaxed);
    for (;;) {
      if ((seen & kTOKEN) != 0) return TQ_ERROR(ErrnoText(EOVERFLOW).c_str());
      if (ref.compare_exchange_weak(seen, Word(kTOKEN, 0), std::memory_order_release, std::memory_order_relaxed)) {
        return uint64_t{0};
      }
    }
  }

  CExpected<uint64_t, CError> handOver() {
    TQ_TRACE_SCOPE("tqshm::CSemaphore::Impl::handOver");
    if (word == nullptr) return TQ_ERROR("Semaphore is NIL");
    std::atomic_ref<uint64_t> ref(*word);
    const uint32_t self = static_cast<uint32_t>(::getpid());
    uint64_t expected = Word(0, self);
    ref.compare_exchange_strong(expected, Word(0, 0), std::memory_order_acq_rel);
    return uint64_t{0};
  }
};

namespace {

// Public operations share one shape: run the Impl step, turn an error into -1 and the console line.
uint64_t Report(CExpected<uint64_t, CError>&& result, const char* function, const std::string& agent) {
  if (!result.isError()) return result.get();
  tqcore::CConsole::GetInstance().perr("%s: AGENT=%s ERR=%s\n", function, agent.c_str(), result.error().message());
  return UINT64_MAX;
}

CSemaphore::Impl* NewImpl() { return new (std::nothrow) CSemaphore::Impl(); }

}  // namespace

CSemaphore::CSemaphore() : m_pImpl(NewImpl()) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::CSemaphore");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CSemaphore::CSemaphore(const std::string& name) : m_pImpl(NewImpl()) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::CSemaphore");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (m_pImpl == nullptr) return;
  auto opened = m_pImpl->open(name);
  if (opened.isError()) {
    tqcore::CConsole::GetInstance().perr("%s: SEMAPHORE=%s ERR=%s\n", "tqshm::CSemaphore::CSemaphore", name.c_str(),
                                         opened.error().message());
  }
}

CSemaphore::CSemaphore(CSemaphore&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CSemaphore::CSemaphore(const CSemaphore& other) : CSemaphore() {
  if (m_pImpl != nullptr && other.m_pImpl != nullptr && other.m_pImpl->word != nullptr) {
    auto opened = m_pImpl->open(other.m_pImpl->name);
    if (opened.isError()) (void)opened.error();
  } else if (m_pImpl != nullptr && other.m_pImpl != nullptr) {
    m_pImpl->name = other.m_pImpl->name;
  }
}

CSemaphore& CSemaphore::operator=(CSemaphore&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CSemaphore& CSemaphore::operator=(const CSemaphore& other) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::operator=");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (this == &other || m_pImpl == nullptr || other.m_pImpl == nullptr) return *this;
  CSemaphore copy(other);
  std::swap(m_pImpl, copy.m_pImpl);
  return *this;
}

CSemaphore::~CSemaphore() { delete m_pImpl; }

uint64_t CSemaphore::acquire(const std::string& agent) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::acquire");
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer");
  if (m_pImpl == nullptr) return UINT64_MAX;
  return Report(m_pImpl->acquire(), "tqshm::CSemaphore::acquire", agent);
}

uint64_t CSemaphore::release(const std::string& agent) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::release");
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer");
  if (m_pImpl == nullptr) return UINT64_MAX;
  return Report(m_pImpl->release(), "tqshm::CSemaphore::release", agent);
}

uint64_t CSemaphore::handOver(const std::string& agent) {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::handOver");
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer");
  if (m_pImpl == nullptr) return UINT64_MAX;
  return Report(m_pImpl->handOver(), "tqshm::CSemaphore::handOver", agent);
}

bool CSemaphore::isNIL() const {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::isNIL");
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer");
  return m_pImpl == nullptr || m_pImpl->word == nullptr;
}

std::string CSemaphore::name() {
  TQ_TRACE_SCOPE("tqshm::CSemaphore::name");
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer");
  return m_pImpl == nullptr ? std::string() : m_pImpl->name;
}

void CSemaphore::Unlink(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return;
  ::shm_unlink(("/" + name).c_str());
}

}  // namespace tqshm
