#include "core_feed_line_reader.h"

#include <cstring>
#include <new>

#include "core_abort.h"
#include "core_console_sink.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_feed_line_reader");

namespace tqcore {

template class CTypedRingBuffer<char, 8192>;

CFeedLineReader::CFeedLineReader(LineEnding lineEnding)
    : m_eLineEnding(lineEnding),
      m_uLinesWaiting(0),
      m_pLineMem(nullptr),
      m_pCurrentLine(nullptr),
      m_pFirstWaiting(nullptr),
      m_uLineMemSize(0),
      m_uUsedBytes(0),
      m_pending(),
      m_bFullReported(false) {}

CFeedLineReader::CFeedLineReader(void* pMem, uint64_t uMemSize) : CFeedLineReader(kLINE_ENDING_LF) {
  setLineBuffer(pMem, uMemSize);
}

void CFeedLineReader::setLineBuffer(void* pMem, uint64_t uMemSize) {
  TQ_TRACE_SCOPE("tqcore::CFeedLineReader::setLineBuffer");
  TQ_BUG_IF(nullptr == pMem, "Input parameters is NULL");
  TQ_BUG_IF(0 == uMemSize, "Memory size is 0");
  if (pMem == nullptr || uMemSize == 0) return;
  m_pLineMem = pMem;
  m_uLineMemSize = uMemSize;
  clearAndReset();
}

uint64_t CFeedLineReader::feed(const char* pData, uint64_t uLength) {
  if (pData == nullptr) return 0;
  uint64_t taken = 0;
  while (taken < uLength && !m_pending.isFull()) m_pending.push(pData[taken++]);
  return taken;
}

bool CFeedLineReader::hasMoreLines() {
  while (!m_pending.isEmpty()) {
    const char c = m_pending.pop();
    const bool lineEnd = (m_eLineEnding == kLINE_ENDING_CR) ? (c == '\r') : (c == '\n');
    if (lineEnd) {
      // A line that found no record (memory exhausted) is not counted.
      if (m_pCurrentLine == nullptr) continue;
      ++m_uLinesWaiting;
      m_newLine();
    } else if (c == '\n') {
      detail::ConsoleErrorLine("* (CR) Discarding LF");
    } else if (c != '\r') {
      m_addChar(c);
    }
  }
  return m_uLinesWaiting > 0;
}

CFeedLineReader::TextLine* CFeedLineReader::nextLine() {
  if (m_uLinesWaiting == 0 || m_pFirstWaiting == nullptr) return nullptr;
  TextLine* line = m_pFirstWaiting;
  m_pFirstWaiting = line->next;
  --m_uLinesWaiting;
  return line;
}

void CFeedLineReader::reset() {
  m_pending.clear();
  m_uLinesWaiting = 0;
  m_uUsedBytes = 0;
  m_bFullReported = false;
  m_pCurrentLine = (m_pLineMem != nullptr) ? m_placeRecord(static_cast<char*>(m_pLineMem)) : nullptr;
  m_pFirstWaiting = m_pCurrentLine;
}

void CFeedLineReader::clearAndReset() {
  if (m_pLineMem != nullptr) std::memset(m_pLineMem, 0, m_uLineMemSize);
  reset();
}

// Records are placed at the next address suited to their pointers, so that they can be read
// in place; the record and at least its terminating NUL must fit inside the block.
CFeedLineReader::TextLine* CFeedLineReader::m_placeRecord(char* pAt) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(m_pLineMem);
  const uintptr_t end = begin + m_uLineMemSize;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(pAt) + alignof(TextLine) - 1) & ~uintptr_t(alignof(TextLine) - 1);
  if (at < begin || at > end || end - at < sizeof(TextLine) + 1) return nullptr;
  auto* record = ::new (reinterpret_cast<void*>(at)) TextLine{nullptr, nullptr, 0};
  record->text = reinterpret_cast<char*>(record + 1);
  record->text[0] = '\0';
  return record;
}

void CFeedLineReader::m_reportFull() {
  if (m_bFullReported) return;
  m_bFullReported = true;
  detail::ConsoleErrorLine("No more space available for lines !");
}

void CFeedLineReader::m_addChar(char c) {
  TQ_TRACE_SCOPE("tqcore::CFeedLineReader::m_addChar");
  if (m_pCurrentLine == nullptr) return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(m_pLineMem) + m_uLineMemSize;
  char* pos = m_pCurrentLine->text + m_pCurrentLine->length;
  // An ordinary character keeps room for the NUL that will end its line.
  const uintptr_t need = (c == '\0') ? 1 : 2;
  if (end - reinterpret_cast<uintptr_t>(pos) < need) {
    m_reportFull();
    return;
  }
  *pos = c;
  if (c != '\0') pos[1] = '\0';
  ++m_pCurrentLine->length;
  ++m_uUsedBytes;
}

void CFeedLineReader::m_newLine() {
  TQ_TRACE_SCOPE("tqcore::CFeedLineReader::m_newLine");
  if (m_pCurrentLine == nullptr) return;
  // The NUL always fits (m_addChar kept room for it); it stands for the line end.
  m_addChar('\0');
  TextLine* next = m_placeRecord(m_pCurrentLine->text + m_pCurrentLine->length);
  if (next == nullptr) m_reportFull();
  m_pCurrentLine->next = next;
  m_pCurrentLine = next;
}

}  // namespace tqcore
