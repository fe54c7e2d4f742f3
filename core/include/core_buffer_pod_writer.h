#pragma once
// tqcore::CPODBufferWriter<T>: appends whole plain values at a buffer's content count. A value
// is written whole or not at all: one that does not fit in the space left is an error, never
// a partial write.
#include <cstdint>
#include <type_traits>

#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqcore {

template <typename T>
class CPODBufferWriter : public CBufferWriter {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only");

 public:
  CPODBufferWriter() = default;
  explicit CPODBufferWriter(CBuffer& b) : CBufferWriter(b) {}

  // The number of whole values the buffer holds.
  uint64_t countInItems() const { return countInBytes() / sizeof(T); }
  uint64_t capacityInItems() const { return capacityInBytes() / sizeof(T); }

  // Appends value; errors "Internal buffer pointer is NULL", "Bound buffer is NIL" and
  // "Request outside boundaries" (less than sizeof(T) bytes left) leave the buffer as it was.
  CExpected<uint64_t> write(const T& value) {
    TQ_TRACE_MODULE("core_buffer_pod_writer_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CPODBufferWriter", "write");
    if (nullptr == m_pBuf) return TQ_ERROR("Internal buffer pointer is NULL");
    if (m_pBuf->isNIL()) return TQ_ERROR("Bound buffer is NIL");
    const uint64_t count = m_pBuf->countInBytes(), capacity = m_pBuf->capacityInBytes();
    if (count > capacity || capacity - count < sizeof(T)) return TQ_ERROR("Request outside boundaries");
    return writeBytesAt(count, reinterpret_cast<const unsigned char*>(&value), sizeof(T));
  }
};

}  // namespace tqcore
