#pragma once
// The numeric library's version record. Loading the library enters it in the core's
// sub-framework table as "BLAS".
#include <cstdint>

#include "blas_export.h"

namespace tqblas {

class CInfo {
 public:
  TQBLAS_API static const CInfo& GetInstance();
  TQBLAS_API uint32_t versionNumber() const;     // 2.0.0.0 = 0x02000000
  TQBLAS_API const char* versionString() const;  // "2.0.0-" and the build tag; same pointer every call
  TQBLAS_API const char* tagString() const;      // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (b + 1 modulo 256).
  TQBLAS_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQBLAS_API CInfo& operator=(const CInfo&);

 private:
  TQBLAS_API CInfo();
  TQBLAS_API CInfo(const CInfo&);
};

}  // namespace tqblas
