#pragma once
// Buffer setters: write one value (a scalar, a string or a vector's memory form) into a byte
// buffer, for a type known only by its id at run time (CTypes::BufferSetter). Header
// templates, so that other libraries instantiate them for their own value types.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "core_typed_io_names.h"

namespace tqcore {

// Scalars are appended after the buffer's content; a string replaces the content with the
// terminated text.
template <typename T>
class CScalarBufferSetter : public CAbstractBufferSetter {
 public:
  CExpected<bool> set(CBuffer& buffer, const void* pInput, uint64_t size) const override;
};

// Writes the memory form of a std::vector<T> (24-byte header, then the elements) as the
// buffer's whole content. An empty vector leaves its 24-byte header as the content.
template <typename T>
class CVectorBufferSetter : public CAbstractBufferSetter {
 public:
  CExpected<bool> set(CBuffer& buffer, const void* pInput, uint64_t size) const override;
};

template <typename T>
CExpected<bool> CScalarBufferSetter<T>::set(CBuffer& buffer, const void* pInput, uint64_t size) const {
  TQ_TRACE_MODULE("core_buffer_setter");
  TQ_TRACE_SCOPE((TypedIOName<CScalarBufferSetter<T>, T>("tqcore::CScalarBufferSetter", "::set")));
  if (nullptr == pInput) return CExpected<bool>(TQ_ERROR("Input is NULL"));
  if constexpr (std::is_same_v<T, std::string>) {
    if (buffer.isNIL()) return CExpected<bool>(TQ_ERROR("NIL output buffer"));
    if (buffer.capacityInBytes() < size) return CExpected<bool>(TQ_ERROR("No space"));
    const std::string& text = *static_cast<const std::string*>(pInput);
    if (text.empty()) return CExpected<bool>(true);
    // The terminated text must fit whole: a cut text would lose its terminator.
    if (buffer.capacityInBytes() < text.size() + 1) return CExpected<bool>(TQ_ERROR("No space"));
    CBufferWriter writer(buffer);
    writer.clear();
    writer.append(text.c_str(), text.size() + 1);
    return CExpected<bool>(true);
  } else {
    if (0 == size) return CExpected<bool>(TQ_ERROR("0 sized input"));
    if (buffer.isNIL()) return CExpected<bool>(TQ_ERROR("NIL output buffer"));
    if (buffer.capacityInBytes() < size) return CExpected<bool>(TQ_ERROR("No space"));
    const uint64_t szOffset = buffer.countInBytes();
    // Room for part of an element only: refuse rather than store a cut value. A full buffer
    // is left to the writer, which answers "Request outside boundaries".
    if (szOffset < buffer.capacityInBytes() && buffer.capacityInBytes() - szOffset < sizeof(T))
      return CExpected<bool>(TQ_ERROR("No space"));
    CUnsafeBufferWriter writer(buffer);
    auto exp = writer.writeBytesAt(szOffset, static_cast<const unsigned char*>(pInput), sizeof(T));
    if (exp.isError()) return CExpected<bool>(exp.error());
    return CExpected<bool>(true);
  }
}

template <typename T>
CExpected<bool> CVectorBufferSetter<T>::set(CBuffer& buffer, const void* pInput, uint64_t size) const {
  TQ_TRACE_MODULE("core_buffer_setter");
  TQ_TRACE_SCOPE((TypedIOName<CVectorBufferSetter<T>, T>("tqcore::CVectorBufferSetter", "::set")));
  if (nullptr == pInput) return CExpected<bool>(TQ_ERROR("Input is NULL"));
  if (buffer.isNIL()) return CExpected<bool>(TQ_ERROR("NIL output buffer"));
  if (buffer.capacityInBytes() < size) return CExpected<bool>(TQ_ERROR("No space"));
  CAbstractPropertyMemoryIO* pMemIO = CTypes::PropertyMemoryIO(GetTypeIDHelper<std::vector<T>>::GetTypeID());
  if (nullptr == pMemIO) return CExpected<bool>(true);
  constexpr uint64_t kHeaderSize = 24;
  if (size < kHeaderSize) return CExpected<bool>(TQ_ERROR("No space"));
  CUnsafeBufferWriter writer(buffer);
  writer.clear();
  char* pOut = writer.unsafeCStringAt(0);
  auto exp = pMemIO->tomemory(pInput, std::string(), pOut, size);
  if (exp.isError()) return CExpected<bool>(exp.error());
  // The memory form of an empty numeric vector reports 0 bytes although its header was
  // written: the header then is the content, as for an empty vector of strings.
  uint64_t szWritten = exp.get();
  if (0 == szWritten) szWritten = kHeaderSize;
  writer.nopWrite(szWritten);
  return CExpected<bool>(true);
}

// Registers the buffer setters of the core's built-in types.
TQCORE_API void RegisterCoreBufferSetters();

}  // namespace tqcore
