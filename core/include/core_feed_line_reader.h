#pragma once
// Incremental line splitter: callers feed chunks of bytes; complete lines are kept as linked
// records inside a block of memory the caller supplies. Nothing is allocated per line.
#include <cstdint>
#include "core_export.h"
#include "core_typed_ring_buffer.h"

namespace tqcore {

class TQCORE_API CFeedLineReader {
 public:
  enum LineEnding : uint32_t {
    kLINE_ENDING_LF = 0,  // LF ends a line, every CR is dropped
    kLINE_ENDING_CR = 1,  // CR ends a line, every LF is dropped with a diagnostic
  };
  static constexpr uint32_t kBUFFER_SIZE = 8192;

  // One line inside the line memory; its characters (and NUL) follow the record.
  struct TextLine {
    TextLine* next;   // null for the newest record
    char* text;       // the line's characters, NUL-terminated
    uint32_t length;  // characters stored, the terminating NUL included
  };

  explicit CFeedLineReader(LineEnding lineEnding = kLINE_ENDING_LF);
  CFeedLineReader(void* pMem, uint64_t uMemSize);
  CFeedLineReader(const CFeedLineReader&) = default;
  CFeedLineReader(CFeedLineReader&&) = default;
  CFeedLineReader& operator=(const CFeedLineReader&) = default;
  CFeedLineReader& operator=(CFeedLineReader&&) = default;

  // Hands over the block that holds the line records (not owned) and clears it.
  void setLineBuffer(void* pMem, uint64_t uMemSize);
  LineEnding getLineEnding() const { return m_eLineEnding; }
  void setLineEnding(LineEnding lineEnding) { m_eLineEnding = lineEnding; }
  // Takes bytes until the pending ring is full; returns the number taken.
  uint64_t feed(const char* pData, uint64_t uLength);
  // Splits every pending character; true when a complete line is waiting.
  bool hasMoreLines();
  // The oldest waiting line (valid until the next reset); null when none is waiting.
  TextLine* nextLine();
  uint32_t usedBytes() const { return m_uUsedBytes; }
  void reset();
  void clearAndReset();

 private:
  void m_addChar(char c);
  void m_newLine();
  void m_reportFull();
  TextLine* m_placeRecord(char* pAt);

  LineEnding m_eLineEnding;
  uint32_t m_uLinesWaiting;
  void* m_pLineMem;
  TextLine* m_pCurrentLine;  // null once the memory holds no further record
  TextLine* m_pFirstWaiting;
  uint64_t m_uLineMemSize;
  uint32_t m_uUsedBytes;
  CTypedRingBuffer<char, kBUFFER_SIZE> m_pending;
  bool m_bFullReported;
};

}  // namespace tqcore
