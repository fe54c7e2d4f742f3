#pragma once
// A system-wide named semaphore that holds at most one token; nothing ever waits on it.
// On Linux the token is an atomic word in its own POSIX shared-memory object ("/" + name, mode 0600),
// since POSIX named semaphores have no maximum count.
#include <cstdint>
#include <string>

#include "core_error.h"
#include "core_expected.h"
#include "shm_export.h"

namespace tqshm {

class TQSHM_API CSemaphore {
 public:
  class Impl;

  CSemaphore();
  explicit CSemaphore(const std::string& name);
  CSemaphore(CSemaphore&& other) noexcept;
  CSemaphore(const CSemaphore& other);
  CSemaphore& operator=(CSemaphore&& other) noexcept;
  CSemaphore& operator=(const CSemaphore& other);
  ~CSemaphore();

  // 1 when the token was taken, 0 when none was there, -1 on error (with a console line).
  uint64_t acquire(const std::string& agent);
  // The count before the release (0), or -1 on error, also when the token is already there.
  uint64_t release(const std::string& agent);
  bool isNIL() const;
  std::string name();

  // The taker of the token is recorded with it. Once the taker has passed its turn on (it
  // signalled the peer), it gives up that claim; a token still claimed by a process that no longer
  // exists is taken over by the next acquire, so a crashed taker cannot close the slot for ever.
  uint64_t handOver(const std::string& agent);

  // Removes the system object of a name (the creator of an area does so when it removes it).
  static void Unlink(const std::string& name);

 private:
  Impl* m_pImpl;
};

}  // namespace tqshm
