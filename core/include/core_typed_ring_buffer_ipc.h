#pragma once
// One-way queue of fixed-size items between two processes, kept in a file that both map:
// an 80-byte header followed by the item slots. One process attaches as the writer and
// pushes, the other attaches as the reader and pops; each index is written by one side
// only. Within a process an object is used by one thread.
//
// Ring file (little-endian): 0 "RINGIPCX"; 8 version (bits 0-2, 1); 16 total size
// (80 + count x item size); 24 item size; 32 item count; 40 offset of slot 0 (80); 48 flags
// (bit 0 reader attached, 1 writer attached, 2 reader left in order, 3 writer left in order,
// 4 writer prepared the ring and no reader took it yet); 56 items pushed since the writer
// attached; 64 items popped since the reader attached; 72 write index (32 bits); 76 read
// index (32 bits). Empty: write = read; full: read = (write + 1) mod count.
#include <cstdint>
#include <string>
#include "core_abort.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_trace.h"

namespace tqcore {

class CProperties;

class TQCORE_API CIpcRingBuffer {
 public:
  enum AttachMode : uint32_t { kOPEN_EXISTING = 0, kCREATE_IF_MISSING = 1 };
  static constexpr uint64_t kHEADER_SIZE = 80;
  // The indices are 32-bit: a ring holds fewer slots than this.
  static constexpr uint64_t kMAX_ITEM_COUNT = uint64_t(1) << 31;

  // Records the geometry; maps nothing.
  CIpcRingBuffer(uint64_t szItemSize, uint64_t szItemCount);
  CIpcRingBuffer(CIpcRingBuffer&& other) noexcept;
  CIpcRingBuffer& operator=(CIpcRingBuffer&& other);
  CIpcRingBuffer(const CIpcRingBuffer&) = delete;
  CIpcRingBuffer& operator=(const CIpcRingBuffer&) = delete;
  ~CIpcRingBuffer();

  // Maps the file (a file created here gets mode 0600) and prepares the header as writer;
  // a reader attached before must attach again.
  CExpected<bool> attachForWriting(const std::string& strPath, AttachMode mode);
  // Maps an existing ring prepared by a writer and takes it as its one reader. Error codes:
  // 1 no writer attached, 2 the file could not be mapped, 3 another reader took the ring.
  CExpected<bool> attachForReading(const std::string& strPath);

  bool isEmpty() const;
  bool isFull() const;
  // Drops every unread item (the writer's operation).
  void clear();
  bool isRxConnected() const;
  bool isTxConnected() const;
  uint64_t itemSize() const;
  // The capacity in slots, not the number of queued items.
  uint64_t size() const;
  // Detaches; the object may attach again.
  void shutdown();
  // When attached: the header's fields as unsigned 64-bit properties.
  void askForInfo(CProperties& properties) const;

  // Typed access: whole items whose size is the ring's item size.
  template <typename T>
  void push(const T& item) {
    push(static_cast<const void*>(&item), sizeof(T));
  }
  template <typename T>
  T* pop() {
    uint64_t szOut = 0;
    void* pData = pop(szOut);
    if (szOut != sizeof(T)) return ReportTypedPop("szOut != sizeof(T)", "Size mismatch");
    if (nullptr == pData) return ReportTypedPop("nullptr == pData", "Returned pointer is NULL");
    return static_cast<T*>(pData);
  }

 protected:
  // Copies the item into the next slot; the writer asks isFull first.
  void push(const void* item, uint64_t size);
  // The next item's slot (valid until the writer comes round to it again); the reader asks
  // isEmpty first. Null while not attached.
  void* pop(uint64_t& size);
  const void* pop(uint64_t& size) const;

 private:
  [[gnu::noinline, gnu::cold]] static std::nullptr_t ReportTypedPop(const char* pStrCondition, const char* pStrMessage) {
    TQ_TRACE_MODULE("core_typed_ring_buffer_ipc_inlines");
    TQ_TRACE_SCOPE("tqcore::CIpcRingBuffer::pop");
    TQ_BUG(pStrCondition, pStrMessage);
    return nullptr;
  }

  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
