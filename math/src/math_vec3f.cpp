#include <cstring>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_console_sink.h"
#include "math_buffer_any.h"
#include "math_type_io.h"
#include "math_vec_module.h"

TQMATH_VEC_SOURCE_MODULE(float, 3, "math_vec3f")

TQMATH_DEFINE_VALUE_IO(tqmath::Vec<float, 3>);

namespace tqcore {

CHeapBuffer CAny2BufferHelper<tqmath::Vec<float, 3>>::to(const tqmath::Vec<float, 3>& value) {
  TQ_TRACE_SCOPE("tqcore::CAny2BufferHelper<tqmath::Vec<float,3>>::to");
  CHeapBuffer out = CHeapBuffer::FromData(&value, sizeof(value), 0, ___ct, __LINE__);
  if (out.isNIL()) detail::ConsoleErrorLine("E=Could not allocate memory");
  return out;
}

tqmath::Vec<float, 3> CBuffer2AnyHelper<tqmath::Vec<float, 3>>::from(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CBuffer2AnyHelper<tqmath::Vec<float,3>>::from");
  tqmath::Vec<float, 3> value{0.0f, 0.0f, 0.0f};
  if (buffer.isNIL() || buffer.countInBytes() != sizeof(value)) {
    detail::ConsoleErrorLine("E=Size mismatch");
    return value;
  }
  CUnsafeBufferReader reader(buffer);
  std::memcpy(&value, reader.unsafeBytePtrAt(0), sizeof(value));
  return value;
}

}  // namespace tqcore
