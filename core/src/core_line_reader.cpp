#include "core_line_reader.h"

#include "core_abort.h"
#include "core_buffer_writer.h"

TQ_TRACE_MODULE("core_line_reader");

namespace tqcore {

CLineReader::CLineReader(const CBuffer& source, uint64_t lineMemSize)
    : m_pSource(&source), m_pSourceReader(nullptr), m_feed(CFeedLineReader::kLINE_ENDING_LF), m_uConsumed(0) {
  if (!source.isNIL()) m_reader = CUnsafeBufferReader(source);
  init(lineMemSize);
}

CLineReader::CLineReader(CBufferReader& sourceReader, uint64_t lineMemSize)
    : m_pSource(sourceReader.buffer()),
      m_pSourceReader(&sourceReader),
      m_feed(CFeedLineReader::kLINE_ENDING_LF),
      m_uConsumed(0) {
  if (m_pSource != nullptr && !m_pSource->isNIL()) m_reader = CUnsafeBufferReader(*m_pSource);
  init(lineMemSize);
}

CLineReader::~CLineReader() {
  m_pSourceReader = nullptr;
  m_pSource = nullptr;
  m_lineMem.release();
}

void CLineReader::init(uint64_t lineMemSize) {
  TQ_TRACE_SCOPE("tqcore::CLineReader::CLineReader");
  m_lineMem = CHeapBuffer::Create(lineMemSize, 0, ___ct, __LINE__);
  CUnsafeBufferWriter w(m_lineMem);
  CExpected<char*> expAddr = w.charPtrAt(0);
  if (expAddr.isError()) {
    TQ_BUG_IF(expAddr.isError(), expAddr.error().messageOnly());
    return;
  }
  m_feed.setLineBuffer(expAddr.get(), m_lineMem.capacityInBytes());
}

}  // namespace tqcore
