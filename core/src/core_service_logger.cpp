#include "core_service_logger.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core_abort.h"
#include "core_app.h"
#include "core_framework.h"
#include "core_service_os.h"
#include "core_mpmc_queue.h"
#include "core_named_thread.h"
#include "core_service_manager.h"
#include "core_text_heap.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_logger");

namespace tqcore {

namespace {

constexpr uint64_t kMaxHardwareFactor = 16;
constexpr auto kWriterPeriod = std::chrono::milliseconds(10);

void DefaultFormatter(FILE* stream, const CLogItem& item, const char* text) {
  if (stream == nullptr) return;
  char date[16] = {0};
  const time_t seconds = static_cast<time_t>(item.time / 1000);
  struct tm local;
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(date, sizeof(date), "%Y%m%dT%H%M%S", &local);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%s.%03u", date, static_cast<unsigned>(item.time % 1000));
  std::fprintf(stream, "[%19s] [%10s] [%64s] [%128s] [%016llx]\n  %s\n", stamp, TqGetLevelString(item.size & 0xFFu),
               item.module, item.function, static_cast<unsigned long long>(item.thread), text);
  std::fflush(stream);
}

std::string DefaultStrategy(const std::string& path) { return path; }

void CopyName(char (&dst)[128], const char* src) {
  if (src == nullptr) src = "";
  std::strncpy(dst, src, sizeof(dst) - 1);
  dst[sizeof(dst) - 1] = '\0';
}

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

}  // namespace

const char* TqGetLevelString(uint8_t level) {
  static const char* const kNames[] = {"NONE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL"};
  return level < 6 ? kNames[level] : "UNKNOWN";
}

struct CCSLogger::Impl {
  using Queue = CMPMCQueue<CLogItem*, 64>;

  std::atomic<Queue*> pool{nullptr};
  uint64_t poolCells = 0;
  std::vector<void*> blocks;
  uint64_t blockCount = 0;
  uint64_t blockSize = 0;
  std::string resource;
  std::atomic<uint8_t> minLevel{0};
  std::atomic<uint32_t> paused{1};
  std::atomic<uint32_t> disabled{0};
  std::atomic<int32_t> pending{0};
  // The record queue: made by the first open, kept until destruction. The writer thread
  // runs from construction on, so the queue is published through an atomic pointer.
  std::atomic<Queue*> records{nullptr};
  // Set by the writer before it blocks; producers that see it wake the writer.
  std::atomic<bool> writerAsleep{false};
  bool wakeSignalled = false;  // under wakeLock
  std::atomic<bool> queueFullReported{false};

  std::thread writer;
  std::atomic<uint32_t> running{0};
  std::atomic<uint32_t> stopRequest{0};
  std::atomic<uint32_t> flushRequest{0};
  std::mutex wakeLock;
  std::condition_variable wake;

  Formatter formatter = DefaultFormatter;
  LogFilenameStrategy strategy = DefaultStrategy;
  FILE* stream = nullptr;
  mutable std::mutex outLock;
  uint64_t maxSize = 0;

  void returnBlock(CLogItem* item) {
    TQ_TRACE_SCOPE("tqcore::CCSLogger::Impl::returnBlock");
    Queue* q = pool.load();
    if (nullptr == q) {
      TQ_BUG("nullptr == m_pbufferqueue", "NULL bufferqueue");
      return;
    }
    if (!q->tryPush(item)) {
      std::fprintf(stderr, "[LOGGER]: Buffer queue (size=%zu) is full.\n", static_cast<size_t>(poolCells));
    }
  }

  // Writes every queued record; the caller is the writer thread, or open/destruction once
  // the writer has ended.
  void drain() {
    Queue* queue = records.load(std::memory_order_acquire);
    if (queue == nullptr) return;
    CLogItem* item = nullptr;
    while (queue->tryPop(item)) {
      // pending drops only once the record is written (see below), so that open() waiting
      // for it to reach 0 also waits for this thread's use of the blocks and the stream.
      struct CDone {
        std::atomic<int32_t>& count;
        ~CDone() { count.fetch_sub(1); }
      } done{pending};
      std::lock_guard<std::mutex> guard(outLock);
      if (stream != nullptr && formatter) {
        char* text = reinterpret_cast<char*>(item) + kHEADER_SIZE;
        const uint64_t capacity = blockSize - kHEADER_SIZE;
        uint64_t stored = item->size >> 8;
        if (stored > capacity) stored = capacity;
        if (stored == 0) {
          text[0] = '\0';
        } else {
          text[stored - 1] = '\0';
        }
        for (char* c = text; *c != '\0'; ++c)
          if (*c == '\r' || *c == '\n') *c = ' ';
        formatter(stream, *item, text);
      }
      // A dropped record gives its block back as well, so the pool never runs dry.
      returnBlock(item);
    }
  }

  // The writer blocks until a record is queued, a flush is asked or the logger ends: an idle
  // process is never woken by it.
  void writerBody() {
    TQ_TRACE_SCOPE("tqcore::CCSLogger::Impl::writerBody");
    CCoreNamedThread named(&___ct, "Logger", CCoreNamedThread::kTYPE_SYSTEM);
    running.store(1);
    while (stopRequest.load() == 0) {
      const bool flushing = flushRequest.load() != 0;
      drain();
      if (flushing) flushRequest.store(0);
      std::unique_lock<std::mutex> lock(wakeLock);
      writerAsleep.store(true);
      // A record queued after drain() and before writerAsleep was set is seen here: its
      // producer raised pending first (both sequentially consistent).
      if (pending.load() > 0 && !wakeSignalled) {
        writerAsleep.store(false);
        continue;
      }
      wake.wait(lock, [&] { return stopRequest.load() != 0 || flushRequest.load() != 0 || wakeSignalled; });
      wakeSignalled = false;
      writerAsleep.store(false);
    }
    running.store(0);
  }

  // Called by producers after queueing a record.
  void wakeWriter() {
    if (!writerAsleep.load()) return;
    {
      std::lock_guard<std::mutex> lock(wakeLock);
      wakeSignalled = true;
    }
    wake.notify_one();
  }

  // Waits until the writer has taken every queued record; writes them itself when the
  // writer no longer runs, so that this never waits for ever.
  void waitForPending() {
    while (pending.load() > 0) {
      if (running.load() == 0) {
        drain();
        continue;
      }
      std::this_thread::sleep_for(kWriterPeriod);
    }
  }

  void close() {
    TQ_TRACE_SCOPE("tqcore::CCSLogger::Impl::close");
    {
      std::lock_guard<std::mutex> guard(outLock);
      if (stream != nullptr) std::fclose(stream);
      stream = nullptr;
    }
    if (Queue* q = pool.exchange(nullptr)) {
      CLogItem* item = nullptr;
      while (q->tryPop(item)) {
      }
      delete q;
    }
    uint64_t freed = 0;
    for (void* block : blocks) {
      std::free(block);
      ++freed;
    }
    blocks.clear();
    if (freed != blockCount)
      std::fprintf(stderr, "[WARNING]: ALLOCATED:%zu, FREED:%zu\n", static_cast<size_t>(blockCount),
                   static_cast<size_t>(freed));
    blockCount = 0;
  }
};

CCSLogger::CCSLogger() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::CCSLogger");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->writer = std::thread([impl = m_pImpl] { impl->writerBody(); });
}

CCSLogger::~CCSLogger() {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::~CCSLogger");
  if (nullptr == m_pImpl) return;
  m_pImpl->stopRequest.store(1);
  {
    std::lock_guard<std::mutex> lock(m_pImpl->wakeLock);
  }
  m_pImpl->wake.notify_all();
  if (m_pImpl->writer.joinable()) m_pImpl->writer.join();
  // Records queued before the end are still written.
  m_pImpl->drain();
  m_pImpl->close();
  delete m_pImpl->records.exchange(nullptr);
  delete m_pImpl;
  m_pImpl = nullptr;
}

uint64_t CCSLogger::PoolCellCount(uint64_t queueSize) {
  const uint64_t hw = std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, kMaxHardwareFactor);
  const uint64_t wanted = std::max<uint64_t>(queueSize, 1) * hw;
  uint64_t cells = 2;
  while (cells < wanted && cells < kRECORD_QUEUE_CELLS) cells <<= 1;
  return cells;
}

bool CCSLogger::open(const char* path, uint64_t queueSize, uint64_t messageSize) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::open");
  TQ_SERVICE_NEED_IMPL(false);
  Impl& impl = *m_pImpl;
  // Producers stop first and the queued records are written before the blocks go away.
  impl.paused.store(1);
  impl.waitForPending();
  impl.close();
  if (path == nullptr) return true;

  impl.resource = path;
  impl.blockSize = messageSize + kHEADER_SIZE;
  impl.blockCount = 0;
  if (impl.records.load(std::memory_order_acquire) == nullptr) {
    auto* queue = new (std::nothrow) Impl::Queue(kRECORD_QUEUE_CELLS);
    if (queue == nullptr) {
      TQ_BUG("nullptr == pRB", "Could not allocate");
      return false;
    }
    impl.records.store(queue, std::memory_order_release);
  }
  const uint64_t cells = PoolCellCount(queueSize);
  auto* pRB = new (std::nothrow) Impl::Queue(cells);
  if (nullptr == pRB) {
    TQ_BUG("nullptr == pRB", "Could not allocate");
    TQ_BUG("nullptr == m_pImpl->m_pbufferqueue", "NULL bufferqueue");
    return false;
  }
  impl.blocks.reserve(cells);
  for (uint64_t i = 0; i < cells; ++i) {
    void* block = std::malloc(impl.blockSize);
    if (block == nullptr) {
      TQ_BUG("exp.isError()", "Could not allocate memory for a log record");
      break;
    }
    impl.blocks.push_back(block);
    pRB->tryPush(static_cast<CLogItem*>(block));
    ++impl.blockCount;
  }
  impl.poolCells = cells;
  impl.pool.store(pRB);

  std::lock_guard<std::mutex> guard(impl.outLock);
  if (impl.stream != nullptr) std::fclose(impl.stream);
  const std::string fileName = impl.strategy ? impl.strategy(path) : std::string(path);
  impl.stream = std::fopen(fileName.c_str(), "w+");
  if (impl.stream == nullptr) return false;
  impl.paused.store(0);
  return true;
}

void CCSLogger::reset() {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::reset");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  setFormatter(DefaultFormatter);
  setLogFilenameStrategy(DefaultStrategy);
}

void CCSLogger::flush() {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::flush");
  TQ_SERVICE_NEED_IMPL();
  Impl& impl = *m_pImpl;
  impl.disabled.store(1);
  if (impl.running.load() == 0) return;
  impl.flushRequest.store(1);
  {
    std::lock_guard<std::mutex> lock(impl.wakeLock);
  }
  impl.wake.notify_all();
  while (impl.flushRequest.load() != 0 && impl.running.load() != 0) std::this_thread::sleep_for(kWriterPeriod);
}

const char* CCSLogger::resource() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::resource");
  TQ_SERVICE_NEED_IMPL(nullptr);
  return m_pImpl->resource.c_str();
}

void CCSLogger::monitor() {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::monitor");
  TQ_SERVICE_NEED_IMPL();
}

std::pair<CLogItem*, char*> CCSLogger::askForItem(const CCoreTrace& trace, const CCoreTraceModule& module,
                                                  uint8_t level) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::askForItem");
  TQ_SERVICE_NEED_IMPL(std::pair<CLogItem*, char*>(nullptr, nullptr));
  Impl& impl = *m_pImpl;
  Impl::Queue* q = impl.pool.load();
  if (impl.paused.load() != 0 || impl.disabled.load() != 0 || q == nullptr) return {nullptr, nullptr};
  CLogItem* item = nullptr;
  if (!q->tryPop(item)) {
    std::fputs("[LOGGER]: Empty ring buffer\n", stderr);
    return {nullptr, nullptr};
  }
  item->marker = CLogItem::kMARKER;
  const uint64_t capacity = impl.blockSize - kHEADER_SIZE;
  item->size = static_cast<uint32_t>(level) | (static_cast<uint32_t>(capacity & 0xFFFFFFu) << 8);
  item->reserved = 0;
  item->thread = CCSOperatingSystem::GetCurrentThreadIdAsNumber();
  item->time = NowMs();
  CopyName(item->function, trace.funName());
  CopyName(item->module, module.modName());
  return {item, reinterpret_cast<char*>(item) + kHEADER_SIZE};
}

void CCSLogger::enqueueForLogging(CLogItem* pLogItem) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::enqueueForLogging");
  TQ_SERVICE_NEED_IMPL();
  if (nullptr == pLogItem) {
    TQ_BUG("nullptr == pLogItem", "Log item pointer is NULL");
    return;
  }
  Impl& impl = *m_pImpl;
  Impl::Queue* queue = impl.records.load(std::memory_order_acquire);
  if (impl.paused.load() != 0 || queue == nullptr) {
    if (impl.pool.load() != nullptr) impl.returnBlock(pLogItem);
    return;
  }
  impl.pending.fetch_add(1);
  if (!queue->tryPush(pLogItem)) {
    impl.pending.fetch_sub(1);
    if (!impl.queueFullReported.exchange(true)) std::fputs("The logger queue is full !\n", stderr);
    impl.returnBlock(pLogItem);
    return;
  }
  impl.wakeWriter();
}

void CCSLogger::setLevel(uint8_t level) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setLevel");
  TQ_SERVICE_NEED_IMPL();
  ___ct.logN(nullptr, "LOG-LEVEL changed from %s to %s", TqGetLevelString(m_pImpl->minLevel.load()),
             TqGetLevelString(level));
  m_pImpl->minLevel.store(level);
}

uint8_t CCSLogger::level() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::level");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->minLevel.load();
}

void CCSLogger::setDisabled(bool disabled) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setDisabled");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->disabled.store(disabled ? 1 : 0);
}

bool CCSLogger::isDisabled() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::isDisabled");
  TQ_SERVICE_NEED_IMPL(true);
  return m_pImpl->disabled.load() != 0;
}

void CCSLogger::setFormatter(const Formatter& formatter) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setFormatter");
  TQ_SERVICE_NEED_IMPL();
  ___ct.logN(nullptr, "Message formatter changed");
  std::lock_guard<std::mutex> guard(m_pImpl->outLock);
  m_pImpl->formatter = formatter;
}

CCSLogger::Formatter CCSLogger::formatter() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::formatter");
  TQ_SERVICE_NEED_IMPL(Formatter());
  std::lock_guard<std::mutex> guard(m_pImpl->outLock);
  return m_pImpl->formatter;
}

void CCSLogger::setLogFilenameStrategy(const LogFilenameStrategy& strategy) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setLogFilenameStrategy");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->strategy = strategy;
}

CCSLogger::LogFilenameStrategy CCSLogger::logFilenameStrategy() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::logFilenameStrategy");
  TQ_SERVICE_NEED_IMPL(LogFilenameStrategy());
  return m_pImpl->strategy;
}

void CCSLogger::setStdStream(FILE* stream) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setStdStream");
  TQ_SERVICE_NEED_IMPL();
  ___ct.logN(nullptr, "Output stream changed");
  std::lock_guard<std::mutex> guard(m_pImpl->outLock);
  m_pImpl->stream = stream;
}

FILE* CCSLogger::currentStdStream() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::currentStdStream");
  TQ_SERVICE_NEED_IMPL(nullptr);
  std::lock_guard<std::mutex> guard(m_pImpl->outLock);
  return m_pImpl->stream;
}

void CCSLogger::setTextLogFileMaxSize(uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::setTextLogFileMaxSize");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->maxSize = size;
}

uint64_t CCSLogger::textLogFileMaxSize() const {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::textLogFileMaxSize");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->maxSize;
}

void CCSLogger::loggerThreadStop() {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::loggerThreadStop");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->stopRequest.store(1);
}

void CCSLogger::SetupDefault(const char* path, uint64_t queueSize, uint64_t messageSize) {
  TQ_TRACE_SCOPE("tqcore::CCSLogger::SetupDefault");
  CCoreServiceManager& manager = CCoreServiceManager::GetInstance();
  if (!manager.exists(Type())) return;
  CCSLogger& logger = manager.service<CCSLogger>();
  if (path == nullptr) {
    logger.setDisabled(true);
    return;
  }
  if (!logger.open(path, queueSize, messageSize)) {
    cerr << "Could not open log file: " << path << "\n";
    return;
  }
  char host[256] = {0};
  if (::gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  std::string userName, userDescription;
  struct passwd pwd;
  struct passwd* found = nullptr;
  char pwBuffer[4096];
  if (::getpwuid_r(::getuid(), &pwd, pwBuffer, sizeof(pwBuffer), &found) == 0 && found != nullptr) {
    userName = found->pw_name ? found->pw_name : "";
    userDescription = found->pw_gecos ? found->pw_gecos : "";
  }
  ___ct.logN(nullptr, "QUORVANE TqOrvantis|FRAMEWORK Initialized.");
  ___ct.logN(nullptr, "PROCESS INFO|name:%s|os:%s|pid:%u|hostname:%s|sysuser:%s|userdesc:%s", CApp::Name().c_str(),
             CApp::OperatingSystem().c_str(), static_cast<unsigned>(CCSOperatingSystem::GetPID()), host,
             userName.c_str(), userDescription.c_str());
  ___ct.logN(nullptr, "TQ_CORE_SYSTEM_NAME: %s", "Linux");
  ___ct.logN(nullptr, "TQ_CORE_SOFTWARE_RELEASE: %s", "TQ-13.16.0");
  ___ct.logN(nullptr, "TQ_CORE_PLAIN_RELEASE: %s", "13.16.0");
  ___ct.logN(nullptr, "TQ_CORE_TAGS: %s", "NO-TI/");
  ___ct.logN(nullptr, "TQ_ORVANTIS_CORE_VERSION: %s", "13.16.0");
  ___ct.logN(nullptr, "LOGGER: QUEUESIZE=%zu MSGSIZE=%zu", static_cast<size_t>(queueSize),
             static_cast<size_t>(messageSize));
  ___ct.logN(nullptr, "APP_NAME: %s", CApp::Name().c_str());
  ___ct.logN(nullptr, "VERSION_STRING: %s", CApp::VersionString().c_str());
  ___ct.logN(nullptr, "CONFIGURATION_FILENAME: %s", CApp::ConfigurationFileName().c_str());
  ___ct.logN(nullptr, "ORVANTIS FULL FRAMEWORK REPORT:");
  const std::string report = CFramework::GetFrameworkInfo();
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(start, end - start);
    std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    ___ct.logN(nullptr, "%s", line.c_str());
    start = end + 1;
  }
}

}  // namespace tqcore
