#pragma once
// Owning text in a heap buffer whose capacity is fixed when the text is made. The length
// counts the zero byte; a text longer than the capacity keeps its first capacity - 1
// characters and the zero byte.
// Beside it, the stream consoles: stream-style front ends that hand every text to one sink.
#include <cstdint>
#include <functional>
#include "core_buffer_heap.h"
#include "core_const_text.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

namespace detail {
// Writes len characters of p and a zero byte at byte 0 of buf, cut to the capacity.
TQCORE_API CExpected<uint64_t> StoreText(CBuffer& buf, const char* p, uint64_t len);
// The C string at byte 0 of buf (null for a buffer without memory).
TQCORE_API const char* TextOf(const CBuffer& buf);
}  // namespace detail

class TQCORE_API CHeapText {
 public:
  CHeapText();
  explicit CHeapText(uint64_t capacity);
  CHeapText(const char* pStrIn);
  CHeapText(const CConstText& text);
  CHeapText(const CBuffer& buf);
  CHeapText(CHeapText&& oth) = default;
  CHeapText& operator=(CHeapText&& oth) = default;
  CHeapText(const CHeapText&) = delete;
  CHeapText& operator=(const CHeapText&) = delete;
  ~CHeapText();

  // Stores the string and its zero byte within the existing capacity.
  CHeapText& operator=(const char* pStrIn);
  // Writes exactly n bytes at byte 0 (no zero byte added).
  CExpected<uint64_t> set(const char* p, uint64_t n);
  const char* cstring() const { return detail::TextOf(m_buf); }
  uint64_t length() const { return m_buf.countInBytes(); }
  bool isEmpty() const { return m_buf.countInBytes() == 0; }
  bool isNIL() const { return m_buf.isNIL(); }

 protected:
  const CBuffer& buffer() const { return m_buf; }

 private:
  void store(const char* p, uint64_t len, unsigned line);
  CHeapBuffer m_buf;
};

class CText;

// Every text streamed in with operator<< goes to the sink as (pointer, length). No lock of its
// own: concurrent use is as safe as the sink.
class TQCORE_API CStreamConsole {
 public:
  using Sink = std::function<void(const char* text, uint64_t length)>;

  CStreamConsole(const Sink& sink);
  CStreamConsole(const CStreamConsole& oth);
  CStreamConsole(CStreamConsole&& oth) noexcept;
  CStreamConsole& operator=(const CStreamConsole& oth);
  CStreamConsole& operator=(CStreamConsole&& oth) noexcept;
  ~CStreamConsole();

  // A null string reaches the sink as (null, 0).
  CStreamConsole& operator<<(const char* s);
  CStreamConsole& operator<<(char c);
  // An empty view is the bug report of CConstText::cstring.
  CStreamConsole& operator<<(const CConstText& t);
  CStreamConsole& operator<<(const CHeapText& t);
  // A CText holds no characters: (null, 0).
  CStreamConsole& operator<<(const CText& t);

 protected:
  // Both do nothing while the sink is empty.
  void doOutput(const char* s);
  void doOutput(char c);

 private:
  Sink m_sink;
};

// The console's output channel, its error channel and the application's log file
// (CApp::LogFileName(), emptied when the first text arrives; texts from different threads
// never interleave within one operator<<).
TQCORE_API extern CStreamConsole cout;
TQCORE_API extern CStreamConsole cerr;
TQCORE_API extern CStreamConsole clog;

}  // namespace tqcore
