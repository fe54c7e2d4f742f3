#include "core_os.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core_error.h"
#include "core_named_thread.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_os");

namespace tqcore {

uint64_t CCSOperatingSystem::GetPID() { return static_cast<uint64_t>(::getpid()); }

uint32_t CCSOperatingSystem::GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

uint64_t CCSOperatingSystem::ThreadIdAsNumber(uint32_t tid) { return CCoreNamedThread::ThreadIdHash(tid); }

uint64_t CCSOperatingSystem::GetCurrentThreadIdAsNumber() { return ThreadIdAsNumber(GetCurrentThreadId()); }

CExpected<bool> CCSOperatingSystem::fileExists(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSOperatingSystem::fileExists");
  if (path == nullptr) return TQ_ERROR("NULL required parameter");
  struct stat st;
  if (::stat(path, &st) != 0) return TQ_ERROR(CError::ErrorFormat("On %s, invalid file", path));
  return true;
}

}  // namespace tqcore
