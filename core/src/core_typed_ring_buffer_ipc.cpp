#include "core_typed_ring_buffer_ipc.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "core_buffer_disk.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_impl_pointer_check.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"

TQ_TRACE_MODULE("core_typed_ring_buffer_ipc");

namespace tqcore {

namespace {

struct SRingHeader {
  char uMarker[8];
  uint64_t uVersionWord;  // version in bits 0-2
  uint64_t szSize;
  uint64_t szItemSize;
  uint64_t szItemCount;
  uint64_t szDataOffset;
  uint64_t uFlags;
  uint64_t szTxActivity;
  uint64_t szRxActivity;
  uint32_t uWriteIndex;
  uint32_t uReadIndex;
};
static_assert(sizeof(SRingHeader) == CIpcRingBuffer::kHEADER_SIZE, "the ring header is 80 bytes");
static_assert(offsetof(SRingHeader, uFlags) == 48 && offsetof(SRingHeader, uWriteIndex) == 72,
              "field offsets of the ring file");

constexpr char kMARKER[8] = {'R', 'I', 'N', 'G', 'I', 'P', 'C', 'X'};
constexpr uint64_t kVERSION = 1;
constexpr uint64_t kRX_CONNECTED = 1u << 0;
constexpr uint64_t kTX_CONNECTED = 1u << 1;
constexpr uint64_t kRX_CLEAN_EXIT = 1u << 2;
constexpr uint64_t kTX_CLEAN_EXIT = 1u << 3;
constexpr uint64_t kRX_CAN_READ = 1u << 4;

// Error codes of a reader's attach.
constexpr uint64_t kCODE_UNCONNECTED = 1;
constexpr uint64_t kCODE_NOT_MAPPED = 2;
constexpr uint64_t kCODE_NOT_READY = 3;

// The other process writes the header at any time: every shared word is read and written
// as an atomic of its width.
template <typename T>
T Load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}
template <typename T>
void Exchange(T& field, T value) {
  (void)std::atomic_ref<T>(field).exchange(value, std::memory_order_acq_rel);
}
uint64_t SetFlags(uint64_t& flags, uint64_t bits) { return std::atomic_ref<uint64_t>(flags).fetch_or(bits); }
uint64_t ClearFlags(uint64_t& flags, uint64_t bits) { return std::atomic_ref<uint64_t>(flags).fetch_and(~bits); }
void Count(uint64_t& counter) { (void)std::atomic_ref<uint64_t>(counter).fetch_add(1, std::memory_order_relaxed); }

// 80 + count x size, or 0 when it does not fit in 64 bits.
uint64_t TotalSize(uint64_t szItemSize, uint64_t szItemCount) {
  if (0 == szItemSize || szItemCount > (UINT64_MAX - CIpcRingBuffer::kHEADER_SIZE) / szItemSize) return 0;
  return CIpcRingBuffer::kHEADER_SIZE + szItemCount * szItemSize;
}

// True when every slot of the geometry lies inside a mapping of the given length.
bool SlotsFit(uint64_t szDataOffset, uint64_t szItemSize, uint64_t szItemCount, uint64_t szLength) {
  return 0 != szItemSize && szDataOffset <= szLength && szItemCount <= (szLength - szDataOffset) / szItemSize;
}

}  // namespace

struct CIpcRingBuffer::Impl {
  CDiskBuffer m_disk;
  SRingHeader* m_pHeader = nullptr;
  uint8_t m_u1RXorTX = 0;
  uint64_t m_szItemSize = 0;
  uint64_t m_szItemCount = 0;
  uint64_t m_szMappedLength = 0;
  // Slot offset as checked at the attach; slots are addressed from it, never from a header word
  // read again (the other process may change it between a check and the use).
  uint64_t m_szDataOffset = 0;

  // The header as this side attached to it: the geometry unchanged, every slot inside the
  // mapping and both indices below the count. Checked before each access, since the other
  // process may have written anything there.
  bool isSane() const {
    if (nullptr == m_pHeader) return false;
    const SRingHeader& h = *m_pHeader;
    return Load(h.szItemSize) == m_szItemSize && Load(h.szItemCount) == m_szItemCount &&
           Load(h.szDataOffset) == m_szDataOffset && Load(h.uWriteIndex) < m_szItemCount &&
           Load(h.uReadIndex) < m_szItemCount;
  }
  uint8_t* slot(uint32_t uIndex) const {
    return reinterpret_cast<uint8_t*>(m_pHeader) + m_szDataOffset + uIndex * m_szItemSize;
  }
  // Leaves the ring in order (connected flag cleared, clean exit set) and drops the mapping.
  void detach() {
    if (m_pHeader) {
      if ('R' == m_u1RXorTX) {
        ClearFlags(m_pHeader->uFlags, kRX_CONNECTED);
        SetFlags(m_pHeader->uFlags, kRX_CLEAN_EXIT);
      } else if ('T' == m_u1RXorTX) {
        ClearFlags(m_pHeader->uFlags, kTX_CONNECTED);
        SetFlags(m_pHeader->uFlags, kTX_CLEAN_EXIT);
      }
      m_disk.sync();
    }
    release();
  }
  void release() {
    m_pHeader = nullptr;
    m_szMappedLength = 0;
    CExpected<bool> released = m_disk.activate(nullptr, CDiskBuffer::kDISK_OPEN_READ_WRITE, 0, 0);
    if (released.isError()) (void)released.error();
  }
  // The start of the mapping, or null.
  uint8_t* origin() {
    CUnsafeBufferWriter writer(m_disk);
    CExpected<char*> pointer = writer.charPtrAt(0);
    if (pointer.isError()) {
      (void)pointer.error();
      return nullptr;
    }
    return reinterpret_cast<uint8_t*>(pointer.get());
  }
};

CIpcRingBuffer::CIpcRingBuffer(uint64_t szItemSize, uint64_t szItemCount) : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::CIpcRingBuffer");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate implementation");
    return;
  }
  m_pImpl->m_szItemSize = szItemSize;
  m_pImpl->m_szItemCount = szItemCount;
}

CIpcRingBuffer::CIpcRingBuffer(CIpcRingBuffer&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CIpcRingBuffer& CIpcRingBuffer::operator=(CIpcRingBuffer&& other) {
  if (this == &other) return *this;
  if (m_pImpl) {
    m_pImpl->detach();
    delete m_pImpl;
  }
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  return *this;
}

CIpcRingBuffer::~CIpcRingBuffer() {
  if (nullptr == m_pImpl) return;
  m_pImpl->detach();
  delete m_pImpl;
  m_pImpl = nullptr;
}

CExpected<bool> CIpcRingBuffer::attachForWriting(const std::string& strPath, AttachMode mode) {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::attachForWriting");
  TQ_NEED_IMPL_POINTER(false);
  if (0 == m_pImpl->m_szItemSize) return TQ_ERROR("Invalid item size");
  if (0 == m_pImpl->m_szItemCount || m_pImpl->m_szItemCount >= kMAX_ITEM_COUNT) return TQ_ERROR("Invalid item count");
  // A ring attached before is left in order, so its peer does not wait for this side.
  m_pImpl->detach();
  m_pImpl->m_u1RXorTX = 0;
  const uint64_t szTotal = TotalSize(m_pImpl->m_szItemSize, m_pImpl->m_szItemCount);
  if (0 == szTotal || szTotal > static_cast<uint64_t>(INT64_MAX)) return TQ_ERROR("Invalid size");

  CCSOperatingSystem& os = CCoreServiceManager::GetInstance().service<CCSOperatingSystem>();
  CExpected<bool> exists = os.fileExists(strPath.c_str());
  const bool bExists = !exists.isError();
  if (exists.isError()) (void)exists.error();
  if (bExists) {
    CCSOperatingSystem::FileInfo info{};
    CExpected<bool> queried = os.fileInfo(strPath, info);
    if (queried.isError()) return queried.error();
    if (info.u64Size != szTotal) return TQ_ERROR("File size mismatch");
  }
  const bool bCreate = !bExists && kCREATE_IF_MISSING == mode;
  CExpected<bool> mapped =
      m_pImpl->m_disk.activate(strPath.c_str(), bCreate ? CDiskBuffer::kDISK_CREATE : CDiskBuffer::kDISK_OPEN_READ_WRITE,
                               0, szTotal, CMappedFile::kMODE_PRIVATE);
  if (mapped.isError()) {
    const CError error = mapped.error();
    m_pImpl->release();
    return error;
  }
  uint8_t* pOrigin = m_pImpl->origin();
  if (nullptr == pOrigin) {
    TQ_BUG("nullptr == pOrigin", "Origin pointer is NULL");
    m_pImpl->release();
    return false;
  }
  // The file may have changed between the size query and the mapping.
  if (m_pImpl->m_disk.size() != szTotal) {
    m_pImpl->release();
    return TQ_ERROR("File size mismatch");
  }

  auto* pHeader = reinterpret_cast<SRingHeader*>(pOrigin);
  std::memset(pHeader, 0, sizeof(SRingHeader));
  std::memcpy(pHeader->uMarker, kMARKER, sizeof(kMARKER));
  pHeader->uVersionWord = kVERSION;
  pHeader->szDataOffset = kHEADER_SIZE;
  m_pImpl->m_szDataOffset = kHEADER_SIZE;
  Exchange(pHeader->uWriteIndex, 0u);
  Exchange(pHeader->uReadIndex, 0u);
  pHeader->szItemSize = m_pImpl->m_szItemSize;
  pHeader->szItemCount = m_pImpl->m_szItemCount;
  pHeader->szSize = szTotal;
  pHeader->szTxActivity = 0;
  Exchange(pHeader->uFlags, kTX_CONNECTED | kRX_CAN_READ);

  m_pImpl->m_pHeader = pHeader;
  m_pImpl->m_szMappedLength = szTotal;
  m_pImpl->m_u1RXorTX = 'T';
  m_pImpl->m_disk.sync();
  return true;
}

CExpected<bool> CIpcRingBuffer::attachForReading(const std::string& strPath) {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::attachForReading");
  TQ_NEED_IMPL_POINTER(false);
  m_pImpl->detach();
  m_pImpl->m_u1RXorTX = 0;
  m_pImpl->m_szItemSize = 0;
  m_pImpl->m_szItemCount = 0;

  auto fail = [&](const char* pStrMessage, uint64_t code) -> CExpected<bool> {
    m_pImpl->release();
    return CError(__LINE__, ___ct.modName(), ___ct.funName(), pStrMessage, CError::kERROR, code);
  };
  CExpected<bool> mapped = m_pImpl->m_disk.activate(strPath.c_str(), CDiskBuffer::kDISK_OPEN_READ_WRITE, 0, 0);
  if (mapped.isError()) {
    const CError error = mapped.error();
    return fail(error.messageOnly(), kCODE_NOT_MAPPED);
  }
  uint8_t* pOrigin = m_pImpl->origin();
  if (nullptr == pOrigin) {
    TQ_BUG("nullptr == pOrigin", "Origin pointer is NULL");
    m_pImpl->release();
    return false;
  }
  const uint64_t szLength = m_pImpl->m_disk.size();
  // Nothing of the header is read before the mapping is known to hold it.
  if (szLength < kHEADER_SIZE) return fail("Not a valid IPC ring buffer", 0);
  auto* pHeader = reinterpret_cast<SRingHeader*>(pOrigin);
  const SRingHeader& h = *pHeader;
  if (0 != std::memcmp(h.uMarker, kMARKER, sizeof(kMARKER))) return fail("Not a valid IPC ring buffer", 0);
  if (kVERSION != (Load(h.uVersionWord) & 0x7u)) return fail("Version mismatch", 0);
  const uint64_t szSize = Load(h.szSize);
  const uint64_t szOffset = Load(h.szDataOffset);
  const uint64_t szItemSize = Load(h.szItemSize);
  const uint64_t szItemCount = Load(h.szItemCount);
  if (0 == szSize) return fail("Invalid IPC ring buffer size", 0);
  if (szOffset < kHEADER_SIZE) return fail("Invalid header for IPC ring buffer", 0);
  if (0 == szItemSize) return fail("Invalid item size", 0);
  if (0 == szItemCount || szItemCount >= kMAX_ITEM_COUNT) return fail("Invalid item count", 0);
  if (szSize != TotalSize(szItemSize, szItemCount) || szSize != szLength) return fail("Size mismatch", 0);
  if (!SlotsFit(szOffset, szItemSize, szItemCount, szLength) || Load(h.uWriteIndex) >= szItemCount ||
      Load(h.uReadIndex) >= szItemCount)
    return fail("Invalid header for IPC ring buffer", 0);
  if (0 == (Load(h.uFlags) & kTX_CONNECTED)) return fail("Unconnected IPC ring buffer", kCODE_UNCONNECTED);

  // The writer's preparation is taken in one step, so of two readers only one gets it, and
  // a reader that does not get it leaves every shared word as it found it.
  if (0 == (ClearFlags(pHeader->uFlags, kRX_CAN_READ) & kRX_CAN_READ)) return fail("Not ready for RX", kCODE_NOT_READY);
  Exchange(pHeader->szRxActivity, uint64_t(0));
  SetFlags(pHeader->uFlags, kRX_CONNECTED);

  m_pImpl->m_pHeader = pHeader;
  m_pImpl->m_szMappedLength = szLength;
  m_pImpl->m_u1RXorTX = 'R';
  m_pImpl->m_szItemCount = szItemCount;
  m_pImpl->m_szItemSize = szItemSize;
  m_pImpl->m_szDataOffset = szOffset;
  m_pImpl->m_disk.sync();
  return true;
}

void CIpcRingBuffer::push(const void* item, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::push");
  TQ_NEED_IMPL_POINTER();
  if (nullptr == item) {
    TQ_BUG("nullptr == item", "Item pointer is NULL");
    return;
  }
  if (0 == size) {
    TQ_BUG("0 == size", "Item size is 0");
    return;
  }
  if ('R' == m_pImpl->m_u1RXorTX) {
    TQ_BUG("'R' == m_pImpl->m_u1RXorTX", "push() on RX not allowed");
    return;
  }
  if (nullptr == m_pImpl->m_pHeader) return;
  // An item occupies exactly one slot: a longer one would overwrite the next slot.
  if (size > m_pImpl->m_szItemSize) {
    TQ_BUG("size > m_pImpl->m_szItemSize", "Item larger than a slot");
    return;
  }
  if (!m_pImpl->isSane()) return;
  SRingHeader& h = *m_pImpl->m_pHeader;
  const uint32_t uWrite = Load(h.uWriteIndex);
  std::memcpy(m_pImpl->slot(uWrite), item, size);
  Count(h.szTxActivity);
  // The slot is filled before the index that hands it to the reader moves.
  Exchange(h.uWriteIndex, static_cast<uint32_t>((uWrite + uint64_t(1)) % m_pImpl->m_szItemCount));
}

void* CIpcRingBuffer::pop(uint64_t& size) {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::pop");
  TQ_NEED_IMPL_POINTER(nullptr);
  if ('T' == m_pImpl->m_u1RXorTX) {
    TQ_BUG("'T' == m_pImpl->m_u1RXorTX", "pop() on TX not allowed");
    return nullptr;
  }
  if (nullptr == m_pImpl->m_pHeader || !m_pImpl->isSane()) return nullptr;
  SRingHeader& h = *m_pImpl->m_pHeader;
  const uint32_t uRead = Load(h.uReadIndex);
  uint8_t* pSlot = m_pImpl->slot(uRead);
  Count(h.szRxActivity);
  Exchange(h.uReadIndex, static_cast<uint32_t>((uRead + uint64_t(1)) % m_pImpl->m_szItemCount));
  size = m_pImpl->m_szItemSize;
  return pSlot;
}

const void* CIpcRingBuffer::pop(uint64_t& size) const { return const_cast<CIpcRingBuffer*>(this)->pop(size); }

bool CIpcRingBuffer::isEmpty() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::isEmpty");
  TQ_NEED_IMPL_POINTER(true);
  const SRingHeader* pHeader = m_pImpl->m_pHeader;
  if (nullptr == pHeader || 0 == (Load(pHeader->uFlags) & kTX_CONNECTED)) return true;
  // A header that no longer fits this ring has nothing to hand out.
  if (!m_pImpl->isSane()) return true;
  return Load(pHeader->uWriteIndex) == Load(pHeader->uReadIndex);
}

bool CIpcRingBuffer::isFull() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::isFull");
  TQ_NEED_IMPL_POINTER(true);
  const SRingHeader* pHeader = m_pImpl->m_pHeader;
  if (nullptr == pHeader || 0 == (Load(pHeader->uFlags) & kRX_CONNECTED)) return true;
  if (!m_pImpl->isSane()) return true;
  return Load(pHeader->uReadIndex) == (Load(pHeader->uWriteIndex) + uint64_t(1)) % m_pImpl->m_szItemCount;
}

void CIpcRingBuffer::clear() {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::clear");
  TQ_NEED_IMPL_POINTER();
  if (!m_pImpl->isSane()) return;
  Exchange(m_pImpl->m_pHeader->uWriteIndex, Load(m_pImpl->m_pHeader->uReadIndex));
}

bool CIpcRingBuffer::isRxConnected() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::isRxConnected");
  TQ_NEED_IMPL_POINTER(false);
  return m_pImpl->m_pHeader && 0 != (Load(m_pImpl->m_pHeader->uFlags) & kRX_CONNECTED);
}

bool CIpcRingBuffer::isTxConnected() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::isTxConnected");
  TQ_NEED_IMPL_POINTER(false);
  return m_pImpl->m_pHeader && 0 != (Load(m_pImpl->m_pHeader->uFlags) & kTX_CONNECTED);
}

uint64_t CIpcRingBuffer::itemSize() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::itemSize");
  TQ_NEED_IMPL_POINTER(0);
  return m_pImpl->m_szItemSize;
}

uint64_t CIpcRingBuffer::size() const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::size");
  TQ_NEED_IMPL_POINTER(0);
  return m_pImpl->m_szItemCount;
}

void CIpcRingBuffer::shutdown() {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::shutdown");
  TQ_NEED_IMPL_POINTER();
  m_pImpl->detach();
}

void CIpcRingBuffer::askForInfo(CProperties& properties) const {
  TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::askForInfo");
  TQ_NEED_IMPL_POINTER();
  const SRingHeader* pHeader = m_pImpl->m_pHeader;
  if (nullptr == pHeader) return;
  const uint64_t uFlags = Load(pHeader->uFlags);
  auto flag = [uFlags](uint64_t bit) -> uint64_t { return (uFlags & bit) ? 1 : 0; };
  const std::pair<const char*, uint64_t> fields[] = {
      {"Version", Load(pHeader->uVersionWord) & 0x7u},
      {"Size", Load(pHeader->szSize)},
      {"ItemSize", Load(pHeader->szItemSize)},
      {"ItemCount", Load(pHeader->szItemCount)},
      {"RxConnected", flag(kRX_CONNECTED)},
      {"TxConnected", flag(kTX_CONNECTED)},
      {"RxCleanExit", flag(kRX_CLEAN_EXIT)},
      {"TxCleanExit", flag(kTX_CLEAN_EXIT)},
      {"RxActivity", Load(pHeader->szRxActivity)},
      {"TxActivity", Load(pHeader->szTxActivity)},
      {"RxCanRead", flag(kRX_CAN_READ)},
  };
  for (const auto& [key, value] : fields) {
    CExpected<uint64_t> set = PSet<uint64_t>(properties, key, value);
    if (set.isError()) (void)set.error();
  }
}

}  // namespace tqcore
