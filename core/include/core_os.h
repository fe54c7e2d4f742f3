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
  // True when the path names an existing file or directory; an error otherwise.
  CExpected<bool> fileExists(const char* path);
};

}  // namespace tqcore
