#pragma once
// Base of every core service: a long-lived object looked up by its type name (its qualified
// class name, returned by the class's static Type() and by type()).
#include "core_export.h"

namespace tqcore {

class TQCORE_API CCoreService {
 public:
  CCoreService() = default;
  // Drops a registration made under the base's name "NIL-SERVICE"; a registration under a
  // concrete type name stays: the owner unregisters its service before destroying it.
  virtual ~CCoreService();
  virtual const char* type() const { return "NIL-SERVICE"; }
};

}  // namespace tqcore
