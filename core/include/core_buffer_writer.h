#pragma once
// Bounds-checked writing into a buffer: writes at an offset or appends at the content
// count, moving the count and never passing the capacity. The append family reports a
// write that does not fit as a bug; the other operations return the error.
#include <cstdint>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_progress_info.h"

namespace tqcore {

class CBufferReader;

class TQCORE_API CBufferWriter {
 public:
  CBufferWriter() = default;
  explicit CBufferWriter(CBuffer& b) : m_pBuf(&b) {}
  CBufferWriter(const CBufferWriter&) = default;
  CBufferWriter(CBufferWriter&& oth) noexcept : m_pBuf(oth.m_pBuf) { oth.m_pBuf = nullptr; }
  CBufferWriter& operator=(const CBufferWriter&) = default;
  CBufferWriter& operator=(CBufferWriter&& oth) noexcept;
  virtual ~CBufferWriter();

  virtual bool isNIL() const;
  virtual bool isValid() const;
  virtual uint64_t capacityInBytes() const;
  virtual uint64_t countInBytes() const;
  // Holds 0; nothing else happens.
  virtual CExpected<uint64_t> flush();
  // Copies count bytes from the start of the reader's content to offset, in chunks of at
  // most 512 bytes; returns the number of bytes written.
  virtual CExpected<uint64_t> writeBytesAt(uint64_t offset, uint64_t count, CBufferReader& reader,
                                           const ProgressFn& progress);
  // Writes at offset, clamped to the capacity; the count becomes the end of the written range.
  virtual CExpected<uint64_t> writeBytesAt(uint64_t offset, const char* pData, uint64_t count);
  virtual CExpected<uint64_t> writeBytesAt(uint64_t offset, const unsigned char* pData, uint64_t count);
  virtual CBufferWriter& clear();
  virtual CBufferWriter& zeroize();
  // Makes the first count bytes content without writing them.
  virtual CBufferWriter& nopWrite(uint64_t count);

  CExpected<uint64_t> writeBytesAt(uint64_t offset, uint64_t count, CBufferReader& reader);

  CBuffer* buffer() { return m_pBuf; }
  const CBuffer* buffer() const { return m_pBuf; }

  CBufferWriter& append(const unsigned char* pData, uint64_t n);
  CBufferWriter& append(const char* pData, uint64_t n);
  CBufferWriter& append(const char* pText);
  CBufferWriter& append(uint64_t n, CBufferReader& reader, const ProgressFn& progress);
  CBufferWriter& append(uint64_t n, CBufferReader& reader);
  CBufferWriter& append(CBufferReader& reader);
  CExpected<uint64_t> appendBytes(uint64_t n, const char* pData);
  CExpected<uint64_t> appendBytes(uint64_t n, const unsigned char* pData);
  CExpected<uint64_t> appendCString(const char* pText);
  CBufferWriter& appendText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the text and its zero byte.
  CExpected<uint64_t> writeCStringAt(uint64_t offset, const char* pText);
  CExpected<uint64_t> writeCountInputBytesAt(uint64_t offset, CBufferReader& reader);
  CExpected<uint64_t> writeFillBytesAt(uint64_t offset, CBufferReader& reader);

 protected:
  virtual CExpected<unsigned char*> bytePtrAt(uint64_t offset);
  const void* readable() const;
  void* writable() const;

  CBuffer* m_pBuf = nullptr;
};

// Adds direct pointer access for code that has already verified its bounds.
class TQCORE_API CUnsafeBufferWriter : public CBufferWriter {
 public:
  CUnsafeBufferWriter() = default;
  explicit CUnsafeBufferWriter(CBuffer& b) : CBufferWriter(b) {}

  CExpected<char*> charPtrAt(uint64_t offset);
  // writable memory + offset when offset is below the capacity, else null; no other check.
  unsigned char* unsafeBytePtrAt(uint64_t offset) const;
  char* unsafeCStringAt(uint64_t offset) const;

 protected:
  CExpected<unsigned char*> bytePtrAt(uint64_t offset) override;
};

}  // namespace tqcore
