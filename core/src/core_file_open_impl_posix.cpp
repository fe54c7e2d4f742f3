// POSIX side of the core's file opening: open(O_NONBLOCK)/fstat/fcntl/read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "core_error.h"
#include "core_file_open_impl.h"

TQ_TRACE_MODULE("core_file_open_impl_posix");

namespace tqcore::detail {

CExpected<bool> CheckPathLength(const CCoreTrace& scope, unsigned int line, const char* path) {
  if (path != nullptr && ::strnlen(path, kMAX_PATH_LENGTH + 1) > kMAX_PATH_LENGTH)
    return TQ_ERROR_AT(scope, line, "File name too long");
  return true;
}

CExpected<SOpenedFile> OpenRegularFile(const CCoreTrace& scope, unsigned int line, const char* path,
                                       bool readWrite) {
  if (path == nullptr) return TQ_ERROR_AT(scope, line, "NULL required parameter");
  auto length = CheckPathLength(scope, line, path);
  if (length.isError()) return length.error();
  // Without O_NONBLOCK, opening a FIFO that has no writer waits for one for ever.
  const int fd = ::open(path, (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Could not open file %s", path));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Could not get file size %s", path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Not a regular file: %s", path));
  }
  // Reads of a regular file never block anyway; the flag is dropped so the descriptor
  // behaves as an ordinary one afterwards.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return SOpenedFile{fd, static_cast<uint64_t>(st.st_size)};
}

CExpected<std::string> ReadRegularFile(const CCoreTrace& scope, unsigned int line, const char* path) {
  auto opened = OpenRegularFile(scope, line, path, false);
  if (opened.isError()) return opened.error();
  const SOpenedFile file = opened.get();
  std::string bytes;
  try {
    bytes.resize(file.size);
  } catch (const std::bad_alloc&) {
    ::close(file.fd);
    return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Out of memory reading file %s", path));
  } catch (const std::length_error&) {
    ::close(file.fd);
    return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Out of memory reading file %s", path));
  }
  // A file that shrinks while it is read gives what it still holds; one that grows is read
  // up to the size it had at the open.
  uint64_t done = 0;
  while (done < file.size) {
    const ssize_t r = ::read(file.fd, bytes.data() + done, file.size - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      ::close(file.fd);
      return TQ_ERROR_AT(scope, line, CError::ErrorFormat("Could not read file %s: %s", path, std::strerror(err)));
    }
    if (r == 0) break;
    done += uint64_t(r);
  }
  ::close(file.fd);
  bytes.resize(done);
  return bytes;
}

}  // namespace tqcore::detail
