#pragma once
// A service type known to the test binary and to the separately built probe module.
#include "core_service.h"

namespace tqtest {

class CProbeService : public tqcore::CCoreService {
 public:
  static const char* Type() { return "tqtest::CProbeService"; }
  const char* type() const override { return Type(); }
  int value = 0;
};

}  // namespace tqtest
