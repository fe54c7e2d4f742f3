#include "core_buffer_stringio_inlines.h"

#include <cstring>

TQ_TRACE_MODULE("core_buffer_stringio_inlines");

namespace tqcore {

namespace detail {

uint64_t TextBufferSize(const std::string& text) {
  return ::strnlen(text.c_str(), text.size()) + 1;
}

bool TextFillBuffer(const std::string& text, CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CBufferStringIO<std::string>::fillbuffer");
  // The characters up to the first NUL are appended after the content, whole or not at all:
  // a text cut by the capacity would be passed off as the value.
  const uint64_t szLength = ::strnlen(text.c_str(), text.size());
  if (buffer.isNIL() || buffer.isReadOnly()) return false;
  if (0 == szLength) return true;
  if (buffer.capacityInBytes() - buffer.countInBytes() < szLength) return false;
  CBufferWriter writer(buffer);
  writer.append(text.c_str(), szLength);
  return true;
}

}  // namespace detail

namespace {
template <typename T>
void RegisterBoth() {
  CTypes::RegisterBufferStringIO(GetTypeNameHelper<T>::GetTypeName(), new CBufferStringIO<T>());
  CTypes::RegisterBufferStringIO(GetTypeNameHelper<std::vector<T>>::GetTypeName(), new CBufferStringIOVector<T>());
}
}  // namespace

void RegisterCoreBufferStringIO() {
  RegisterBoth<int8_t>();
  RegisterBoth<uint8_t>();
  RegisterBoth<int16_t>();
  RegisterBoth<uint16_t>();
  RegisterBoth<int32_t>();
  RegisterBoth<uint32_t>();
  RegisterBoth<int64_t>();
  RegisterBoth<uint64_t>();
  RegisterBoth<float>();
  RegisterBoth<double>();
  RegisterBoth<std::string>();
}

}  // namespace tqcore
