#pragma once
// First check of an operation of an object whose implementation may have been moved away:
// without one, the bug report "Implementation pointer is NULL", then the given result (used
// in sources that include core_abort.h and open a trace scope).
#include "core_abort.h"

#define TQ_NEED_IMPL_POINTER(...)                                       \
  do {                                                                  \
    if (nullptr == m_pImpl) {                                           \
      TQ_BUG("nullptr == m_pImpl", "Implementation pointer is NULL");   \
      return __VA_ARGS__;                                               \
    }                                                                   \
  } while (0)
