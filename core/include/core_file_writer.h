#pragma once
// Small writer of files through the C library's buffered streams: open with mode flags,
// write byte blocks, repeat a pattern, print texts, flush and close.
#include <cstdint>
#include <cstdio>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CFileWriter {
 public:
  static constexpr unsigned int kOPEN_APPEND = 1;  // "a" instead of "w"
  static constexpr unsigned int kOPEN_CREATE = 2;  // "+b" instead of "b"

  CFileWriter() = default;
  CFileWriter(const char* path, unsigned int flags);
  virtual ~CFileWriter();
  CFileWriter(const CFileWriter&) = delete;
  CFileWriter& operator=(const CFileWriter&) = delete;

  CExpected<bool> open(const char* path, unsigned int flags);
  CExpected<bool> write(const unsigned char* data, uint64_t n);
  // Writes the text without its terminator and flushes.
  CExpected<bool> print(const char* text);
  // Writes total bytes made of repetitions of the n-byte pattern.
  CExpected<bool> fill(const unsigned char* pattern, uint64_t n, uint64_t total);
  void flush();
  void close();
  bool isNIL() const { return m_pFile == nullptr; }

 private:
  FILE* m_pFile = nullptr;
};

}  // namespace tqcore
