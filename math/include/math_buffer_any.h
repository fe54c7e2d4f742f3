#pragma once
// Value-to-buffer conversions of the math values that travel as opaque byte blocks (graph pins):
// the value's components, native byte order, nothing else.
#include <cstddef>

#include "core_buffer_any.h"
#include "math_export.h"
#include "math_type_system.h"

namespace tqcore {

template <>
struct TQMATH_API CAny2BufferHelper<tqmath::Vec<float, 3>> {
  // A heap buffer holding the three components (12 bytes); the NIL buffer on failure (the
  // reason is written to the console as "E=...").
  static CHeapBuffer to(const tqmath::Vec<float, 3>& value);
};

template <>
struct TQMATH_API CBuffer2AnyHelper<tqmath::Vec<float, 3>> {
  // The vector held by a buffer's content; a content that is not exactly one vector gives the
  // zero vector (reason on the console).
  static tqmath::Vec<float, 3> from(const CBuffer& buffer);
};

}  // namespace tqcore
