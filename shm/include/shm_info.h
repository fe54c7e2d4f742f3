#pragma once
// The shared-memory library's version record. Loading the library enters it in the core's
// sub-framework table as "SHM".
#include <cstdint>

#include "shm_export.h"

namespace tqshm {

class CInfo {
 public:
  TQSHM_API static const CInfo& GetInstance();
  TQSHM_API uint32_t versionNumber() const;     // 6.0.0.0 = 0x06000000
  TQSHM_API const char* versionString() const;  // "6.0.0-" and the build tag; same pointer every call
  TQSHM_API const char* tagString() const;      // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQSHM_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQSHM_API CInfo& operator=(const CInfo&);

 private:
  TQSHM_API CInfo();
  TQSHM_API CInfo(const CInfo&);
};

}  // namespace tqshm

extern "C" {
// The packed version number of the library (0x06000000).
TQSHM_API uint32_t tqShmVersion();
}
