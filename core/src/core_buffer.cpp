#include "core_buffer.h"

#include <cstdio>
#include <string>

#include "core_abort.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_file_open_impl.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_service_os.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer");

namespace tqcore {

CBuffer::CBuffer(CBuffer&& oth) noexcept
    : m_pWritable(oth.m_pWritable),
      m_pReadable(oth.m_pReadable),
      m_szCapacityInBytes(oth.m_szCapacityInBytes),
      m_szCountInBytes(oth.m_szCountInBytes),
      m_uFlags(oth.m_uFlags),
      m_uID(oth.m_uID) {
  oth.reset();
}

CBuffer& CBuffer::operator=(CBuffer&& oth) noexcept {
  if (this != &oth) {
    m_pWritable = oth.m_pWritable;
    m_pReadable = oth.m_pReadable;
    m_szCapacityInBytes = oth.m_szCapacityInBytes;
    m_szCountInBytes = oth.m_szCountInBytes;
    m_uFlags = oth.m_uFlags;
    m_uID = oth.m_uID;
    oth.reset();
  }
  return *this;
}

CBuffer::~CBuffer() { reset(); }

CBuffer::CBuffer(void* pMem, uint64_t szCapacity) { init(pMem, szCapacity); }
CBuffer::CBuffer(const void* pMem, uint64_t szCapacity) { init(pMem, szCapacity); }

void CBuffer::init(void* pMem, uint64_t szCapacity) { setMemory(pMem, pMem, szCapacity); }
void CBuffer::init(const void* pMem, uint64_t szCapacity) { setMemory(nullptr, pMem, szCapacity); }

void CBuffer::setMemory(void* pWritable, const void* pReadable, uint64_t szCapacity) {
  if (nullptr == pReadable || 0 == szCapacity) return;
  m_pWritable = pWritable;
  m_pReadable = pReadable;
  m_szCapacityInBytes = szCapacity;
  m_szCountInBytes = 0;
  m_uFlags = 0;
}

void CBuffer::init(void* pMem, uint64_t szCapacity, uint64_t szCount) {
  init(pMem, szCapacity);
  if (isValid()) m_szCountInBytes = szCount;
}

void CBuffer::init(const void* pMem, uint64_t szCapacity, uint64_t szCount) {
  init(pMem, szCapacity);
  if (isValid()) m_szCountInBytes = szCount;
}

void CBuffer::reset() {
  m_pWritable = nullptr;
  m_pReadable = nullptr;
  m_szCapacityInBytes = 0;
  m_szCountInBytes = 0;
  m_uFlags = 0;
  m_uID = 0;
}

void CBuffer::setCount(uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::setCount");
  if (nullptr == writable()) {
    TQ_BUG("nullptr == writable()", "Cannot set count on NULL writable");
    return;
  }
  if (szCount > m_szCapacityInBytes) {
    TQ_BUG("szCount > m_szCapacityInBytes", "Invalid count");
    return;
  }
  m_szCountInBytes = szCount;
}

CBuffer CBuffer::NIL() {
  static const CBuffer kNIL;
  return kNIL;
}

CBuffer CBuffer::CreateInside(void* pAddr, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::CreateInside");
  TQ_BUG_IF(nullptr == pAddr, "Cannot create a buffer inside a NULL memory area");
  TQ_BUG_IF(0 == szSize, "Cannot create a buffer with gross size 0");
  CBuffer b;
  b.init(pAddr, szSize);
  return b;
}

namespace {
// Both assume-forms check alike; Memory is the constant or the mutable address.
template <typename Memory>
bool CheckAssumeArguments(const CCoreTrace& scope, Memory pAddr, uint64_t szSize) {
  TQ_BUG_IF_AT(scope, __LINE__, nullptr == pAddr, "Cannot assume a buffer inside a NULL memory area");
  TQ_BUG_IF_AT(scope, __LINE__, 0 == szSize, "Cannot assume a buffer with gross size 0");
  return nullptr != pAddr && 0 != szSize;
}
}  // namespace

CBuffer CBuffer::AssumeInside(const void* pAddr, uint64_t szSize, uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::AssumeInside");
  CBuffer b;
  if (CheckAssumeArguments(___ct, pAddr, szSize)) b.init(pAddr, szSize, szCount);
  return b;
}

CBuffer CBuffer::AssumeMutableInside(void* pAddr, uint64_t szSize, uint64_t szCount) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::AssumeMutableInside");
  CBuffer b;
  if (CheckAssumeArguments(___ct, pAddr, szSize)) b.init(pAddr, szSize, szCount);
  return b;
}

uint32_t CBuffer::crc32(uint32_t seed) const {
  TQ_TRACE_SCOPE("tqcore::CBuffer::crc32");
  if (isNIL()) return 0;
  const void* pData = m_pReadable;
  TQ_BUG_IF(nullptr == pData, "Pointer to data is NULL");
  return CRC32OfData(pData, m_szCountInBytes, seed);
}

std::string CBuffer::toHex() const {
  TQ_TRACE_SCOPE("tqcore::CBuffer::toHex");
  if (isNIL() || 0 == m_szCountInBytes) return std::string();
  const unsigned char* p = static_cast<const unsigned char*>(m_pReadable);
  TQ_BUG_IF(nullptr == p, "NULL pointer to buffer");
  if (nullptr == p) return std::string();
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(2 * m_szCountInBytes, '0');
  for (uint64_t i = 0; i < m_szCountInBytes; ++i) {
    hex[2 * i] = kDigits[p[i] >> 4];
    hex[2 * i + 1] = kDigits[p[i] & 0x0F];
  }
  return hex;
}

CExpected<bool> CBuffer::Load(const char* name, CBuffer& buffer, uint64_t, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::Load");
  if (nullptr == name) return TQ_ERROR("Could not open NULL filename");
  if (buffer.isNIL()) return TQ_ERROR("Buffer to store data is NIL");
  if (size > buffer.capacityInBytes()) return TQ_ERROR("Buffer is too small");
  if (0 == size && 0 == buffer.capacityInBytes()) return TQ_ERROR("Invalid buffer capacity");
  if (buffer.isReadOnly()) return TQ_ERROR("Buffer to store data is read-only");
  auto expLength = detail::CheckPathLength(___ct, __LINE__, name);
  if (expLength.isError()) return expLength.error();

  CExpected<bool> expExists =
      CCoreServiceManager::GetInstance().service<CCSOperatingSystem>().fileExists(name);
  if (expExists.isError()) return expExists.error();

  CDiskBuffer file;
  CExpected<bool> expOpen = file.activate(name, CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (expOpen.isError()) (void)expOpen.error();
  if (file.isNIL()) return TQ_ERROR("Could not open input file");
  // Checked before the buffer is touched: a failed load leaves its content as it was.
  const uint64_t fileSize = file.countInBytes();
  if (fileSize > buffer.capacityInBytes()) return TQ_ERROR("Buffer is too small");

  CBufferWriter writer(buffer);
  writer.zeroize().clear();
  CMemory::Copy(buffer.writable(), buffer.capacityInBytes(), file.readable(), fileSize);
  writer.nopWrite(fileSize);
  return true;
}

namespace {
// Writes all bytes, repeating short writes while they make progress.
bool WriteAll(FILE* pFile, const unsigned char* pData, uint64_t count) {
  while (count > 0) {
    const size_t n = std::fwrite(pData, 1, count, pFile);
    if (0 == n) return false;
    pData += n;
    count -= n;
  }
  return true;
}

// Closes the file; a failed close (data not reaching the disk) is a write error too.
CExpected<bool> CloseAfterWrite(const CCoreTrace& scope, FILE* pFile, bool written) {
  const bool closed = 0 == std::fclose(pFile);
  if (!written || !closed) return TQ_ERROR_AT(scope, __LINE__, "Write error");
  return true;
}
}  // namespace

CExpected<bool> CBuffer::Save(const char* name, const CBuffer& buffer, uint64_t offset, uint64_t count) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::Save");
  if (nullptr == name) return TQ_ERROR("Could not open NULL filename");
  const uint64_t content = buffer.countInBytes();
  if (offset >= content) return TQ_ERROR("Bad offset");
  if (count > content) return TQ_ERROR("Bad number of bytes");
  if (0 == count) count = content;
  if (0 == count) return TQ_ERROR("Cannot write 0 bytes");
  FILE* pFile = std::fopen(name, "w+b");
  if (nullptr == pFile) return TQ_ERROR("Could not open file for writing");
  const uint64_t n = content - offset < count ? content - offset : count;
  const bool written = WriteAll(pFile, static_cast<const unsigned char*>(buffer.readable()) + offset, n);
  return CloseAfterWrite(___ct, pFile, written);
}

CExpected<bool> CBuffer::SaveWithHeader(const char* name, const CBuffer& buffer, const char* header,
                                        uint64_t headerLength) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::Save");
  if (nullptr == name) return TQ_ERROR("Could not open NULL filename");
  CUnsafeBufferReader reader(buffer);
  FILE* pFile = std::fopen(name, "w+b");
  if (nullptr == pFile) return TQ_ERROR("Could not open file for writing");
  // The header's length counts its zero byte, which is not written.
  bool written = true;
  if (headerLength > 1 && nullptr != header) {
    written = WriteAll(pFile, reinterpret_cast<const unsigned char*>(header), headerLength - 1);
  }
  if (written && reader.countInBytes() > 0) written = WriteAll(pFile, reader.unsafeBytePtrAt(0), reader.countInBytes());
  return CloseAfterWrite(___ct, pFile, written);
}

void CBuffer::Dump(const CBuffer& buffer, uint64_t bytesPerRow, uint64_t offset, uint64_t length) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::Dump");
  const uint64_t count = buffer.countInBytes();
  TQ_BUG_IF(offset > buffer.countInBytes(), "Offset out of range");
  TQ_BUG_IF(length > buffer.countInBytes(), "Length out of range");
  if (offset > count || length > count) return;
  CConsole& console = CConsole::GetInstance();
  if (buffer.isNIL()) {
    console.out("[BUFFER-DUMP]: Buffer is NIL\n");
    return;
  }
  if (0 == length) length = count;
  const uint64_t szUsefulSz = length < count - offset ? length : count - offset;
  TQ_BUG_IF(0 == szUsefulSz, "UsefulSz is 0");
  if (0 == szUsefulSz) return;
  const unsigned char* pMem = static_cast<const unsigned char*>(buffer.readable()) + offset;
  TQ_BUG_IF(nullptr == pMem, "Pointer at memory is NULL");
  if (nullptr == pMem) return;
  if (0 == bytesPerRow) bytesPerRow = 1;

  auto [pScratch, scratchSize] = CConsole::GetThreadLocalBuffer();
  console.out(TqF(pScratch, scratchSize, "[BUFFER-DUMP]: ID=%u OFFSET=%llx SIZE=%zu\n",
                  static_cast<unsigned int>(buffer.id()), static_cast<unsigned long long>(offset),
                  static_cast<size_t>(szUsefulSz)));
  // One console line per row: bytesPerRow bytes, labelled with the offset of its first byte.
  std::string row;
  char cell[32];
  for (uint64_t i = 0; i < szUsefulSz; ++i) {
    if (0 == i % bytesPerRow) {
      if (0 != i) {
        console.out(row.c_str());
        row.clear();
      }
      std::snprintf(cell, sizeof(cell), 0 == i ? "%010llx : " : "\n%010llx : ",
                    static_cast<unsigned long long>(offset + i));
      row += cell;
    }
    std::snprintf(cell, sizeof(cell), " %02x ", pMem[i]);
    row += cell;
  }
  row += "\n";
  console.out(row.c_str());
}

void CBuffer::PrintBufferInfo(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CBuffer::PrintBufferInfo");
  auto [pScratch, scratchSize] = CConsole::GetThreadLocalBuffer();
  const unsigned int id = static_cast<unsigned int>(buffer.id());
  if (buffer.isNIL()) {
    CConsole::GetInstance().err(TqF(pScratch, scratchSize, "[BUFFER id=%u]: NIL\n", id));
    return;
  }
  const void* pAddr = 0 == buffer.capacityInBytes() ? nullptr : buffer.readable();
  CConsole::GetInstance().err(TqF(pScratch, scratchSize,
                                  "[BUFFER id=%u]: COUNT=%zu CAPACITY=%zu ADDRESS=%p [%s] [%s] [%s] [%s]\n", id,
                                  static_cast<size_t>(buffer.countInBytes()),
                                  static_cast<size_t>(buffer.capacityInBytes()), pAddr,
                                  buffer.isReadOnly() ? "READ-ONLY" : "READ-WRITE", buffer.isGPU() ? "GPU" : "RAM",
                                  buffer.isReady() ? "READY" : "NOT-READY",
                                  buffer.isSystemLocal() ? "SYSTEM-LOCAL" : "NOT-SYSTEM-LOCAL"));
}

}  // namespace tqcore
