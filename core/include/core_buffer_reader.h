#pragma once
// Bounds-checked reading of a buffer's content. A reader holds a pointer to a buffer that
// must outlive it; copies share the binding.
#include <cstdint>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_progress_info.h"

namespace tqcore {

class CBufferWriter;

class TQCORE_API CBufferReader {
 public:
  CBufferReader() = default;
  explicit CBufferReader(const CBuffer& b);
  CBufferReader(const CBufferReader&) = default;
  CBufferReader(CBufferReader&& oth) noexcept : m_pBuf(oth.m_pBuf) { oth.m_pBuf = nullptr; }
  CBufferReader& operator=(const CBufferReader&) = default;
  CBufferReader& operator=(CBufferReader&& oth) noexcept;
  virtual ~CBufferReader();

  virtual bool isNIL() const;
  virtual bool isValid() const;
  virtual uint64_t capacityInBytes() const;
  virtual uint64_t countInBytes() const;
  // Copies up to count content bytes from offset into the writer's buffer at its offset 0;
  // the progress argument is accepted and never called.
  virtual CExpected<uint64_t> readBytesAt(uint64_t offset, uint64_t count, CBufferWriter& writer,
                                          const ProgressFn& progress);
  virtual CExpected<uint64_t> readBytesAt(uint64_t offset, uint64_t count, CBufferWriter& writer);
  // Copies up to count content bytes from offset to caller memory; returns the number copied.
  virtual CExpected<uint64_t> readBytesAt(uint64_t offset, unsigned char* pOut, uint64_t count);

  const CBuffer* buffer() const;

 protected:
  virtual CExpected<const unsigned char*> bytePtrAt(uint64_t offset);
  const void* readable() const;

  const CBuffer* m_pBuf = nullptr;
};

// Adds direct pointer access for code that has already verified its bounds.
class TQCORE_API CUnsafeBufferReader : public CBufferReader {
 public:
  CUnsafeBufferReader() = default;
  explicit CUnsafeBufferReader(const CBuffer& b) : CBufferReader(b) {}

  CExpected<const char*> charPtrAt(uint64_t offset);
  // readable memory + offset when offset is below the capacity, else null; no other check.
  const unsigned char* unsafeBytePtrAt(uint64_t offset) const;
  const char* unsafeCStringAt(uint64_t offset) const;

 protected:
  CExpected<const unsigned char*> bytePtrAt(uint64_t offset) override;
};

}  // namespace tqcore
