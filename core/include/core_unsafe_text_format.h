#pragma once
// printf-style formatting (in the "C" locale) into a heap buffer owned by the object; the
// text is cut to the capacity - 1 characters and always terminated.
#include <cstdint>
#include "core_buffer_heap.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CUnsafeTextFormat {
 public:
  // Capacity: the larger of the format's length + 1 and 512 bytes.
  explicit CUnsafeTextFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  CUnsafeTextFormat(uint64_t capacity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  ~CUnsafeTextFormat();
  CUnsafeTextFormat(const CUnsafeTextFormat&) = delete;
  CUnsafeTextFormat& operator=(const CUnsafeTextFormat&) = delete;

  operator char const*() const;

 private:
  void format(uint64_t capacity, const char* fmt, __builtin_va_list args);
  CHeapBuffer m_buf;
};

}  // namespace tqcore
