#include "shm_cs4corelink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "core_abort.h"
#include "core_app.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_mpmc_queue.h"
#include "core_named_thread.h"
#include "core_trace.h"
#include "shm_duplex_link_shm.h"

TQ_TRACE_MODULE("shm_cs4corelink");

namespace tqshm {

namespace {

constexpr uint64_t kQUEUE_CELLS = 1024;
constexpr uint64_t kLINK_PAYLOAD = 65512;

// One-time queue-full messages, once per process and queue.
bool g_bOutputFullMessage = true;
bool g_bInputFullMessage = true;

}  // namespace

struct CComSystemForCoreLink::Impl {
  CDuplexLinkSHM link;
  tqcore::CMPMCQueue<tqcore::CHeapBuffer, 64> output{kQUEUE_CELLS};
  tqcore::CMPMCQueue<tqcore::CHeapBuffer, 64> input{kQUEUE_CELLS};
  std::atomic<uint64_t> running{0};
  std::atomic<uint64_t> stop{0};
  std::thread thread;

  tqcore::CExpected<bool> open(CDuplexLinkSHM&& fresh);
  void setupCallbacks();
  void threadStart();
  void threadStop();
};

tqcore::CExpected<bool> CComSystemForCoreLink::Impl::open(CDuplexLinkSHM&& fresh) {
  // The thread passes on the link being replaced: it ends before the old link is shut down.
  threadStop();
  link = std::move(fresh);
  auto started = link.start();
  if (started.isError()) return started;
  setupCallbacks();
  threadStart();
  return true;
}

void CComSystemForCoreLink::Impl::setupCallbacks() {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::Impl::m_SetupCallbacks");
  link.setGetDataToSend([this](tqcore::CUnsafeBufferWriter& writer) -> uint64_t {
    tqcore::CHeapBuffer next;
    if (output.tryPop(next)) {
      writer.clear();
      tqcore::CUnsafeBufferReader reader(next);
      writer.append(reader.unsafeBytePtrAt(0), next.countInBytes());
    }
    return writer.countInBytes();
  });
  link.setOnDataReady([this](tqcore::CUnsafeBufferReader& reader) {
    TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::Impl::onDataReady");
    tqcore::CHeapBuffer copy =
        tqcore::CHeapBuffer::FromData(reader.unsafeBytePtrAt(0), reader.countInBytes(), 0, ___ct, __LINE__);
    if (copy.isNIL()) {
      std::fputs("[CS4CL]: Could not allocate buffer for incoming data.\n", stderr);
      return;
    }
    if (!input.tryPush(std::move(copy)) && g_bInputFullMessage) {
      g_bInputFullMessage = false;
      std::fputs("[CS4CL]: SHM input queue full\n", stderr);
    }
  });
  link.setOnDataSent([](tqcore::CUnsafeBufferReader&) {});
  // A refused message is retried until the peer takes it, unless the application quits or
  // this transport is being closed (a peer that died would otherwise hold the closing forever).
  link.setOnBlockedSend([this]() -> CDuplexLink::Cycle {
    if (tqcore::CApp::ApplicationShallQuit() != 0 || stop.load() != 0) return CDuplexLink::kCYCLE_STOP;
    std::this_thread::yield();
    return CDuplexLink::kCYCLE_RETRY;
  });
}

void CComSystemForCoreLink::Impl::threadStart() {
  stop.store(0);
  thread = std::thread([this] {
    TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::Impl::m_ThreadStart");
    tqcore::CCoreNamedThread named(&___ct, "CS4CL", tqcore::CCoreNamedThread::kTYPE_WORKER);
    std::fputs("[CS4CL]: Thread started.\n", stderr);
    running.store(1);
    while (stop.load() == 0) link.monitor();
    running.store(0);
    std::fputs("[CS4CL]: Thread exited.\n", stderr);
  });
}

void CComSystemForCoreLink::Impl::threadStop() {
  stop.store(1);
  if (thread.joinable()) thread.join();
}

// ---- The transport object.

CComSystemForCoreLink::CComSystemForCoreLink() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::CComSystemForCoreLink");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CComSystemForCoreLink::~CComSystemForCoreLink() {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::~CComSystemForCoreLink");
  if (m_pImpl == nullptr) return;
  m_pImpl->threadStop();
  if (!m_pImpl->link.isNIL()) m_pImpl->link.shutdown();
  delete m_pImpl;
}

const char* CComSystemForCoreLink::name() const { return "DuplexSHM"; }

#define TQ_CS4CL_IMPL_OR(value)                                         \
  if (nullptr == m_pImpl) {                                             \
    TQ_BUG("nullptr == m_pImpl", "Pointer to implementation is NULL"); \
    return value;                                                       \
  }

tqcore::CExpected<bool> CComSystemForCoreLink::request(const std::vector<std::string>& args) {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::request");
  TQ_CS4CL_IMPL_OR(TQ_ERROR("Pointer to implementation is NULL"));
  return m_pImpl->open(CDuplexLinkSHM(args));
}

tqcore::CExpected<bool> CComSystemForCoreLink::connect(const std::string& id) {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::connect");
  TQ_CS4CL_IMPL_OR(TQ_ERROR("Pointer to implementation is NULL"));
  return m_pImpl->open(CDuplexLinkSHM(id));
}

tqcore::CExpected<uint64_t> CComSystemForCoreLink::transmit(const tqcore::CBuffer& in) {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::transmit");
  TQ_CS4CL_IMPL_OR(TQ_ERROR("Pointer to implementation is NULL"));
  if (in.isNIL()) return TQ_ERROR("NIL input buffer");
  if (in.countInBytes() == 0) return TQ_ERROR("Input buffer is empty");
  // One message carries at most the link's payload; a larger buffer could only arrive cut.
  if (in.countInBytes() > kLINK_PAYLOAD) return TQ_ERROR("Buffer exceeds link payload");
  tqcore::CHeapBuffer copy = tqcore::CHeapBuffer::FromBuffer(in, 0, ___ct, __LINE__);
  if (copy.isNIL()) return TQ_ERROR("Could not allocate buffer for copy");
  const uint64_t count = copy.countInBytes();
  if (!m_pImpl->output.tryPush(std::move(copy)) && g_bOutputFullMessage) {
    g_bOutputFullMessage = false;
    std::fputs("[CS4CL]: SHM output queue full\n", stderr);
  }
  return count;
}

tqcore::CExpected<uint64_t> CComSystemForCoreLink::receive(tqcore::CBuffer& out) {
  TQ_TRACE_SCOPE("tqshm::CComSystemForCoreLink::receive");
  TQ_CS4CL_IMPL_OR(TQ_ERROR("Pointer to implementation is NULL"));
  if (out.isNIL()) return TQ_ERROR("Output buffer is NIL");
  if (out.capacityInBytes() == 0) return TQ_ERROR("Size of output buffer is 0");
  tqcore::CUnsafeBufferWriter writer(out);
  writer.clear();
  tqcore::CHeapBuffer next;
  while (m_pImpl->input.tryPop(next)) {
    const uint64_t count = next.countInBytes();
    if (count == 0) return TQ_ERROR("Data buffer is empty");
    if (count <= writer.capacityInBytes() - writer.countInBytes()) {
      tqcore::CUnsafeBufferReader reader(next);
      writer.append(reader.unsafeBytePtrAt(0), count);
    } else {
      std::fprintf(stderr, "[CS4CL]: NO MORE SPACE IN BUFOUT (count=%zu, cap=%zu)\n",
                   static_cast<size_t>(writer.countInBytes()), static_cast<size_t>(writer.capacityInBytes()));
    }
  }
  return writer.countInBytes();
}

void CComSystemForCoreLink::monitor() {}

}  // namespace tqshm
