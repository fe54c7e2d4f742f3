#pragma once
#include <cstdint>
#include <cstdio>

namespace tqcore {

// Bounded printf-style formatting: the text is cut to size - 1 characters and always
// terminated when size is above 0. Returns the buffer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args>
inline char* TqF(char* buffer, uint64_t size, const char* format, Args... args) {
  if (buffer == nullptr || size == 0) return buffer;
  if (std::snprintf(buffer, size, format, args...) < 0) buffer[0] = '\0';
  return buffer;
}
#pragma GCC diagnostic pop

}  // namespace tqcore
