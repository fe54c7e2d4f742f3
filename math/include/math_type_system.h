#pragma once
// The math library's version record. Loading the library enters it in the core's
// sub-framework table as "MATH".
#include <cstdint>

#include "math_export.h"

namespace tqmath {

class CInfo {
 public:
  TQMATH_API static const CInfo& GetInstance();
  TQMATH_API uint32_t versionNumber() const;      // 4.10.0.1 = 0x040A0001
  TQMATH_API const char* versionString() const;   // "4.10.0-" and the build tag; same pointer every call
  TQMATH_API const char* tagString() const;       // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQMATH_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQMATH_API CInfo& operator=(const CInfo&);

 private:
  TQMATH_API CInfo();
  TQMATH_API CInfo(const CInfo&);
};

}  // namespace tqmath
