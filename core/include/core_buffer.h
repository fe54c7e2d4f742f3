#pragma once
// Byte buffers: a non-owning description of a memory area (where, how large, how much of
// it is content). Derived classes own the memory: CAutoBuffer inside the object,
// CHeapBuffer in a heap block, CDiskBuffer in a mapped view of a file. Bytes are read and
// written through CBufferReader and CBufferWriter.
#include <cstdint>
#include <cstring>
#include <string>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

enum BufferType : uint32_t { kBUFFER_PLAIN = 0, kBUFFER_AUTO = 1, kBUFFER_HEAP = 2, kBUFFER_DISK = 3 };

class TQCORE_API CBuffer {
 public:
  CBuffer() = default;
  CBuffer(const CBuffer& oth) = default;
  CBuffer(CBuffer&& oth) noexcept;
  CBuffer& operator=(const CBuffer& oth) = default;
  CBuffer& operator=(CBuffer&& oth) noexcept;
  virtual ~CBuffer();

  virtual BufferType type() const { return kBUFFER_PLAIN; }
  virtual bool isReady() const { return !isNIL(); }
  virtual bool isSystemLocal() const { return true; }
  virtual bool isGPU() const { return false; }
  virtual bool synchronize() { return true; }

  static CBuffer NIL();
  // An empty writable buffer over caller memory.
  static CBuffer CreateInside(void* pAddr, uint64_t szSize);
  // A read-only buffer over existing content.
  static CBuffer AssumeInside(const void* pAddr, uint64_t szSize, uint64_t szCount);
  // A writable buffer over existing content.
  static CBuffer AssumeMutableInside(void* pAddr, uint64_t szSize, uint64_t szCount);
  static uint64_t Size(uint64_t n) { return n; }

  uint64_t capacityInBytes() const { return m_szCapacityInBytes; }
  uint64_t countInBytes() const { return m_szCountInBytes; }
  uint32_t flags() const { return m_uFlags; }
  static constexpr uint64_t kINVALID_ID = 0;  // id of a buffer no registry holds
  uint64_t id() const { return m_uID; }
  void setID(const uint64_t& id) { m_uID = id; }
  bool isNIL() const { return nullptr == m_pWritable && nullptr == m_pReadable; }
  bool isValid() const { return !isNIL(); }
  bool isReadOnly() const { return nullptr == m_pWritable; }
  uint32_t crc32(uint32_t seed) const;

  // Each content byte as two lower-case hexadecimal digits.
  std::string toHex() const;
  // Fills the buffer with a file's bytes (the third argument is not read; size 0: the capacity).
  static CExpected<bool> Load(const char* name, CBuffer& buffer, uint64_t reserved, uint64_t size);
  // Writes count content bytes from offset (count 0: the rest of the content) to a file.
  static CExpected<bool> Save(const char* name, const CBuffer& buffer, uint64_t offset, uint64_t count);
  // Writes a header text (without its zero byte) and then all content to a file. Text is
  // any of the core's text types (cstring(), length() counting the zero byte).
  template <typename Text>
  static CExpected<bool> Save(const char* name, const CBuffer& buffer, const Text& header) {
    return SaveWithHeader(name, buffer, header.cstring(), header.length());
  }
  // Prints the content in hexadecimal rows of bytesPerRow bytes on the console's output.
  static void Dump(const CBuffer& buffer, uint64_t bytesPerRow, uint64_t offset, uint64_t length);
  // Prints a one-line description on the console's error output.
  static void PrintBufferInfo(const CBuffer& buffer);

 protected:
  CBuffer(void* pMem, uint64_t szCapacity);
  CBuffer(const void* pMem, uint64_t szCapacity);
  void init(void* pMem, uint64_t szCapacity);
  void init(const void* pMem, uint64_t szCapacity);
  // As init, with szCount bytes of existing content (not checked against the capacity).
  void init(void* pMem, uint64_t szCapacity, uint64_t szCount);
  void init(const void* pMem, uint64_t szCapacity, uint64_t szCount);
  const void* readable() const { return m_pReadable; }
  void* writable() const { return m_pWritable; }
  void setCapacity(uint64_t szCapacity) { m_szCapacityInBytes = szCapacity; }
  void setFlags(uint32_t uFlags) { m_uFlags = uFlags; }
  void setCount(uint64_t szCount);
  // Clears every field (the NIL buffer).
  void reset();

 private:
  friend class CBufferReader;
  friend class CBufferWriter;
  void setMemory(void* pWritable, const void* pReadable, uint64_t szCapacity);
  static CExpected<bool> SaveWithHeader(const char* name, const CBuffer& buffer, const char* header,
                                        uint64_t headerLength);

  void* m_pWritable = nullptr;
  const void* m_pReadable = nullptr;
  uint64_t m_szCapacityInBytes = 0;
  uint64_t m_szCountInBytes = 0;
  uint32_t m_uFlags = 0;
  uint64_t m_uID = 0;
};

// A writable buffer over N bytes held inside the object (the system uses N = 256).
template <uint64_t N>
class CAutoBuffer : public CBuffer {
 public:
  CAutoBuffer() : CBuffer(static_cast<void*>(m_data), N) { std::memset(m_data, 0, N); }
  CAutoBuffer(const CAutoBuffer& oth) : CAutoBuffer() { *this = oth; }
  CAutoBuffer& operator=(const CAutoBuffer& oth) {
    setCapacity(oth.capacityInBytes());
    setCount(oth.countInBytes());
    setFlags(oth.flags());
    if (this != &oth) std::memcpy(m_data, oth.m_data, N);
    return *this;
  }
  BufferType type() const override { return kBUFFER_AUTO; }
  bool isReady() const override { return true; }

 private:
  unsigned char m_data[N];
};

}  // namespace tqcore
