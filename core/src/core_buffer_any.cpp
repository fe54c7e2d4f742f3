#include "core_buffer_any.h"

#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console_sink.h"
#include "core_service_serdes_properties.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_any");

namespace tqcore {

CHeapBuffer CAny2BufferHelper<CProperties>::to(const CProperties& set) {
  TQ_TRACE_SCOPE("tqcore::CAny2BufferHelper<tqcore::CProperties>::to");
  CCSSerDesProperties serdes;
  // The buffer is sized to the stream, not to a fixed maximum.
  CBufferWriter measure;
  auto size = serdes.save(set, measure);
  if (size.isError()) {
    detail::ConsoleErrorLine((std::string("E=") + size.error().message()).c_str());
    return CHeapBuffer();
  }
  CHeapBuffer out;
  auto a = out.allocate(size.get() == 0 ? 1 : size.get(), 0, ___ct, __LINE__);
  if (a.isError()) {
    detail::ConsoleErrorLine((std::string("E=") + a.error().message()).c_str());
    return CHeapBuffer();
  }
  CBufferWriter writer(out);
  auto w = serdes.save(set, writer);
  if (w.isError()) {
    detail::ConsoleErrorLine((std::string("E=") + w.error().message()).c_str());
    return CHeapBuffer();
  }
  return out;
}

CProperties CBuffer2AnyHelper<CProperties>::from(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from");
  CCSSerDesProperties serdes;
  CProperties set;
  CBufferReader reader(buffer);
  auto r = serdes.load(set, reader);
  if (r.isError()) {
    detail::ConsoleErrorLine((std::string("E=") + r.error().message()).c_str());
    return CProperties();
  }
  return set;
}

}  // namespace tqcore
