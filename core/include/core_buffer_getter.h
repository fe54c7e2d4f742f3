#pragma once
// Buffer getters: the address of the value held at the start of a byte buffer, for a type
// known only by its id at run time (CTypes::BufferGetter). Header templates, so that other
// libraries instantiate them for their own value types.
#include <cstdint>
#include <string>
#include <type_traits>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_export.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "core_typed_io_names.h"

namespace tqcore {

// Checked reader that hands out the address of element i of a packed array of T.
template <typename T>
class CTypedBufferReader : public CBufferReader {
 public:
  explicit CTypedBufferReader(const CBuffer& buffer) : CBufferReader(buffer) {}
  // Address of element i; the element lies whole inside the content or an error is given.
  CExpected<const T*> elementAt(uint64_t i) {
    TQ_TRACE_MODULE("core_buffer_getter");
    TQ_TRACE_SCOPE("tqcore::CTypedBufferReader::elementAt");
    // An index whose byte offset does not fit in 64 bits must not wrap to a small offset: it
    // is outside the buffer like any other offset past its end.
    auto exp = bytePtrAt(i >= UINT64_MAX / sizeof(T) ? UINT64_MAX : i * sizeof(T));
    if (exp.isError()) return CExpected<const T*>(exp.error());
    if ((i + 1) * sizeof(T) > countInBytes()) return CExpected<const T*>(TQ_ERROR("Request outside content size"));
    return CExpected<const T*>(reinterpret_cast<const T*>(exp.get()));
  }
};

template <typename T>
class CScalarBufferGetter : public CAbstractBufferGetter {
 public:
  const void* get(const CBuffer& buffer) const override;
};

namespace detail {
// Returned after a report that the registered handler chose to return from: a zero value
// of the element type, never an address outside the buffer.
template <typename T>
const T* ZeroElement() {
  alignas(16) static const unsigned char zero[sizeof(T) < 16 ? 16 : sizeof(T)] = {};
  return reinterpret_cast<const T*>(zero);
}
}  // namespace detail

template <typename T>
const void* CScalarBufferGetter<T>::get(const CBuffer& buffer) const {
  TQ_TRACE_MODULE("core_buffer_getter");
  TQ_TRACE_SCOPE((TypedIOName<CScalarBufferGetter<T>, T>("tqcore::CScalarBufferGetter", "::get")));
  if constexpr (std::is_same_v<T, std::string>) {
    CUnsafeBufferReader reader(buffer);
    const char* pRet = reader.unsafeCStringAt(0);
    if (nullptr == pRet) {
      TQ_BUG("nullptr == pRet", "NULL pointer");
      return "";
    }
    return pRet;
  } else {
    if (buffer.isNIL()) {
      // The reader's own report for an unreadable buffer.
      CBufferReader reader(buffer);
      return detail::ZeroElement<T>();
    }
    CTypedBufferReader<T> reader(buffer);
    auto exp = reader.elementAt(0);
    if (!exp.isError() && nullptr == exp.get()) exp = CExpected<const T*>(CError::GetNIL());
    if (exp.isError()) {
      // A content shorter than one element is refused here: the caller reads a whole T.
      std::string strMsg = exp.error().message();
      TQ_BUG("exp.isError()", strMsg.c_str());
      return detail::ZeroElement<T>();
    }
    return exp.get();
  }
}

// Registers the buffer getters of the core's built-in types.
TQCORE_API void RegisterCoreBufferGetters();

}  // namespace tqcore
