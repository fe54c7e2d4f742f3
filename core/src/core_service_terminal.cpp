#include "core_service_terminal.h"

#include <unistd.h>

#include <cstring>

#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_terminal");

namespace tqcore {

CCSTerminal::CCSTerminal() : m_stream(stdout) {
  TQ_TRACE_SCOPE("tqcore::CCSTerminal::CCSTerminal");
  // Terminals here understand escape sequences without being switched on.
  if (m_stream == nullptr || ::fileno(m_stream) < 0)
    CConsole::GetInstance().perr("%s", "[CCSTERMINAL]: Could not get output handle.\n");
}

CCSTerminal::~CCSTerminal() = default;

void CCSTerminal::write(const char* data, size_t length) {
  if (m_stream == nullptr || length == 0) return;
  (void)std::fwrite(data, 1, length, m_stream);
}

// The digit written for a colour; real colours become the remembered one of their plane.
char CCSTerminal::digitFor(Color color, bool foreground) {
  Color& remembered = foreground ? m_fg : m_bg;
  if (color == kCOLOR_KEEP) color = remembered;
  if (color == kCOLOR_DEFAULT || color > kCOLOR_KEEP) return '9';
  remembered = color;
  return static_cast<char>('0' + color);
}

void CCSTerminal::attach(FILE* stream) {
  TQ_TRACE_SCOPE("tqcore::CCSTerminal::attach");
  m_stream = stream;
  reset();
  clearScreen(kCOLOR_BLUE);
  setFgColor(kCOLOR_WHITE);
}

void CCSTerminal::reset() {
  TQ_TRACE_SCOPE("tqcore::CCSTerminal::reset");
  CExpected<bool> size =
      CCoreServiceManager::GetInstance().service<CCSOperatingSystem>().terminalWindowSize(m_width, m_height);
  if (size.isError()) TQ_BUG("exp.isError()", size.error().message());
  write("\x1b[0m", 4);
  ___ct.logD(nullptr, "TERMINAL W=%d H=%d", m_width, m_height);
}

void CCSTerminal::setFgColor(Color color) {
  const char text[] = {'\x1b', '[', '3', digitFor(color, true), 'm'};
  write(text, sizeof(text));
}

void CCSTerminal::setBgColor(Color color) {
  const char text[] = {'\x1b', '[', '4', digitFor(color, false), 'm'};
  write(text, sizeof(text));
}

void CCSTerminal::clearScreen(Color background) {
  char text[32];
  TqF(text, sizeof(text), "\x1b[4%cm\x1b[2J\x1b[1;1H", digitFor(background, false));
  write(text, std::strlen(text));
}

void CCSTerminal::clear() { write("\x1b[1J", 4); }
void CCSTerminal::clearLine() { write("\x1b[2K", 4); }
void CCSTerminal::cursorSave() { write("\x1b[s", 3); }
void CCSTerminal::cursorLoad() { write("\x1b[u", 3); }

void CCSTerminal::go(Where where, int column, int row) {
  if (static_cast<unsigned>(column) > 999 || static_cast<unsigned>(row) > 999) return;
  char text[32] = {};
  switch (where) {
    case kWHERE_HOME: TqF(text, sizeof(text), "\x1b[H"); break;
    case kWHERE_AT: TqF(text, sizeof(text), "\x1b[%d;%dH", row, column); break;
    case kWHERE_UP: TqF(text, sizeof(text), "\x1b[%dA", row); break;
    case kWHERE_DOWN: TqF(text, sizeof(text), "\x1b[%dB", row); break;
    case kWHERE_LEFT: TqF(text, sizeof(text), "\x1b[%dD", column); break;
    case kWHERE_RIGHT: TqF(text, sizeof(text), "\x1b[%dC", column); break;
  }
  write(text, std::strlen(text));
}

void CCSTerminal::applyStyle(const Style& style) {
  char text[64];
  const char fg = digitFor(style.fg, true);
  const char bg = digitFor(style.bg, false);
  if (style.flags == 0) {
    TqF(text, sizeof(text), "\x1b[;3%c;4%cm", fg, bg);
  } else {
    auto pick = [&](uint32_t bit, int on, int off) { return (style.flags & bit) ? on : off; };
    TqF(text, sizeof(text), "\x1b[;3%c;4%c;%d;%d;%d;%d;%dm", fg, bg, pick(kSTYLE_BOLD, 1, 22),
        pick(kSTYLE_ITALIC, 3, 23), pick(kSTYLE_UNDERLINE, 4, 24), pick(kSTYLE_REVERSE, 7, 27),
        pick(kSTYLE_CROSSED, 9, 29));
  }
  write(text, std::strlen(text));
}

void CCSTerminal::fill(const Box& box) {
  for (int32_t column = box.left; column <= box.right; ++column)
    for (int32_t row = box.top; row <= box.bottom; ++row) {
      go(kWHERE_AT, column, row);
      write(" ", 1);
    }
}

void CCSTerminal::print(const char* text) {
  if (text != nullptr) write(text, std::strlen(text));
}
void CCSTerminal::printLn(const char* text) {
  print(text);
  write("\r\n", 2);
}
void CCSTerminal::printRange(const char* text, unsigned length) {
  if (text != nullptr) write(text, length);
}
void CCSTerminal::printRangeLn(const char* text, unsigned length) {
  printRange(text, length);
  write("\r\n", 2);
}
void CCSTerminal::flush() {
  if (m_stream != nullptr) std::fflush(m_stream);
}

// ---------------------------------------------------------------- views

namespace {
CCSTerminal& Terminal() { return CCoreServiceManager::GetInstance().service<CCSTerminal>(); }
}  // namespace

void CTerminalView::fillRow(CCSTerminal& terminal, int32_t row) {
  terminal.fill(CCSTerminal::Box{box.left, row, box.right, row});
}

void CTerminalView::clear() { clearWithColors(CCSTerminal::kCOLOR_GREEN, CCSTerminal::kCOLOR_BLACK); }

void CTerminalView::clearWithColors(CCSTerminal::Color fg, CCSTerminal::Color bg) {
  CCSTerminal& terminal = Terminal();
  style = CCSTerminal::Style{fg, bg, 0};
  terminal.applyStyle(style);
  terminal.go(CCSTerminal::kWHERE_AT, box.left, box.top);
  terminal.fill(box);
  terminal.go(CCSTerminal::kWHERE_AT, box.left, box.top);
  line = 0;
}

void CTerminalView::clearNextNLines(unsigned n) {
  CCSTerminal& terminal = Terminal();
  terminal.applyStyle(style);
  for (unsigned i = 0; i < n; ++i) fillRow(terminal, box.top + line + static_cast<int32_t>(i));
  terminal.go(CCSTerminal::kWHERE_AT, box.left, box.top + line);
}

void CTerminalView::go(int column, int row) {
  Terminal().go(CCSTerminal::kWHERE_AT, box.left + column, box.top + row);
  line = row;
}

void CTerminalView::print(const char* text) {
  CCSTerminal& terminal = Terminal();
  terminal.applyStyle(style);
  fillRow(terminal, box.top + line);
  terminal.go(CCSTerminal::kWHERE_AT, box.left, box.top + line);
  terminal.print(text);
  ++line;
  if (line > box.bottom - box.top) line = 0;
}

void CTerminalView::printAt(const char* text, int column, int row) {
  CCSTerminal& terminal = Terminal();
  terminal.applyStyle(style);
  terminal.go(CCSTerminal::kWHERE_AT, box.left + column, box.top + row);
  terminal.print(text);
}

}  // namespace tqcore
