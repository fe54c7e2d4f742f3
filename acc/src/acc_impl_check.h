#pragma once
// The record check of the library's handle classes: every operation on an object without its
// private record (a moved-from or failed one) reports the bug and returns the given value.
#include "core_abort.h"

#define TQACC_NEEDS_IMPL(...)                                 \
  do {                                                        \
    if (nullptr == m_pImpl) {                                 \
      TQ_BUG("nullptr == m_pImpl", "Implementation is NULL"); \
      return __VA_ARGS__;                                     \
    }                                                         \
  } while (0)
