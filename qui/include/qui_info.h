#pragma once
// The Qt UI kit's version record. Loading the kit enters it in the core's sub-framework table
// as "QUI".
#include <cstdint>

#include "qui_export.h"

namespace tqqui {

class CInfo {
 public:
  TQQUI_API static const CInfo& GetInstance();
  TQQUI_API uint32_t versionNumber() const;     // 2.0.0.0 = 0x02000000
  TQQUI_API const char* versionString() const;  // "2.0.0-" and the build tag; same pointer every call
  TQQUI_API const char* tagString() const;      // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQQUI_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQQUI_API CInfo& operator=(const CInfo&);

 private:
  TQQUI_API CInfo();
  TQQUI_API CInfo(const CInfo&);
};

}  // namespace tqqui
