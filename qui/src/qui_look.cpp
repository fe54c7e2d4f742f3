// Looks: a Qt widget style and one of seven colour themes, applied to the whole application.
#include "qui_look.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace tqqui {

namespace {

// One cell of the theme table: an RGB triple, one of Qt's global colours, or nothing.
struct SColour {
  enum Kind : uint8_t { kNONE, kRGB, kGLOBAL } kind;
  uint32_t value;
};
constexpr SColour Rgb(uint32_t r, uint32_t g, uint32_t b) { return {SColour::kRGB, (r << 16) | (g << 8) | b}; }
constexpr SColour Global(Qt::GlobalColor c) { return {SColour::kGLOBAL, static_cast<uint32_t>(c)}; }
constexpr SColour kUnset{SColour::kNONE, 0};

constexpr int kTHEMES = 7;
const char* const kThemeNames[kTHEMES] = {"Dark", "Darkino", "Spectral", "Mountain", "Desert", "Water", "Earth"};

struct SRow {
  QPalette::ColorRole role;
  bool disabledOnly;  // a row of the Disabled group; set after the rows of all groups
  SColour cells[kTHEMES];
};

// Columns: Dark, Darkino, Spectral, Mountain, Desert, Water, Earth.
const SRow kRows[] = {
    {QPalette::Window, false,
     {Rgb(53, 53, 53), Rgb(100, 100, 100), Rgb(148, 148, 148), Rgb(144, 175, 197), Rgb(164, 56, 32), Rgb(80, 81, 96),
      Rgb(160, 160, 160)}},
    {QPalette::WindowText, false,
     {Global(Qt::white), Global(Qt::white), Global(Qt::white), Rgb(118, 54, 38), Global(Qt::white), Global(Qt::white),
      Rgb(16, 16, 16)}},
    {QPalette::Base, false,
     {Rgb(25, 25, 25), Rgb(53, 53, 53), Rgb(53, 53, 53), Rgb(51, 107, 135), Rgb(164, 56, 32), Rgb(104, 130, 158),
      Rgb(160, 160, 160)}},
    {QPalette::AlternateBase, false,
     {Rgb(53, 53, 53), Rgb(83, 83, 83), Rgb(83, 83, 83), Rgb(42, 49, 50), Rgb(186, 85, 54), Rgb(80, 81, 96),
      Rgb(80, 81, 96)}},
    {QPalette::ToolTipBase, false,
     {Global(Qt::white), Global(Qt::white), Global(Qt::white), Global(Qt::blue), Global(Qt::blue), Global(Qt::blue),
      Global(Qt::gray)}},
    {QPalette::ToolTipText, false,
     {Global(Qt::white), Global(Qt::white), Global(Qt::white), Global(Qt::white), Global(Qt::white),
      Global(Qt::white), Global(Qt::black)}},
    {QPalette::Text, false,
     {Global(Qt::white), Global(Qt::white), Global(Qt::white), Global(Qt::white), Global(Qt::white),
      Global(Qt::white), Rgb(201, 230, 240)}},
    {QPalette::Button, false,
     {Rgb(53, 53, 53), Rgb(100, 100, 100), Rgb(148, 148, 148), Rgb(144, 175, 197), Rgb(186, 85, 54),
      Rgb(104, 130, 158), Rgb(70, 97, 71)}},
    {QPalette::ButtonText, false,
     {Global(Qt::white), Global(Qt::white), Global(Qt::white), Rgb(118, 54, 38), Global(Qt::white),
      Global(Qt::white), Rgb(201, 230, 240)}},
    {QPalette::BrightText, false,
     {Global(Qt::red), Global(Qt::red), Global(Qt::red), Global(Qt::red), Global(Qt::red), Global(Qt::red),
      Global(Qt::white)}},
    {QPalette::Link, false,
     {Rgb(42, 130, 218), Rgb(42, 130, 218), Rgb(42, 130, 218), Rgb(42, 130, 218), Rgb(42, 130, 218),
      Rgb(42, 130, 218), Rgb(42, 130, 218)}},
    {QPalette::Highlight, false,
     {Rgb(42, 130, 218), Rgb(42, 130, 218), Rgb(42, 130, 218), Rgb(118, 54, 38), Rgb(164, 56, 32), Rgb(89, 130, 52),
      Rgb(89, 130, 52)}},
    {QPalette::HighlightedText, false,
     {Global(Qt::black), Global(Qt::black), Global(Qt::black), Global(Qt::white), Global(Qt::white),
      Global(Qt::white), Global(Qt::white)}},
    {QPalette::Button, true,
     {Rgb(40, 40, 40), Rgb(40, 40, 40), Rgb(40, 40, 40), Rgb(40, 40, 40), Rgb(40, 40, 40), Rgb(40, 40, 40),
      Rgb(40, 40, 40)}},
    {QPalette::ButtonText, true,
     {Global(Qt::lightGray), Global(Qt::lightGray), Global(Qt::lightGray), kUnset, kUnset, kUnset, kUnset}},
};

const char* const kTOOLTIP_SHEET = "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }";
const char* const kGROUPBOX_SHEET = "QGroupBox { color: #ffffff; border: 1px solid white; margin-top: 17px;}";

QColor ToColour(const SColour& c) {
  if (c.kind == SColour::kGLOBAL) return QColor(static_cast<Qt::GlobalColor>(c.value));
  return QColor((c.value >> 16) & 0xFF, (c.value >> 8) & 0xFF, c.value & 0xFF, 255);
}

}  // namespace

void LookApply(const QString& look) {
  if (look.isEmpty()) return;
  const QStringList parts = look.split("::", Qt::KeepEmptyParts, Qt::CaseSensitive);
  QString style;
  QString theme;
  if (parts.size() >= 2) {
    style = parts[0];
    theme = parts[1];
  }
  // An empty or unknown style name gives no style object: the application keeps its style.
  if (QStyle* pStyle = QStyleFactory::create(style)) QApplication::setStyle(pStyle);

  int column = -1;
  for (int i = 0; i < kTHEMES && column < 0; ++i) {
    if (theme == QLatin1String(kThemeNames[i])) column = i;
  }
  if (column < 0) return;

  QPalette palette;
  for (const SRow& row : kRows) {
    const SColour& cell = row.cells[column];
    if (row.disabledOnly || cell.kind == SColour::kNONE) continue;
    palette.setColor(row.role, ToColour(cell));
  }
  for (const SRow& row : kRows) {
    const SColour& cell = row.cells[column];
    if (!row.disabledOnly || cell.kind == SColour::kNONE) continue;
    palette.setColor(QPalette::Disabled, row.role, ToColour(cell));
  }
  QApplication::setPalette(palette);
  // Style sheets belong to the application object; without one there is nothing to set.
  auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (pApp == nullptr) return;
  pApp->setStyleSheet(QLatin1String(kTOOLTIP_SHEET));
  if (theme == QLatin1String("Darkino")) pApp->setStyleSheet(QLatin1String(kGROUPBOX_SHEET));
}

}  // namespace tqqui
