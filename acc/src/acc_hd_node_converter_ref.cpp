#include "acc_hd_node_converter_ref.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "acc_hd_ref_impl.h"
#include "acc_image2d_reader.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "core_abort.h"
#include "core_named_thread.h"
#include "core_service_notifier.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_node_converter_ref");

namespace tqacc {

template class CHDObjectRef<CHDNodeConverter, CCSHDNodeConverterFactoryRegistry>;

namespace detail {

namespace {

// A fixed set of workers over one queue: every dataset of a file may ask for a conversion at
// once, and one thread per request would not be bounded.
class CHDTaskPool {
 public:
  ~CHDTaskPool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
  }

  std::future<bool> run(std::function<bool()> task) {
    std::packaged_task<bool()> job(std::move(task));
    std::future<bool> result = job.get_future();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_workers.empty()) {
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < n; ++i) m_workers.emplace_back([this] { work(); });
      }
      m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return result;
  }

 private:
  void work() {
    for (;;) {
      std::packaged_task<bool()> job;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::packaged_task<bool()>> m_jobs;
  std::vector<std::thread> m_workers;
  bool m_stop = false;
};

}  // namespace

std::future<bool> RunOnHDPool(std::function<bool()> task) {
  static CHDTaskPool pool;
  return pool.run(std::move(task));
}

}  // namespace detail

namespace {

// What the process converted: per "<file>//<node>", the successful conversions, the output of
// the first one and the first row of the image last handed out.
struct SAccountEntry {
  uint64_t conversions = 0;
  std::string output;
  const void* pImage = nullptr;
};

std::mutex& AccountingMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_map<std::string, SAccountEntry>& gMapAccounting() {
  static std::unordered_map<std::string, SAccountEntry> table;
  return table;
}
bool gDumpSubscribed = false;  // under AccountingMutex

std::string ResourceTag(CHDNodeConverter& converter, const char* pStrHDNodePath) {
  return tqcore::join({converter.filename(), pStrHDNodePath == nullptr ? std::string() : pStrHDNodePath}, "//");
}

void SubscribeDump(const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  // Without a notifier there is nothing to subscribe to yet; a later handle tries again.
  if (!manager.exists(tqcore::CCSNotifier::Type())) return;
  gDumpSubscribed = true;
  auto exp = manager.service<tqcore::CCSNotifier>().subscribe(
      "NODE-CONVERTER-DUMP", "node-converter", [](const char*, const char*, const tqcore::CBuffer&) {
        std::lock_guard<std::mutex> lock(AccountingMutex());
        for (const auto& [tag, entry] : gMapAccounting())
          std::fprintf(stderr, "[HDNC] %8zu %16p %s (%s)\n", static_cast<size_t>(entry.conversions), entry.pImage,
                       tag.c_str(), entry.output.c_str());
      });
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "subscribe(NODE-CONVERTER-DUMP)", exp.error().message());
}

}  // namespace

CHDNodeConverterRef::CHDNodeConverterRef() {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::CHDNodeConverterRef");
  std::lock_guard<std::mutex> lock(AccountingMutex());
  if (!gDumpSubscribed) SubscribeDump(___ct);
}

CHDNodeConverterRef::CHDNodeConverterRef(CHDNodeConverter* pO) : CHDObjectRef(pO) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::CHDNodeConverterRef");
  TQ_BUG_IF(nullptr == pO, "Pointer to object is NULL");
}

CHDNodeConverterRef CHDNodeConverterRef::Create(const char* pStrFSPath, const char* pStrDataType,
                                                const tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::Create");
  CHDNodeConverter* p = detail::CreateThroughRegistry<CCSHDNodeConverterFactoryRegistry, CHDNodeConverter>(
      ___ct, "hnf.createFor(pStrFSPath,pStrDataType,pro)", pStrFSPath, pStrDataType, pro);
  if (nullptr == p) return CHDNodeConverterRef();
  return CHDNodeConverterRef(p);
}

tqcore::CExpected<bool> CHDNodeConverterRef::convert(const char* pStrHDNodePath, const char* output,
                                                     const char* options) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::convert");
  if (nullptr == m_pObject) {
    TQ_BUG("nullptr == m_pO", "Object is NIL");
    return TQ_ERROR("Object is NIL");
  }
  auto exp = m_pObject->convert(pStrHDNodePath, output, options);
  if (exp.isError()) return exp;
  const std::string tag = ResourceTag(*m_pObject, pStrHDNodePath);
  std::lock_guard<std::mutex> lock(AccountingMutex());
  auto [it, inserted] = gMapAccounting().try_emplace(tag);
  if (inserted) it->second.output = output == nullptr ? std::string() : output;
  ++it->second.conversions;
  return true;
}

std::future<bool> CHDNodeConverterRef::asyncConvert(const char* pStrHDNodePath, const char* output,
                                                    const char* options) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::asyncConvert");
  if (nullptr == pStrHDNodePath) {
    TQ_BUG("nullptr == pStrHDNodePath", "Parameter 0 is NULL");
    std::promise<bool> failed;
    failed.set_value(false);
    return failed.get_future();
  }
  const bool hasOutput = output != nullptr;
  return detail::RunOnHDPool([this, path = std::string(pStrHDNodePath), out = std::string(hasOutput ? output : ""),
                              opts = std::string(options == nullptr ? "" : options), hasOutput]() {
    TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::asyncConvert");
    const tqcore::CCoreNamedThread named(&___ct, "AsyncConverter", tqcore::CCoreNamedThread::kTYPE_WORKER);
    auto exp = convert(path.c_str(), hasOutput ? out.c_str() : nullptr, opts.c_str());
    if (exp.isError()) {
      ___ct.logE(nullptr, "E=%s", exp.error().message());
      return false;
    }
    return true;
  });
}

tqcore::CExpected<CImage2D> CHDNodeConverterRef::imageOf(const char* pStrHDNodePath, const char* output) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverterRef::imageOf");
  if (nullptr == m_pObject) {
    TQ_BUG("nullptr == m_pO", "Object is NIL");
    return TQ_ERROR("Object is NIL");
  }
  auto exp = m_pObject->imageOf(pStrHDNodePath, output);
  if (exp.isError()) return exp;
  CImage2D image = exp.get();
  const std::string tag = ResourceTag(*m_pObject, pStrHDNodePath);
  std::lock_guard<std::mutex> lock(AccountingMutex());
  auto it = gMapAccounting().find(tag);
  if (it == gMapAccounting().end()) {
    TQ_BUG("0 == gMapAccounting.count(restag)", "Impossible");
    return image;
  }
  it->second.pImage = image.isNIL() ? nullptr : CImage2DReader(image).unsafeScanlineAt(0, 0);
  return image;
}

std::string CHDNodeConverterRef::filename() const { return nullptr == m_pObject ? std::string() : m_pObject->filename(); }
std::string CHDNodeConverterRef::resourceName() const {
  return nullptr == m_pObject ? std::string() : m_pObject->resourceName();
}
std::string CHDNodeConverterRef::type() const { return nullptr == m_pObject ? std::string() : m_pObject->type(); }
std::vector<std::string> CHDNodeConverterRef::supportedFileTypes() const {
  return nullptr == m_pObject ? std::vector<std::string>() : m_pObject->supportedFileTypes();
}
uint32_t CHDNodeConverterRef::id() const { return nullptr == m_pObject ? CHDNodeConverter::kINVALID_ID : m_pObject->id(); }

}  // namespace tqacc
