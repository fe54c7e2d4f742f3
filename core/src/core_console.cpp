#include "core_console.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_console");

namespace tqcore {

CConsole* CConsole::m_pConsole = nullptr;
CConsole* CConsole::m_pConsoleDefault = nullptr;

namespace {
thread_local char tlScratch[CConsole::kTHREAD_LOCAL_BUFFER_SIZE];

// The formatting buffer is made once per thread, on its first formatted write, and
// released when the thread ends. Text formatted after that (destructors running at exit)
// uses a small plain area instead.
thread_local bool tlFormatBufferGone = false;
thread_local char tlLateArea[4096];

struct SFormatBuffer {
  CHeapBuffer buffer;
  ~SFormatBuffer() { tlFormatBufferGone = true; }
};

std::pair<char*, uint64_t> ThreadFormatArea() {
  TQ_TRACE_SCOPE("tqcore::CConsole::ThreadFormatArea");
  if (tlFormatBufferGone) return {tlLateArea, sizeof(tlLateArea)};
  thread_local SFormatBuffer holder;
  if (holder.buffer.isNIL()) holder.buffer = CHeapBuffer::Create(CConsole::kFORMAT_BUFFER_SIZE, 0, ___ct, __LINE__);
  CUnsafeBufferWriter writer(holder.buffer);
  char* pText = writer.unsafeCStringAt(0);
  if (nullptr == pText) return {tlLateArea, sizeof(tlLateArea)};
  return {pText, writer.capacityInBytes()};
}

const char* FormatV(const char* pStrFormat, va_list args) {
  const auto area = ThreadFormatArea();
  if (nullptr == pStrFormat || std::vsnprintf(area.first, area.second, pStrFormat, args) < 0) area.first[0] = '\0';
  return area.first;
}
}  // namespace

CConsole::~CConsole() = default;

CConsole& CConsole::GetInstance() {
  TQ_TRACE_SCOPE("tqcore::CConsole::GetInstance");
  // Never destroyed, so that reports from static destructors at exit still have a console.
  alignas(CConsoleDefault) static unsigned char storage[sizeof(CConsoleDefault)];
  static CConsoleDefault* const pConsole = new (storage) CConsoleDefault();
  if (nullptr == m_pConsoleDefault) m_pConsoleDefault = pConsole;
  if (nullptr == m_pConsole) m_pConsole = m_pConsoleDefault;
  TQ_BUG_IF(nullptr == m_pConsole, "Pointer to console is null");
  return *m_pConsole;
}

CConsole* CConsole::RegisterConsole(CConsole* pConsole) {
  CConsole* pPrevious = m_pConsole;
  if (pConsole) m_pConsole = pConsole;
  return pPrevious;
}

void CConsole::ResetConsole() {
  TQ_TRACE_SCOPE("tqcore::CConsole::ResetConsole");
  m_pConsole = m_pConsoleDefault;
  TQ_BUG_IF(nullptr == m_pConsole, "Pointer to console is NULL");
}

std::pair<char*, std::size_t> CConsole::GetThreadLocalBuffer() { return {tlScratch, kTHREAD_LOCAL_BUFFER_SIZE}; }

void CConsole::pout(const char* pStrFormat, ...) {
  va_list args;
  va_start(args, pStrFormat);
  const char* pText = FormatV(pStrFormat, args);
  va_end(args);
  out(pText);
}

void CConsole::perr(const char* pStrFormat, ...) {
  va_list args;
  va_start(args, pStrFormat);
  const char* pText = FormatV(pStrFormat, args);
  va_end(args);
  err(pText);
}

CConsoleDefault::~CConsoleDefault() = default;

void CConsoleDefault::out(const char* pStrText) {
  if (isEnabled()) std::fprintf(stdout, "%s", pStrText ? pStrText : "");
}

void CConsoleDefault::err(const char* pStrText) {
  if (isEnabled()) std::fprintf(stderr, "%s", pStrText ? pStrText : "");
}

void CConsoleDefault::flushOut() { std::fflush(stdout); }
void CConsoleDefault::flushErr() { std::fflush(stderr); }

}  // namespace tqcore
