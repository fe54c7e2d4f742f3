#include <cstring>

#include "core_service_globals.h"

TQ_TRACE_MODULE("core_service_globals_ap_inlines");

namespace tqcore {

CExpected<CHeapBuffer> CActivePropertyHandler<std::string>::As(const std::string& value) {
  TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler<std::string>::As");
  CHeapBuffer buffer = CHeapBuffer::Create(value.size() > 0 ? value.size() : 1, 0, ___ct, __LINE__);
  if (buffer.isNIL()) return TQ_ERROR("Allocation error");
  if (!value.empty()) {
    auto written = detail::WriteBytes(buffer, value.data(), value.size());
    if (written.isError()) return written.error();
  }
  return buffer;
}

CExpected<std::string> CActivePropertyHandler<std::string>::To(const CHeapBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler<std::string>::To");
  if (buffer.isNIL()) return TQ_ERROR("Pointer to data is NULL");
  std::string text(buffer.countInBytes(), '\0');
  if (!text.empty()) {
    auto read = detail::ReadBytes(buffer, text.data(), text.size());
    if (read.isError()) return read.error();
  }
  return text;
}

CExpected<CHeapBuffer> CActivePropertyHandler<CProperties>::As(const CProperties& value) {
  TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler<tqcore::CProperties>::As");
  CHeapBuffer buffer = CAny2BufferHelper<CProperties>::to(value);
  if (buffer.isNIL()) return TQ_ERROR("Could not serialise the property set");
  return buffer;
}

CExpected<CProperties> CActivePropertyHandler<CProperties>::To(const CHeapBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler<tqcore::CProperties>::To");
  if (buffer.isNIL() || buffer.countInBytes() == 0) return TQ_ERROR("Pointer to data is NULL");
  return CBuffer2AnyHelper<CProperties>::from(buffer);
}

}  // namespace tqcore
