#pragma once
// Opening files that come from callers or configuration (private to the core library). Every
// loader goes through here, so that a special file (a FIFO without writer, a directory, a
// device such as /dev/zero) is refused at once instead of blocking or growing for ever, and a
// name the core cannot keep whole is refused instead of being cut to another name.
#include <cstdint>
#include <string>

#include "core_expected.h"
#include "core_trace.h"

namespace tqcore::detail {

// Longest path the core accepts: the size of the mapped file's name field, less its NUL.
constexpr uint64_t kMAX_PATH_LENGTH = 1023;

// Error "File name too long" (made at the caller's scope and line) when the path is longer.
CExpected<bool> CheckPathLength(const CCoreTrace& scope, unsigned int line, const char* path);

// Opens an existing file without ever blocking (O_NONBLOCK for the open only) and keeps it
// only when it is a regular file. readWrite selects O_RDWR over O_RDONLY. On success the
// descriptor and the file's size at the time of the open.
struct SOpenedFile {
  int fd = -1;
  uint64_t size = 0;
};
CExpected<SOpenedFile> OpenRegularFile(const CCoreTrace& scope, unsigned int line, const char* path, bool readWrite);

// Reads a regular file whole, by its size: one allocation of the size, never more. An
// allocation failure is an error value.
CExpected<std::string> ReadRegularFile(const CCoreTrace& scope, unsigned int line, const char* path);

}  // namespace tqcore::detail
