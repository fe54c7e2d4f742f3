#include "core_csv_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "core_abort.h"
#include "core_console_sink.h"
#include "core_file_open_impl.h"
#include "core_format.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_csv_reader");

namespace tqcore {

struct CCSVFileReader::Impl {
  static constexpr size_t kLINE_BUFFER_SIZE = 65536;

  FILE* m_pFP = nullptr;
  uint32_t m_uLines = 0;
  uint32_t m_uColumns = 0;
  char m_line[kLINE_BUFFER_SIZE] = {};
  Cells m_cells{};
  uint32_t m_widths[kMAX_COLUMNS_COUNT] = {};
  std::string m_longLine;  // used only by lines that do not fit the fixed line buffer

  // Reads the next line (up to and including its LF) as a NUL-terminated text without its
  // trailing CR/LF characters; null at the end of the file.
  const char* readLine() {
    size_t n = 0;
    char* dst = m_line;
    bool inLong = false;
    int c = EOF;
    while ((c = getc_unlocked(m_pFP)) != EOF) {
      if (!inLong && n == kLINE_BUFFER_SIZE - 1) {
        m_longLine.assign(m_line, n);
        inLong = true;
      }
      if (inLong) m_longLine.push_back(char(c));
      else dst[n] = char(c);
      ++n;
      if (c == '\n') break;
    }
    if (n == 0) return nullptr;
    char* text = inLong ? m_longLine.data() : m_line;
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    if (inLong) {
      m_longLine.resize(n);
      return m_longLine.c_str();
    }
    text[n] = '\0';
    return text;
  }
};

CCSVFileReader::CCSVFileReader() : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::CCSVFileReader");
  CExpected<void*> mem = CMemory::Get(sizeof(Impl), 0, ___ct, __LINE__);
  if (!mem.isError()) m_pImpl = ::new (mem.get()) Impl();
  else (void)mem.error();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CCSVFileReader::~CCSVFileReader() {
  if (m_pImpl == nullptr) return;
  close();
  m_pImpl->~Impl();
  CMemory::Put(m_pImpl);
  m_pImpl = nullptr;
}

#define TQ_CSV_CHECK_IMPL(...)                              \
  do {                                                      \
    TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL"); \
    if (m_pImpl == nullptr) return __VA_ARGS__;              \
  } while (0)

bool CCSVFileReader::open(const char* path) {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::open");
  TQ_CSV_CHECK_IMPL(false);
  close();
  if (path == nullptr) return false;
  // A directory, a FIFO or a device is no CSV file: refused at once, never waited on.
  auto opened = detail::OpenRegularFile(___ct, __LINE__, path, false);
  if (opened.isError()) {
    detail::ConsoleErrorLine(opened.error().messageOnly());
    return false;
  }
  m_pImpl->m_pFP = ::fdopen(opened.get().fd, "rb");
  if (m_pImpl->m_pFP == nullptr) ::close(opened.get().fd);
  return m_pImpl->m_pFP != nullptr;
}

void CCSVFileReader::close() {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::close");
  TQ_CSV_CHECK_IMPL();
  if (m_pImpl->m_pFP != nullptr) std::fclose(m_pImpl->m_pFP);
  m_pImpl->m_pFP = nullptr;
  m_pImpl->m_uLines = 0;
  m_pImpl->m_uColumns = 0;
  m_pImpl->m_cells.clear([](size_t) { return CConstText(); });
  std::string().swap(m_pImpl->m_longLine);
}

void CCSVFileReader::forEveryLine(const LineFunction& fn, const char* separator) {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::forEveryLine");
  TQ_CSV_CHECK_IMPL();
  if (nullptr == m_pImpl->m_pFP) {
    TQ_BUG("nullptr == m_pImpl->m_pFP", "File is not open");
    return;
  }
  const CConstText sep(separator);
  if (sep.isNIL()) return;
  m_pImpl->m_uLines = 0;
  std::rewind(m_pImpl->m_pFP);
  for (const char* line = m_pImpl->readLine(); line != nullptr; line = m_pImpl->readLine()) {
    auto exp = Split(CConstText(line), sep, m_pImpl->m_cells);
    if (exp.isError()) {
      // Text from a file: say which line was left out and go on.
      char text[512];
      TqF(text, sizeof(text), "[CSV]: line %u skipped: %s", m_pImpl->m_uLines, exp.error().messageOnly());
      detail::ConsoleErrorLine(text);
    } else if (fn) {
      fn(m_pImpl->m_uLines, exp.get(), m_pImpl->m_cells);
    }
    ++m_pImpl->m_uLines;
  }
}

void CCSVFileReader::countLinesAndColumns(uint32_t& lines, uint32_t& columns, const char* separator) {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::countLinesAndColumns");
  TQ_CSV_CHECK_IMPL();
  if (m_pImpl->m_uLines == 0) {
    Impl* impl = m_pImpl;
    forEveryLine([impl](unsigned int, uint64_t count, const Cells&) {
      impl->m_uColumns = std::max(impl->m_uColumns, uint32_t(count));
    }, separator);
  }
  lines = m_pImpl->m_uLines;
  columns = m_pImpl->m_uColumns;
}

void CCSVFileReader::determineMaxSizeForEachColumn(const char* separator) {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::determineMaxSizeForEachColumn");
  TQ_CSV_CHECK_IMPL();
  std::fill(std::begin(m_pImpl->m_widths), std::end(m_pImpl->m_widths), 0u);
  uint32_t* widths = m_pImpl->m_widths;
  forEveryLine([widths](unsigned int, uint64_t count, const Cells& cells) {
    const uint64_t n = std::min<uint64_t>(count, kMAX_COLUMNS_COUNT);
    for (uint64_t i = 0; i < n; ++i) widths[i] = std::max(widths[i], uint32_t(cells.data()[i].length()));
  }, separator);
}

uint32_t CCSVFileReader::maxSizeForColumn(uint32_t column) const {
  TQ_TRACE_SCOPE("tqcore::CCSVFileReader::maxSizeForColumn");
  TQ_CSV_CHECK_IMPL(0);
  return column < kMAX_COLUMNS_COUNT ? m_pImpl->m_widths[column] : 0;
}

}  // namespace tqcore
