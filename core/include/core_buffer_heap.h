#pragma once
// A byte buffer that owns a heap block from CMemory; copies are deep.
#include <cstdint>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_trace.h"

namespace tqcore {

class TQCORE_API CHeapBuffer : public CBuffer {
 public:
  CHeapBuffer() = default;
  CHeapBuffer(uint64_t size, uint32_t alignment);
  CHeapBuffer(const CHeapBuffer& oth);
  CHeapBuffer(CHeapBuffer&& oth) noexcept;
  CHeapBuffer& operator=(const CHeapBuffer& oth);
  CHeapBuffer& operator=(CHeapBuffer&& oth);
  ~CHeapBuffer() override;

  BufferType type() const override { return kBUFFER_HEAP; }
  bool isReady() const override { return true; }

  // A new heap buffer; on failure a line on standard error naming the caller, and NIL.
  static CHeapBuffer Create(uint64_t size, uint32_t alignment, const CCoreTrace& trace, int line);
  // A copy of the source's content; NIL for a NIL or empty source.
  static CHeapBuffer FromBuffer(const CBuffer& src, uint32_t alignment, const CCoreTrace& trace, int line);
  static CHeapBuffer FromData(const void* pData, uint64_t szSizeInBytes, uint32_t alignment,
                              const CCoreTrace& trace, int line);
  // The bytes that pairs of hexadecimal digits denote; NIL when a pair is not hexadecimal.
  static CHeapBuffer FromHex(const char* pHexString, uint64_t szStringLength, uint32_t alignment,
                             const CCoreTrace& trace, int line);

  // Gives the buffer a block of size bytes (a new one, or the old one resized); count 0.
  CExpected<bool> allocate(uint64_t size, uint32_t alignment, const CCoreTrace& trace, int line);
  // Gives an empty buffer a plain block of size bytes, all zero (CMemory::GetZeroed); count 0.
  // A buffer that has a block already keeps it and gets the error "Buffer already allocated".
  CExpected<bool> allocateZeroed(uint64_t size, const CCoreTrace& trace, int line);
  // Reduces the block to the content count.
  CExpected<bool> shrinkToFit();
  // Returns the block; the buffer is NIL afterwards.
  void release();
  uint32_t alignment() const { return m_uAlignment; }

 private:
  // Deep copy of a source's capacity, alignment, content, flags and id into this empty buffer.
  void copyFrom(const CHeapBuffer& oth, const CCoreTrace& scope, unsigned int line);

  void* m_pBlock = nullptr;
  uint32_t m_uAlignment = 0;
};

}  // namespace tqcore
