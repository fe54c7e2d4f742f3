#pragma once
// The image-processing library's version record. Loading the library enters it in the core's
// sub-framework table as "IMPROC".
#include <cstdint>

#include "improc_export.h"

namespace tqimproc {

class CInfo {
 public:
  TQIMPROC_API static const CInfo& GetInstance();
  TQIMPROC_API uint32_t versionNumber() const;     // 2.0.0.0 = 0x02000000
  TQIMPROC_API const char* versionString() const;  // "2.0.0-" and the build tag; same pointer every call
  TQIMPROC_API const char* tagString() const;      // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (b + 1 modulo 256).
  TQIMPROC_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQIMPROC_API CInfo& operator=(const CInfo&);

 private:
  TQIMPROC_API CInfo();
  TQIMPROC_API CInfo(const CInfo&);
};

}  // namespace tqimproc
