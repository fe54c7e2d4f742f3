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

// First check of an operation of an object with a private implementation: without one, the
// bug report "Implementation is NULL", then the given result (used in sources that include
// core_abort.h and open a trace scope).
#define TQ_SERVICE_NEED_IMPL(...)                                                                       \
  do {                                                                                                  \
    if (nullptr == m_pImpl) {                                                                           \
      ::tqcore::CAbort::GetInstance().bug("nullptr == m_pImpl", "Implementation is NULL", __LINE__,       \
                                          ___ct.modName(), ___ct.funName() ? ___ct.funName() : "");     \
      return __VA_ARGS__;                                                                               \
    }                                                                                                   \
  } while (0)
