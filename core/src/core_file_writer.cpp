#include "core_file_writer.h"

#include <cerrno>
#include <cstring>

#include "core_abort.h"
#include "core_format.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_file_writer");

namespace tqcore {

CFileWriter::CFileWriter(const char* path, unsigned int flags) {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::CFileWriter");
  auto result = open(path, flags);
  if (result.isError()) ___ct.logE(nullptr, "Could not open file: %s", result.error().message());
}

CFileWriter::~CFileWriter() { close(); }

CExpected<bool> CFileWriter::open(const char* path, unsigned int flags) {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::open");
  close();
  char mode[4] = {(flags & kOPEN_APPEND) ? 'a' : 'w', 0, 0, 0};
  std::strcat(mode, (flags & kOPEN_CREATE) ? "+b" : "b");
  errno = 0;
  m_pFile = path ? std::fopen(path, mode) : nullptr;
  if (m_pFile == nullptr) {
    if (errno == 0 && path != nullptr) return TQ_ERROR("Pointer to FILE is NULL");
    thread_local char message[128];
    return TQ_ERROR(TqF(message, sizeof(message), "Could not open file %s: %x", path ? path : "",
                        static_cast<unsigned>(errno)));
  }
  return true;
}

CExpected<bool> CFileWriter::write(const unsigned char* data, uint64_t n) {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::write");
  if (isNIL()) return TQ_ERROR("Cannot write on a NIL writer");
  if (data == nullptr) return TQ_ERROR("Input buffer cannot be NULL");
  if (n == 0) return TQ_ERROR("Cannot write 0 bytes");
  uint64_t written = 0;
  while (written < n) {
    const size_t chunk = std::fwrite(data + written, 1, static_cast<size_t>(n - written), m_pFile);
    if (chunk == 0) break;
    written += chunk;
  }
  if (written < n) return TQ_ERROR("Not all bytes were written");
  return true;
}

CExpected<bool> CFileWriter::print(const char* text) {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::print");
  if (isNIL()) return TQ_ERROR("Cannot write on a NIL writer");
  if (text == nullptr) return TQ_ERROR("Input buffer cannot be NULL");
  auto result = write(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  if (result.isError()) return result.error();
  flush();
  return true;
}

CExpected<bool> CFileWriter::fill(const unsigned char* pattern, uint64_t n, uint64_t total) {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::fill");
  if (isNIL()) return TQ_ERROR("Cannot write on a NIL writer");
  if (pattern == nullptr) return TQ_ERROR("Input buffer cannot be NULL");
  if (n == 0) return TQ_ERROR("Cannot write 0 bytes");
  for (uint64_t i = 0; i < total / n; ++i) {
    auto result = write(pattern, n);
    if (result.isError()) return result.error();
  }
  if (total % n != 0) {
    auto result = write(pattern, total % n);
    if (result.isError()) return result.error();
  }
  return true;
}

void CFileWriter::flush() {
  TQ_TRACE_SCOPE("tqcore::CFileWriter::flush");
  TQ_BUG_IF(isNIL(), "Cannot flush a NIL file writer");
  if (!isNIL()) std::fflush(m_pFile);
}

void CFileWriter::close() {
  if (isNIL()) return;
  std::fflush(m_pFile);
  std::fclose(m_pFile);
  m_pFile = nullptr;
}

}  // namespace tqcore
