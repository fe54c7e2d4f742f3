#pragma once
// The dataflow-graph library's version record. Loading the library enters it in the core's
// sub-framework table as "STREAM".
#include <cstdint>

#include "stream_export.h"

namespace tqstream {

class CInfo {
 public:
  TQSTREAM_API static const CInfo& GetInstance();
  TQSTREAM_API uint32_t versionNumber() const;     // 9.1.1.0 = 0x09010100
  TQSTREAM_API const char* versionString() const;  // "9.1.1-" and the build tag; same pointer every call
  TQSTREAM_API const char* tagString() const;      // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (b + 1 modulo 256).
  TQSTREAM_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQSTREAM_API CInfo& operator=(const CInfo&);

 private:
  TQSTREAM_API CInfo();
  TQSTREAM_API CInfo(const CInfo&);
};

}  // namespace tqstream
