#pragma once
// Values to byte buffers and back. The property-set members carry a set as its binary stream.
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_export.h"
#include "core_properties.h"

namespace tqcore {

template <typename T>
struct CAny2BufferHelper;
template <typename T>
struct CBuffer2AnyHelper;

template <>
struct TQCORE_API CAny2BufferHelper<CProperties> {
  // A heap buffer of exactly the stream's length holding it; the NIL buffer on failure
  // (the reason is written to the console as "E=...").
  static CHeapBuffer to(const CProperties& set);
};

template <>
struct TQCORE_API CBuffer2AnyHelper<CProperties> {
  // The set read from a buffer's content; an empty set on failure (reason on the console).
  static CProperties from(const CBuffer& buffer);
};

}  // namespace tqcore
