#pragma once
// Operating-system service (process id, file tests). Only what the lower layers need so far.
#include <cstdint>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSOperatingSystem : public CCoreService {
 public:
  static const char* Type() { return "tqcore::CCSOperatingSystem"; }
  const char* type() const override { return Type(); }

  static uint64_t GetPID();
  // The calling thread's 32-bit operating-system id and its 64-bit FNV-1a hash (the thread
  // number of log records and named threads).
  static uint32_t GetCurrentThreadId();
  static uint64_t GetCurrentThreadIdAsNumber();
  static uint64_t ThreadIdAsNumber(uint32_t tid);
  // True when the path names an existing file or directory; an error otherwise.
  CExpected<bool> fileExists(const char* path);
};

}  // namespace tqcore
