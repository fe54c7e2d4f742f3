#pragma once
// Base of every core service: looked up by its static type name (the qualified class name).
#include "core_export.h"

namespace tqcore {

class TQCORE_API CCoreService {
 public:
  virtual ~CCoreService();
  virtual const char* type() const = 0;
};

}  // namespace tqcore
