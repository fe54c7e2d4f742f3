#pragma once
// Each vector source module owns one trace module record, constructed when the library
// loads; the reports of its vector instance (free division, unsigned 64-bit negation, the
// 4-D cross product) are made in its name.
#include "math_vec_inlines.h"

#define TQMATH_VEC_SOURCE_MODULE(T, N, NAME) \
  TQ_TRACE_MODULE(NAME);                     \
  ::tqcore::CCoreTraceModule& tqmath::detail::VecModule<T, N>::get() { return ___cm; }
