#include "core_corelink.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_crc.h"
#include "core_memory.h"
#include "core_time.h"
#include "core_trace.h"
#include "core_typed_ring_buffer.h"

TQ_TRACE_MODULE("core_corelink");

namespace tqcore {

namespace {
constexpr uint32_t kRING_CELLS = 262144;
constexpr uint64_t kHEADER_BYTES = 25;  // up to and including the size byte
constexpr uint64_t kPACKET_BYTES = sizeof(CCoreLinkPacket);

// One counter per process for every packet built here; the first packet carries 1.
std::atomic<uint32_t> gPacketCounter{1};

struct SEntry {
  CCoreLinkProperty property;
  CCoreLinkHandler handler;
};

constexpr uint8_t kMAGIC_TEXT[4] = {'T', 'Q', 'C', 'L'};
uint64_t GroupKey(uint32_t group) { return uint64_t(group) << 32; }
uint64_t PropertyKey(uint32_t group, uint32_t property) { return (uint64_t(group) << 32) + property; }
}  // namespace

struct CCSCoreLink::Impl {
  std::unordered_map<uint64_t, SEntry> properties;
  std::unordered_map<uint64_t, SEntry> groups;
  uint32_t m_u32LastSequence = 0;
  // Both rings take their pages only as bytes and packets pass through them.
  CTypedRingBuffer<uint8_t, kRING_CELLS, COnDemandRingStorage<uint8_t, kRING_CELLS>> m_rb;
  CTypedRingBuffer<CCoreLinkPacket, kRING_CELLS, COnDemandRingStorage<CCoreLinkPacket, kRING_CELLS>> m_rbPkt;
  uint8_t m_btPktCur[kPACKET_BYTES] = {};
  uint64_t m_szPktCur = 0;
  FrameState m_eFrameState = kSEEK_MAGIC;

  void restart() {
    std::memset(m_btPktCur, 0, sizeof(m_btPktCur));
    m_szPktCur = 0;
    m_eFrameState = kSEEK_MAGIC;
  }
};

CCSCoreLink::CCSCoreLink() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::CCSCoreLink");
  if (nullptr == m_pImpl || !m_pImpl->m_rb.isReady() || !m_pImpl->m_rbPkt.isReady()) {
    delete m_pImpl;
    m_pImpl = nullptr;
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  }
}

CCSCoreLink::~CCSCoreLink() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

uint32_t CCSCoreLink::NameCRC(const char* pStrName) {
  if (nullptr == pStrName) return kNAME_SEED;
  return CRC32OfData(pStrName, std::strlen(pStrName), kNAME_SEED);
}

void CCSCoreLink::MakePacket(CCoreLinkPacket& packet, uint32_t uCount, const char* pStrGroup,
                             const char* pStrProperty, const char* pStrType, const void* pPayload, uint64_t szSize) {
  (void)uCount;
  STimeValue tv;
  TimeGetValue(&tv);
  std::memset(&packet, 0, sizeof(packet));
  packet.u32Magic = CCoreLinkPacket::kMAGIC;
  packet.u32Sequence = gPacketCounter.fetch_add(1);
  packet.u32Time = uint32_t(tv.iSeconds + tv.iMicroseconds / 1000000);
  packet.u32Group = NameCRC(pStrGroup);
  packet.u32Property = NameCRC(pStrProperty);
  packet.u32Type = NameCRC(pStrType);
  const uint64_t szUsed = szSize < CCoreLinkPacket::kPAYLOAD_SIZE ? szSize : CCoreLinkPacket::kPAYLOAD_SIZE;
  packet.u8Size = uint8_t(szUsed);
  CMemory::Copy(packet.au1Payload, CCoreLinkPacket::kPAYLOAD_SIZE, pPayload, szUsed);
}

uint64_t CCSCoreLink::feed(const CBuffer& buffer) {
  CUnsafeBufferReader reader(buffer);
  return feed(reader.unsafeBytePtrAt(0), buffer.countInBytes());
}

uint64_t CCSCoreLink::feed(const uint8_t* pData, uint64_t szDataSz) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::feed");
  TQ_SERVICE_NEED_IMPL(0);
  if (nullptr == pData) {
    TQ_BUG("nullptr == pData", "Pointer data is NULL");
    return 0;
  }
  if (0 == szDataSz) {
    TQ_BUG("0 == szDataSz", "Cannot push 0 bytes");
    return 0;
  }
  Impl& s = *m_pImpl;
  if (s.m_rb.isFull()) {
    TQ_BUG("m_pImpl->m_rb.isFull()", "Input ring buffer shall not be full");
    return 0;
  }
  uint64_t taken = 0;
  while (taken < szDataSz && !s.m_rb.isFull()) s.m_rb.push(pData[taken++]);

  while (!s.m_rb.isEmpty() && !s.m_rbPkt.isFull()) {
    const uint8_t b = s.m_rb.pop();
    if (kSEEK_MAGIC == s.m_eFrameState) {
      // Only the four magic letters in their order start a packet; a 'T' out of place starts
      // the search again from itself, so garbage before a packet never costs the packet.
      if (b != kMAGIC_TEXT[s.m_szPktCur]) {
        s.m_szPktCur = 0;
        s.m_u32LastSequence = 0;
        if (b != 'T') continue;
      }
      if (b == 'L') s.m_eFrameState = kHEADER;
    }
    s.m_btPktCur[s.m_szPktCur++] = b;
    if (kHEADER == s.m_eFrameState && s.m_szPktCur >= kHEADER_BYTES) {
      s.m_eFrameState = kBODY;
    } else if (kBODY == s.m_eFrameState && s.m_szPktCur >= kPACKET_BYTES - 1) {
      s.m_eFrameState = kLAST_BYTE;
    } else if (kLAST_BYTE == s.m_eFrameState) {
      CCoreLinkPacket packet;
      std::memcpy(&packet, s.m_btPktCur, sizeof(packet));
      s.m_rbPkt.push(packet);
      s.restart();
    }
  }
  return taken;
}

bool CCSCoreLink::hasPacket() const { return nullptr != m_pImpl && !m_pImpl->m_rbPkt.isEmpty(); }

void CCSCoreLink::nextPacket(CCoreLinkPacket& packet) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::nextPacket");
  TQ_SERVICE_NEED_IMPL();
  if (m_pImpl->m_rbPkt.isEmpty()) {
    TQ_BUG("m_pImpl->m_rbPkt.isEmpty()", "Empty packet queue");
    return;
  }
  packet = m_pImpl->m_rbPkt.pop();
}

void CCSCoreLink::processPendingPackets() {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::processPendingPackets");
  TQ_SERVICE_NEED_IMPL();
  Impl& s = *m_pImpl;
  CCoreLinkPacket packet;
  while (hasPacket()) {
    nextPacket(packet);
    if (CCoreLinkPacket::kMAGIC != packet.u32Magic) continue;
    // A size byte beyond the payload area would hand a handler bytes past the packet.
    if (packet.u8Size > CCoreLinkPacket::kPAYLOAD_SIZE) {
      std::fprintf(stderr, "[CORELINK]: Invalid payload size %u, packet dropped.\n", unsigned(packet.u8Size));
      continue;
    }
    const uint32_t last = s.m_u32LastSequence;
    const uint32_t seq = packet.u32Sequence;
    if (seq <= last) std::fprintf(stderr, "[CORELINK]: Invalid sequence detected !\n");
    if (uint32_t(seq - last) > 1) std::fprintf(stderr, "[CORELINK]: Sequence jump detected, delta=%d.\n", int32_t(seq - last));
    s.m_u32LastSequence = seq;

    auto git = s.groups.find(GroupKey(packet.u32Group));
    if (git != s.groups.end() && git->second.handler) {
      // A copy: a handler may register further handlers while it runs.
      const SEntry entry = git->second;
      entry.handler(entry.property, packet.au1Payload, packet.u8Size);
    }
    auto pit = s.properties.find(PropertyKey(packet.u32Group, packet.u32Property));
    if (pit == s.properties.end()) continue;
    if (pit->second.handler && packet.u32Type == pit->second.property.u32Type) {
      const SEntry entry = pit->second;
      entry.handler(entry.property, packet.au1Payload, packet.u8Size);
    } else {
      std::fprintf(stderr, "[CORELINK]: Type mismatch for property.\n");
    }
  }
}

bool CCSCoreLink::fireSyntheticProperty(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                                        const void* pPayload, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::fireSyntheticProperty");
  TQ_SERVICE_NEED_IMPL(false);
  (void)pStrType;
  auto it = m_pImpl->properties.find(PropertyKey(NameCRC(pStrGroup), NameCRC(pStrProperty)));
  if (it == m_pImpl->properties.end() || !it->second.handler) return false;
  const SEntry entry = it->second;
  entry.handler(entry.property, static_cast<const uint8_t*>(pPayload), szSize);
  return true;
}

bool CCSCoreLink::registerProperty(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                                   const CCoreLinkHandler& handler) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::registerProperty");
  TQ_SERVICE_NEED_IMPL(false);
  const CCoreLinkProperty property{NameCRC(pStrGroup), NameCRC(pStrProperty), NameCRC(pStrType)};
  return m_pImpl->properties.emplace(PropertyKey(property.u32Group, property.u32Property), SEntry{property, handler})
      .second;
}

bool CCSCoreLink::registerGroup(const char* pStrGroup, const CCoreLinkHandler& handler) {
  TQ_TRACE_SCOPE("tqcore::CCSCoreLink::registerGroup");
  TQ_SERVICE_NEED_IMPL(false);
  const CCoreLinkProperty property{NameCRC(pStrGroup), 0, 0};
  return m_pImpl->groups.emplace(GroupKey(property.u32Group), SEntry{property, handler}).second;
}

}  // namespace tqcore
