#include "core_text_heap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "core_abort.h"
#include "core_app.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_file_writer.h"
#include "core_text.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_text_heap");

namespace tqcore {

namespace detail {

CExpected<uint64_t> StoreText(CBuffer& buf, const char* p, uint64_t len) {
  CBufferWriter w(buf);
  const uint64_t capacity = buf.capacityInBytes();
  if (p == nullptr || capacity == 0 || len + 1 <= capacity) return w.writeBytesAt(0, p, len + 1);
  // Too long: the first capacity - 1 characters and the zero byte.
  CExpected<uint64_t> cut = w.writeBytesAt(0, p, capacity);
  if (cut.isError()) return cut;
  CExpected<uint64_t> zero = w.writeBytesAt(capacity - 1, "", 1);
  if (zero.isError()) return zero;
  return capacity;
}

const char* TextOf(const CBuffer& buf) {
  if (buf.isNIL()) return nullptr;
  return CUnsafeBufferReader(buf).unsafeCStringAt(0);
}

}  // namespace detail

namespace {
// Length of the C string at byte 0 of a buffer, never measured past its capacity.
uint64_t BoundedLength(const char* p, uint64_t capacity) {
  return CByteString::Length(p, int(std::min<uint64_t>(capacity, INT_MAX)));
}
}  // namespace

CHeapText::CHeapText() : CHeapText(uint64_t(256)) {}

CHeapText::CHeapText(uint64_t capacity) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  m_buf = CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
}

CHeapText::CHeapText(const char* pStrIn) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  const uint64_t len = CByteString::Length(pStrIn);
  m_buf = CHeapBuffer::Create(len + 1, 0, ___ct, __LINE__);
  store(pStrIn, len, __LINE__);
}

CHeapText::CHeapText(const CConstText& text) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  const uint64_t capacity = text.length();
  const char* p = text.cstring();
  m_buf = CHeapBuffer::Create(capacity, 0, ___ct, __LINE__);
  store(p, CByteString::Length(p), __LINE__);
}

CHeapText::CHeapText(const CBuffer& buf) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::CHeapText");
  TQ_BUG_IF(0 == buf.capacityInBytes(), "Capacity 0 is not allowed");
  if (buf.capacityInBytes() == 0) return;
  m_buf = CHeapBuffer::Create(buf.capacityInBytes(), 0, ___ct, __LINE__);
  const char* p = detail::TextOf(buf);
  store(p, BoundedLength(p, buf.capacityInBytes()), __LINE__);
}

CHeapText::~CHeapText() = default;

CHeapText& CHeapText::operator=(const char* pStrIn) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::operator=");
  TQ_BUG_IF(nullptr == pStrIn, "Input string pointer cannot be NULL");
  if (pStrIn != nullptr) store(pStrIn, CByteString::Length(pStrIn), __LINE__);
  return *this;
}

CExpected<uint64_t> CHeapText::set(const char* p, uint64_t n) {
  CBufferWriter w(m_buf);
  return w.writeBytesAt(0, p, n);
}

void CHeapText::store(const char* p, uint64_t len, unsigned line) {
  TQ_TRACE_SCOPE("tqcore::CHeapText::store");
  CExpected<uint64_t> exp = detail::StoreText(m_buf, p, len);
  if (exp.isError()) TQ_BUG_IF_AT(___ct, line, exp.isError(), exp.error().message());
}

CStreamConsole::CStreamConsole(const Sink& sink) : m_sink(sink) {}
CStreamConsole::CStreamConsole(const CStreamConsole& oth) = default;
CStreamConsole::CStreamConsole(CStreamConsole&& oth) noexcept = default;
CStreamConsole& CStreamConsole::operator=(const CStreamConsole& oth) = default;
CStreamConsole& CStreamConsole::operator=(CStreamConsole&& oth) noexcept = default;
CStreamConsole::~CStreamConsole() = default;

CStreamConsole& CStreamConsole::operator<<(const char* s) {
  doOutput(s);
  return *this;
}

CStreamConsole& CStreamConsole::operator<<(char c) {
  doOutput(c);
  return *this;
}

CStreamConsole& CStreamConsole::operator<<(const CConstText& t) {
  doOutput(t.cstring());
  return *this;
}

CStreamConsole& CStreamConsole::operator<<(const CHeapText& t) {
  doOutput(t.cstring());
  return *this;
}

CStreamConsole& CStreamConsole::operator<<(const CText& t) {
  doOutput(t.cstring());
  return *this;
}

void CStreamConsole::doOutput(const char* s) {
  if (m_sink) m_sink(s, s ? CByteString::Length(s) : 0);
}

void CStreamConsole::doOutput(char c) {
  if (m_sink) m_sink(&c, 1);
}

namespace {

// The console's operations take C strings; the sink's text need not be terminated (a single
// streamed character is not), so it goes on as a terminated copy of exactly length characters.
template <typename Channel>
void ToConsole(const char* text, uint64_t length, Channel channel) {
  if (text == nullptr) return;
  char small[256];
  std::string large;
  char* copy = small;
  if (length >= sizeof(small)) {
    large.assign(text, static_cast<size_t>(length));
    copy = large.data();
  } else {
    std::memcpy(small, text, static_cast<size_t>(length));
    small[length] = '\0';
  }
  channel(CConsole::GetInstance(), copy);
}

// The log file behind clog: opened (and emptied) on the first text, closed when the library
// unloads; one mutex keeps each text whole.
struct SLogFile {
  std::mutex lock;
  CFileWriter writer;
  SLogFile() : writer(CApp::LogFileName().c_str(), CFileWriter::kOPEN_CREATE) {}
};

void ToLogFile(const char* text, uint64_t length) {
  static SLogFile logFile;
  std::lock_guard<std::mutex> guard(logFile.lock);
  // A failure (no log file, a short write) loses the text, as a log console must never fail its caller.
  CExpected<bool> written = logFile.writer.write(reinterpret_cast<const unsigned char*>(text), length);
  if (written.isError()) {
    (void)written.error();
    return;
  }
  logFile.writer.flush();
}

}  // namespace

CStreamConsole cout([](const char* text, uint64_t length) {
  ToConsole(text, length, [](CConsole& console, const char* s) { console.out(s); });
});
CStreamConsole cerr([](const char* text, uint64_t length) {
  ToConsole(text, length, [](CConsole& console, const char* s) { console.err(s); });
});
CStreamConsole clog(ToLogFile);

}  // namespace tqcore
