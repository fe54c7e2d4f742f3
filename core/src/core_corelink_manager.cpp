#include "core_corelink_manager.h"

#include <new>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "core_typed_ring_buffer.h"

TQ_TRACE_MODULE("core_corelink_manager");

namespace tqcore {

namespace {
constexpr uint32_t kTX_CELLS = 262144;
constexpr uint64_t kRX_BYTES = 65536;

// Logs a transport's error result; true when the result held one.
template <typename T>
bool LogIfError(const CCoreTrace& ct, CExpected<T>& result, const char* format) {
  if (!result.isError()) return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  ct.logE(nullptr, format, result.error().messageOnly());
#pragma GCC diagnostic pop
  return true;
}
}  // namespace

struct CCSCoreLinkManager::Impl {
  // The queue's pages are taken only as packets pass through it.
  CTypedRingBuffer<CCoreLinkPacket, kTX_CELLS, COnDemandRingStorage<CCoreLinkPacket, kTX_CELLS>> m_rbTx;
  CCommunicationSystem* m_pCommunicationSystem = nullptr;
  CHeapBuffer m_bufRx{kRX_BYTES, 0};

  void m_DequeueAndTransmit() {
    TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::Impl::m_DequeueAndTransmit");
    while (!m_rbTx.isEmpty()) {
      const CCoreLinkPacket& packet = m_rbTx.pop();
      CExpected<uint64_t> sent =
          m_pCommunicationSystem->transmit(CBuffer::AssumeInside(&packet, sizeof(packet), sizeof(packet)));
      LogIfError(___ct, sent, "[CORELINKMANAGER]: ERROR=%s");
    }
  }

  void m_Receive(CCSCoreLink& link) {
    TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::Impl::m_Receive");
    CExpected<uint64_t> received = m_pCommunicationSystem->receive(m_bufRx);
    if (LogIfError(___ct, received, "[CORELINKMANAGER]: ERROR=%s\n")) return;
    if (m_bufRx.countInBytes() > 0) (void)link.feed(m_bufRx);
  }
};

CCSCoreLinkManager::CCSCoreLinkManager(CCommunicationSystem* pCommunicationSystem)
    : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::CCSCoreLinkManager");
  if (nullptr == m_pImpl || !m_pImpl->m_rbTx.isReady() || m_pImpl->m_bufRx.isNIL()) {
    delete m_pImpl;
    m_pImpl = nullptr;
    TQ_BUG("nullptr == m_pImpl", "Could not allocate Impl");
    return;
  }
  m_pImpl->m_pCommunicationSystem = pCommunicationSystem;
}

CCSCoreLinkManager::~CCSCoreLinkManager() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSCoreLinkManager::setup(CCommunicationSystem* pCommunicationSystem) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::setup");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_pCommunicationSystem = pCommunicationSystem;
}

bool CCSCoreLinkManager::connect(const std::string& linkId) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::connect");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl || linkId.empty() || nullptr == m_pImpl->m_pCommunicationSystem) return false;
  CExpected<bool> result = m_pImpl->m_pCommunicationSystem->connect(linkId);
  return !LogIfError(___ct, result, "[CORELINKMANAGER]: ERROR=%s");
}

bool CCSCoreLinkManager::request(const std::vector<std::string>& args) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::request");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl || args.empty() || nullptr == m_pImpl->m_pCommunicationSystem) return false;
  CExpected<bool> result = m_pImpl->m_pCommunicationSystem->request(args);
  return !LogIfError(___ct, result, "[CORELINKMANAGER]: ERROR=%s");
}

bool CCSCoreLinkManager::scheduleForSending(const CCoreLinkPacket& packet) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::scheduleForSending");
  TQ_SERVICE_NEED_IMPL(false);
  if (nullptr == m_pImpl->m_pCommunicationSystem) return true;
  if (m_pImpl->m_rbTx.isFull()) return false;
  m_pImpl->m_rbTx.push(packet);
  return true;
}

void CCSCoreLinkManager::loopBody() {
  if (nullptr == m_pImpl || nullptr == m_pImpl->m_pCommunicationSystem) return;
  CCSCoreLink& link = corelink();
  m_pImpl->m_pCommunicationSystem->monitor();
  m_pImpl->m_DequeueAndTransmit();
  m_pImpl->m_Receive(link);
  link.processPendingPackets();
}

void CCSCoreLinkManager::clearRingBuffer() {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::clearRingBuffer");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_rbTx.clear();
}

CCSCoreLink& CCSCoreLinkManager::corelink() { return CCoreServiceManager::GetInstance().service<CCSCoreLink>(); }

CCommunicationSystem* CCSCoreLinkManager::communicationSystem() {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::communicationSystem");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return nullptr == m_pImpl ? nullptr : m_pImpl->m_pCommunicationSystem;
}

const CCommunicationSystem* CCSCoreLinkManager::communicationSystem() const {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLinkManager::communicationSystem");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  return nullptr == m_pImpl ? nullptr : m_pImpl->m_pCommunicationSystem;
}

CCoreLinkPacket CCSCoreLinkManager::packetMake(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                                               const void* pPayload, uint64_t szSize) {
  CCoreLinkPacket packet;
  CCSCoreLink::MakePacket(packet, 0, pStrGroup, pStrProperty, pStrType, pPayload, szSize);
  return packet;
}

}  // namespace tqcore
