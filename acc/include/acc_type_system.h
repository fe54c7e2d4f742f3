#pragma once
// The acceleration library's version record. Loading the library enters it in the core's
// sub-framework table as "ACC".
#include <cstdint>

#include "acc_export.h"

namespace tqacc {

class CInfo {
 public:
  TQACC_API static const CInfo& GetInstance();
  TQACC_API uint32_t versionNumber() const;      // 9.12.0.0 = 0x090C0000
  TQACC_API const char* versionString() const;   // "9.12.0-" and the build tag; same pointer every call
  TQACC_API const char* tagString() const;       // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQACC_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQACC_API CInfo& operator=(const CInfo&);

 private:
  TQACC_API CInfo();
  TQACC_API CInfo(const CInfo&);
};

}  // namespace tqacc
