#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_writer_unsafe");

namespace tqcore {

CExpected<unsigned char*> CUnsafeBufferWriter::bytePtrAt(uint64_t offset) { return CBufferWriter::bytePtrAt(offset); }

CExpected<char*> CUnsafeBufferWriter::charPtrAt(uint64_t offset) {
  TQ_TRACE_SCOPE("tqcore::CUnsafeBufferWriter::charPtrAt");
  CExpected<unsigned char*> exp = bytePtrAt(offset);
  if (exp.isError()) return exp.error();
  return reinterpret_cast<char*>(exp.get());
}

unsigned char* CUnsafeBufferWriter::unsafeBytePtrAt(uint64_t offset) const {
  void* pMem = writable();
  if (nullptr == pMem || offset >= capacityInBytes()) return nullptr;
  return static_cast<unsigned char*>(pMem) + offset;
}

char* CUnsafeBufferWriter::unsafeCStringAt(uint64_t offset) const {
  return reinterpret_cast<char*>(unsafeBytePtrAt(offset));
}

}  // namespace tqcore
