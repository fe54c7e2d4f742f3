#pragma once
// Reads the first lines of a buffer's content into a fixed array of texts (image headers),
// through a feed line reader over a line memory allocated once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "core_array.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_feed_line_reader.h"
#include "core_trace.h"

namespace tqcore {

class TQCORE_API CLineReader {
 public:
  CLineReader(const CBuffer& source, uint64_t lineMemSize);
  CLineReader(CBufferReader& sourceReader, uint64_t lineMemSize);
  ~CLineReader();
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Sum of the lengths (NUL included) of the lines returned by the last readLines: the
  // source bytes of those lines when each ends with a single LF.
  uint32_t consumedBytes() const { return m_uConsumed; }

  // Reads up to N complete lines from the start of the source into the array (elements
  // assignable from a C text); returns how many were stored. A last line without its line
  // end is not returned.
  template <typename T, size_t N>
  CExpected<uint64_t> readLines(CArray<T, N>& lines) {
    TQ_TRACE_MODULE("core_line_reader_inlines");
    TQ_TRACE_SCOPE("tqcore::CLineReader::readLines");
    m_feed.clearAndReset();
    m_uConsumed = 0;
    uint64_t stored = 0;
    if (m_pSourceReader != nullptr) {
      TQ_BUG("1", "Not implemented yet");
      return uint64_t(0);
    }
    constexpr uint64_t kCHUNK = 4096;
    uint64_t offset = 0;
    bool end = false;
    while (!end && stored < N) {
      CExpected<const char*> at = m_reader.charPtrAt(offset);
      if (at.isError()) {
        (void)at.error();  // the offset reached the end of the content
        end = true;
      } else {
        const uint64_t left = m_pSource->countInBytes() - offset;
        offset += m_feed.feed(at.get(), std::min(kCHUNK, left));
      }
      while (stored < N && m_feed.hasMoreLines()) {
        const CFeedLineReader::TextLine* line = m_feed.nextLine();
        lines.at(stored) = line->text;
        m_uConsumed += line->length;
        ++stored;
      }
    }
    return stored;
  }

 private:
  void init(uint64_t lineMemSize);

  CHeapBuffer m_lineMem;
  const CBuffer* m_pSource;
  CBufferReader* m_pSourceReader;
  CUnsafeBufferReader m_reader;
  CFeedLineReader m_feed;
  uint32_t m_uConsumed;
};

}  // namespace tqcore
