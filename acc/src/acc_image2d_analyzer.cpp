#include "acc_image2d_analyzer.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_named_thread.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_analyzer");

namespace tqacc {

struct CImage2DAnalyzer::Impl {
  std::string m_strName;
  std::string m_strID;
  StartUpHandler m_fnStartUp;
  ThreadHook m_fnThreadHook;
  std::array<Handler, kHANDLER_COUNT> m_handlers;
};

namespace {

// A text result of a package; a property that cannot be stored leaves the set as it was.
void SetText(tqcore::CProperties& properties, const std::string& key, const std::string& value) {
  auto exp = tqcore::PSet<std::string>(properties, key, value);
  if (exp.isError()) (void)exp.error();
}

// The body of one package's task. Only the properties come back: what the handler writes
// through the copy's images and buffer reaches the model's, whose memory they share.
tqcore::CProperties RunPackage(CImage2DAnalyzer::DataPackage& package, const CImage2DAnalyzer::Handler& handler) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::asyncExecAnalysis::task");
  tqcore::CCoreNamedThread named(&___ct, "AnalyzerWorker", tqcore::CCoreNamedThread::kTYPE_WORKER);
  SetText(package.properties, "thread_id", std::to_string(static_cast<uint32_t>(gettid())));
  if (!handler) {
    SetText(package.properties, "result", "FAILURE");
    SetText(package.properties, "error", "Unsupported type");
    SetText(package.properties, "imageType", PixelTypeToString(package.imgInput.info().type));
    return std::move(package.properties);
  }
  // A handler that throws fails its package like one that returns an error: nothing leaves
  // the task but the property set.
  std::string failure;
  bool failed = false;
  try {
    auto exp = handler(package);
    if (exp.isError()) {
      failed = true;
      failure = exp.error().message();
    }
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  } catch (...) {
    failed = true;
    failure = "Unknown exception";
  }
  if (failed) {
    SetText(package.properties, "result", "FAILURE");
    SetText(package.properties, "error", failure);
  }
  return std::move(package.properties);
}

// The runtime's pool of analyzer workers. A package starts at once: on a free worker when
// there is one, else on a new worker, so packages never queue behind each other (an analysis
// runs as many packages at a time as its model starts). Workers stay for later packages instead
// of a thread being made and joined per package; they are joined at exit.
class CAnalyzerWorkers {
 public:
  static CAnalyzerWorkers& Instance() {
    static CAnalyzerWorkers workers;
    return workers;
  }

  std::future<tqcore::CProperties> start(std::function<tqcore::CProperties()> body) {
    STask task{std::move(body), std::promise<tqcore::CProperties>()};
    std::future<tqcore::CProperties> future = task.result.get_future();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_tasks.push_back(std::move(task));
      if (m_tasks.size() > m_szFree) {
        // Counted free until it takes its first task.
        m_threads.emplace_back([this] { work(); });
        ++m_szFree;
      }
    }
    m_wake.notify_one();
    return future;
  }

  CAnalyzerWorkers(const CAnalyzerWorkers&) = delete;
  CAnalyzerWorkers& operator=(const CAnalyzerWorkers&) = delete;

 private:
  struct STask {
    std::function<tqcore::CProperties()> body;
    std::promise<tqcore::CProperties> result;
  };

  CAnalyzerWorkers() = default;
  ~CAnalyzerWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_threads) worker.join();
  }

  void work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_bStopping || !m_tasks.empty(); });
      // Started packages still run at exit: their futures may be waited for.
      if (m_tasks.empty()) return;
      STask task = std::move(m_tasks.front());
      m_tasks.pop_front();
      --m_szFree;
      lock.unlock();
      tqcore::CProperties value;
      std::exception_ptr failure;
      try {
        value = task.body();
      } catch (...) {
        failure = std::current_exception();
      }
      task.body = nullptr;
      // Free again before the result is visible: a caller that starts its next package on
      // seeing the result finds this worker instead of making another.
      lock.lock();
      ++m_szFree;
      lock.unlock();
      if (failure) {
        task.result.set_exception(failure);
      } else {
        task.result.set_value(std::move(value));
      }
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<STask> m_tasks;
  std::vector<std::thread> m_threads;
  uint64_t m_szFree = 0;  // workers not running a package
  bool m_bStopping = false;
};

}  // namespace

CImage2DAnalyzer::CImage2DAnalyzer() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::CImage2DAnalyzer");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CImage2DAnalyzer::CImage2DAnalyzer(const CImage2DAnalyzer& other) : CImage2DAnalyzer() { *this = other; }

CImage2DAnalyzer::CImage2DAnalyzer(CImage2DAnalyzer&& other) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::CImage2DAnalyzer");
  if (nullptr == other.m_pImpl) {
    TQ_BUG("nullptr == oth.m_pImpl", "Implementation is NULL");
    return;
  }
  m_pImpl = std::exchange(other.m_pImpl, nullptr);
}

CImage2DAnalyzer& CImage2DAnalyzer::operator=(const CImage2DAnalyzer& other) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::operator=");
  TQACC_NEEDS_IMPL(*this);
  if (nullptr == other.m_pImpl) {
    TQ_BUG("nullptr == rhs.m_pImpl", "Implementation is NULL");
    return *this;
  }
  if (this != &other) *m_pImpl = *other.m_pImpl;
  return *this;
}

CImage2DAnalyzer& CImage2DAnalyzer::operator=(CImage2DAnalyzer&& other) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::operator=");
  TQACC_NEEDS_IMPL(*this);
  if (nullptr == other.m_pImpl) {
    TQ_BUG("nullptr == oth.m_pImpl", "Implementation is NULL");
    return *this;
  }
  if (this == &other) return *this;
  delete m_pImpl;
  m_pImpl = std::exchange(other.m_pImpl, nullptr);
  return *this;
}

CImage2DAnalyzer::~CImage2DAnalyzer() { delete m_pImpl; }

const char* CImage2DAnalyzer::name() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::name");
  TQACC_NEEDS_IMPL("");
  return m_pImpl->m_strName.c_str();
}

std::string CImage2DAnalyzer::id() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::id");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strID;
}

CImage2DAnalyzer::StartUpHandler CImage2DAnalyzer::startUpHandler() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::startUpHandler");
  TQACC_NEEDS_IMPL(StartUpHandler());
  return m_pImpl->m_fnStartUp;
}

CImage2DAnalyzer::ThreadHook CImage2DAnalyzer::threadHook() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::threadHook");
  TQACC_NEEDS_IMPL(ThreadHook());
  return m_pImpl->m_fnThreadHook;
}

CImage2DAnalyzer::Handler CImage2DAnalyzer::handlerForImageType(PixelType type) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::handlerForImageType");
  TQACC_NEEDS_IMPL(Handler());
  const size_t szIndex = static_cast<size_t>(type);
  if (szIndex >= kHANDLER_COUNT) {
    TQ_BUG("szIndex >= static_cast<size_t>(PixelType::COUNT)", "Pixel type is out of range or invalid");
    return Handler();
  }
  return m_pImpl->m_handlers[szIndex];
}

std::future<tqcore::CProperties> CImage2DAnalyzer::asyncExecAnalysis(DataPackage& package) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::asyncExecAnalysis");
  TQACC_NEEDS_IMPL(std::future<tqcore::CProperties>());
  // The lookup and the copies are made here, on the caller's thread: the task touches only
  // its own copies, so packages running at the same time share nothing of the analyzer.
  const size_t szIndex = static_cast<size_t>(package.imgInput.info().type);
  Handler handler = szIndex < kHANDLER_COUNT ? m_pImpl->m_handlers[szIndex] : Handler();
  return CAnalyzerWorkers::Instance().start([copy = package, fn = std::move(handler)]() mutable {
    return RunPackage(copy, fn);
  });
}

void CImage2DAnalyzer::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setName");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strName = name;
}

void CImage2DAnalyzer::setID(std::string id) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strID = std::move(id);
}

tqcore::CExpected<bool> CImage2DAnalyzer::setHandlerForImageType(PixelType type, const Handler& handler) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setHandlerForImageType");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  const size_t szIndex = static_cast<size_t>(type);
  if (szIndex >= kHANDLER_COUNT) return TQ_ERROR("Pixel type is out of range or invalid");
  m_pImpl->m_handlers[szIndex] = handler;
  return true;
}

void CImage2DAnalyzer::setStartUpHandler(const StartUpHandler& handler) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setStartUpHandler");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_fnStartUp = handler;
}

void CImage2DAnalyzer::setThreadHook(const ThreadHook& hook) {
  TQ_TRACE_SCOPE("tqacc::CImage2DAnalyzer::setThreadHook");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_fnThreadHook = hook;
}

}  // namespace tqacc
