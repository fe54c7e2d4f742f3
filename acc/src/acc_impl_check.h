#pragma once
// The record check of the library's handle classes: every operation on an object without its
// private record (a moved-from or failed one) reports the bug and returns the given value.
// Services report with their own message (TQACC_NEEDS_IMPL_MSG).
#include "core_abort.h"

#define TQACC_NEEDS_IMPL_MSG(msg, ...)        \
  do {                                        \
    if (nullptr == m_pImpl) {                 \
      TQ_BUG("nullptr == m_pImpl", msg);      \
      return __VA_ARGS__;                     \
    }                                         \
  } while (0)

#define TQACC_NEEDS_IMPL(...) TQACC_NEEDS_IMPL_MSG("Implementation is NULL", __VA_ARGS__)
