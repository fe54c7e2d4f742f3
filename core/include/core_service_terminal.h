#pragma once
// Terminal service: drives a text console with ANSI escape sequences written to a stream
// (standard output until attach replaces it), and terminal views: rectangles of that
// console with their own style and line cursor.
#include <cstdint>
#include <cstdio>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSTerminal : public CCoreService {
 public:
  enum Color : uint8_t {
    kCOLOR_BLACK = 0,
    kCOLOR_RED = 1,
    kCOLOR_GREEN = 2,
    kCOLOR_YELLOW = 3,
    kCOLOR_BLUE = 4,
    kCOLOR_MAGENTA = 5,
    kCOLOR_CYAN = 6,
    kCOLOR_WHITE = 7,
    kCOLOR_DEFAULT = 8,
    kCOLOR_KEEP = 9
  };
  enum Where : uint32_t { kWHERE_HOME = 0, kWHERE_AT, kWHERE_UP, kWHERE_DOWN, kWHERE_LEFT, kWHERE_RIGHT };
  enum StyleFlags : uint32_t {
    kSTYLE_BOLD = 1,
    kSTYLE_UNDERLINE = 4,
    kSTYLE_CROSSED = 8,
    kSTYLE_REVERSE = 16,
    kSTYLE_ITALIC = 32
  };
  struct Style {
    Color fg;
    Color bg;
    uint32_t flags;
  };
  // Inclusive, counted from 1.
  struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
  };

  CCSTerminal();
  ~CCSTerminal() override;
  CCSTerminal(const CCSTerminal&) = delete;
  CCSTerminal& operator=(const CCSTerminal&) = delete;

  static const char* Type() { return "tqcore::CCSTerminal"; }
  const char* type() const override { return Type(); }

  // Makes stream the output, then reset(), clearScreen(blue), setFgColor(white).
  void attach(FILE* stream);
  // Reads the console size and switches every attribute off.
  void reset();
  void setFgColor(Color color);
  void setBgColor(Color color);
  void clearScreen(Color background);
  void clear();
  void clearLine();
  void cursorSave();
  void cursorLoad();
  // Nothing happens when column or row, taken as unsigned, exceeds 999.
  void go(Where where, int column, int row);
  void applyStyle(const Style& style);
  void fill(const Box& box);
  void print(const char* text);
  void printLn(const char* text);
  void printRange(const char* text, unsigned length);
  void printRangeLn(const char* text, unsigned length);
  void flush();

  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  void write(const char* data, size_t length);
  char digitFor(Color color, bool foreground);

  FILE* m_stream;
  Color m_bg = kCOLOR_DEFAULT;
  Color m_fg = kCOLOR_DEFAULT;
  int32_t m_width = -1;
  int32_t m_height = -1;
};

class TQCORE_API CTerminalView {
 public:
  CTerminalView() = default;
  CTerminalView(const CCSTerminal::Box& box, const CCSTerminal::Style& style) : box(box), style(style) {}

  void setBox(const CCSTerminal::Box& b) { box = b; }
  void setStyle(const CCSTerminal::Style& s) { style = s; }
  void clear();
  void clearWithColors(CCSTerminal::Color fg, CCSTerminal::Color bg);
  void clearNextNLines(unsigned n);
  void go(int column, int row);
  void print(const char* text);
  void printAt(const char* text, int column, int row);
  int32_t currentLine() const { return line; }

  CCSTerminal::Box box{};
  CCSTerminal::Style style{CCSTerminal::kCOLOR_DEFAULT, CCSTerminal::kCOLOR_DEFAULT, 0};
  int32_t line = 0;

 private:
  void fillRow(CCSTerminal& terminal, int32_t row);
};

}  // namespace tqcore
