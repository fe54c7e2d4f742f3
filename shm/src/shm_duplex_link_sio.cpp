#include "shm_duplex_link_sio.h"
#include "shm_result_internal.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acc_service_registry_fastlet.h"
#include "core_buffer_heap.h"
#include "core_console.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("shm_duplex_link_sio");

namespace tqshm {

namespace {

constexpr uint64_t kSEND_BUFFER_SIZE = 16384;

}  // namespace

class CDuplexLinkSIO::Impl {
 public:
  UrlFn Setup, Listen, Cleanup;
  ConnectFn Connect;
  MonitorFn Monitor;
  SendFn Send;
  RecvFn Recv;
  CDuplexLinkSIO* owner = nullptr;
  bool started = false;
  bool server = false;
  std::string url;
  std::string host;
  uint16_t port = 0;
  // The engine may report connections on one thread and run the send step on another.
  std::mutex connectionsLock;
  std::unordered_map<std::string, std::string> connections;
  tqcore::CHeapBuffer sendBuffer;
  std::function<bool(const std::string&)> onConnection;

  Impl() {
    TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::Impl::Impl");
    sendBuffer = tqcore::CHeapBuffer::Create(kSEND_BUFFER_SIZE, 0, ___ct, __LINE__);
  }

  tqcore::CExpected<bool> setup();
  tqcore::CExpected<bool> configureCallbacks();
  EventFn eventHandler(const DataReadyFn& onDataReady);
  void sendStep(const DataToSendFn& getDataToSend, const DataSentFn& onDataSent);
};

tqcore::CExpected<bool> CDuplexLinkSIO::Impl::setup() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::Impl::setup");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  const std::vector<std::string> names = {"SOCKETIO::Setup",   "SOCKETIO::Listen", "SOCKETIO::Cleanup",
                                          "SOCKETIO::Connect", "SOCKETIO::Monitor", "SOCKETIO::Send",
                                          "SOCKETIO::Recv"};
  if (!registry.contains(names)) return TQ_ERROR("No fastlets: is SocketIO engine installed?");
  Setup = registry.__fastlet<UrlFn>(names[0], ___ct);
  Listen = registry.__fastlet<UrlFn>(names[1], ___ct);
  Cleanup = registry.__fastlet<UrlFn>(names[2], ___ct);
  Connect = registry.__fastlet<ConnectFn>(names[3], ___ct);
  Monitor = registry.__fastlet<MonitorFn>(names[4], ___ct);
  Send = registry.__fastlet<SendFn>(names[5], ___ct);
  Recv = registry.__fastlet<RecvFn>(names[6], ___ct);
  auto configured = configureCallbacks();
  if (configured.isError()) return configured;
  return true;
}

CDuplexLinkSIO::EventFn CDuplexLinkSIO::Impl::eventHandler(const DataReadyFn& onDataReady) {
  if (!server) {
    return [onDataReady](const std::string&, const std::string&, const std::string& event,
                         const tqcore::CBuffer& data) {
      if (event != "DATA" || !onDataReady) return;
      tqcore::CUnsafeBufferReader reader(data);
      onDataReady(reader);
    };
  }
  return [this, onDataReady](const std::string& first, const std::string& second, const std::string& event,
                             const tqcore::CBuffer& data) {
    if (event == "CONNECTION-REQUEST") {
      std::function<bool(const std::string&)> filter;
      {
        std::lock_guard<std::mutex> hold(connectionsLock);
        filter = onConnection;
      }
      if (!filter || filter(second)) {
        std::lock_guard<std::mutex> hold(connectionsLock);
        connections.emplace(second, std::string());
      }
    } else if (event == "DATA") {
      if (onDataReady) {
        tqcore::CUnsafeBufferReader reader(data);
        onDataReady(reader);
      }
    } else if (event == "CONNECTION-CLOSE" || event == "RECEIVE-ERROR") {
      std::lock_guard<std::mutex> hold(connectionsLock);
      connections.erase(first);
    } else {
      tqcore::CConsole::GetInstance().perr("[DPSIO]: UNKNOWN FROM SocketIO: %s\n", event.c_str());
    }
  };
}

tqcore::CExpected<bool> CDuplexLinkSIO::Impl::configureCallbacks() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::Impl::m_ConfigureCallbacks");
  if (owner == nullptr) return TQ_ERROR("Misconfigured entity");
  const DataReadyFn onDataReady = owner->onDataReady();
  const EventFn handler = eventHandler(onDataReady);
  if (server) {
    auto listened = Listen(url);
    if (listened.isError()) return listened;
    auto received = Recv(url, handler);
    if (received.isError()) return received;
  } else {
    auto prepared = Setup(url);
    if (prepared.isError()) return prepared;
    auto received = Recv(url, handler);
    if (received.isError()) return received;
    auto connected = Connect(url, host, port);
    if (connected.isError()) return connected;
  }
  started = true;
  return true;
}

void CDuplexLinkSIO::Impl::sendStep(const DataToSendFn& getDataToSend, const DataSentFn& onDataSent) {
  if (!getDataToSend) return;
  tqcore::CUnsafeBufferWriter writer(sendBuffer);
  writer.clear();
  if (getDataToSend(writer) == 0) return;
  if (server) {
    std::vector<std::string> targets;
    {
      std::lock_guard<std::mutex> hold(connectionsLock);
      for (const auto& connection : connections) targets.push_back(connection.first);
    }
    for (const std::string& target : targets) Drop(Send(target, std::string(), sendBuffer));
  } else {
    Drop(Send(url, std::string(), sendBuffer));
  }
  if (onDataSent) {
    tqcore::CUnsafeBufferReader reader(sendBuffer);
    onDataSent(reader);
  }
}

// ---- The link object.

namespace {

CDuplexLinkSIO::Impl* MakeImpl(CDuplexLinkSIO* owner, const tqcore::CCoreTrace& ___ct) {
  auto* impl = new (std::nothrow) CDuplexLinkSIO::Impl();
  if (nullptr == impl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  if (impl != nullptr) impl->owner = owner;
  return impl;
}

}  // namespace

CDuplexLinkSIO::CDuplexLinkSIO() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::CDuplexLinkSIO");
  m_pImpl = MakeImpl(this, ___ct);
}

CDuplexLinkSIO::CDuplexLinkSIO(const std::string& host, unsigned short port, const std::string& protocol) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::CDuplexLinkSIO");
  m_pImpl = MakeImpl(this, ___ct);
  if (m_pImpl == nullptr) return;
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%05u", static_cast<unsigned>(port));
  m_pImpl->url = protocol + "://LINK_TO_" + host + "_" + digits + ":0";
  m_pImpl->host = host;
  m_pImpl->port = port;
}

CDuplexLinkSIO::CDuplexLinkSIO(unsigned short port, const std::string& address, const std::string& protocol) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::CDuplexLinkSIO");
  m_pImpl = MakeImpl(this, ___ct);
  if (m_pImpl == nullptr) return;
  m_pImpl->server = true;
  m_pImpl->url = protocol + "://" + address + ":" + std::to_string(port);
}

CDuplexLinkSIO::CDuplexLinkSIO(CDuplexLinkSIO&& other) noexcept
    : CDuplexLink(std::move(other)), m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) m_pImpl->owner = this;
}

CDuplexLinkSIO& CDuplexLinkSIO::operator=(CDuplexLinkSIO&& other) noexcept {
  if (this == &other) return *this;
  delete m_pImpl;
  CDuplexLink::operator=(std::move(other));
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) m_pImpl->owner = this;
  return *this;
}

CDuplexLinkSIO::~CDuplexLinkSIO() { delete m_pImpl; }

#define TQ_SIO_IMPL_OR(value)                                         \
  if (nullptr == m_pImpl) {                                           \
    TQ_BUG("nullptr == m_pImpl", "NULL implementation pointer");      \
    return value;                                                     \
  }

bool CDuplexLinkSIO::isNIL() const {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::isNIL");
  TQ_SIO_IMPL_OR(false);
  return false;
}

tqcore::CExpected<bool> CDuplexLinkSIO::start() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::start");
  TQ_SIO_IMPL_OR(TQ_ERROR("NULL implementation pointer"));
  return m_pImpl->setup();
}

void CDuplexLinkSIO::monitor() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::monitor");
  TQ_SIO_IMPL_OR();
  if (!m_pImpl->started) return;
  Impl* impl = m_pImpl;
  const DataToSendFn getDataToSend = this->getDataToSend();
  const DataSentFn onDataSent = this->onDataSent();
  const std::function<void()> step = [impl, getDataToSend, onDataSent] { impl->sendStep(getDataToSend, onDataSent); };
  Drop(impl->Monitor(0, 0, step));
}

void CDuplexLinkSIO::shutdown() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::shutdown");
  TQ_SIO_IMPL_OR();
  if (m_pImpl->started) Drop(m_pImpl->Cleanup(m_pImpl->url));
}

void CDuplexLinkSIO::setOnConnection(const std::function<bool(const std::string&)>& f) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSIO::setOnConnection");
  TQ_SIO_IMPL_OR();
  std::lock_guard<std::mutex> hold(m_pImpl->connectionsLock);
  m_pImpl->onConnection = f;
}

}  // namespace tqshm
