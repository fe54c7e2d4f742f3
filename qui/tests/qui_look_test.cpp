// Looks: the style, the theme palette and the style sheet they give the application.
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include <gtest/gtest.h>

#include "qui_look.h"

namespace {

const QString kTooltipSheet = "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }";
const QString kGroupBoxSheet = "QGroupBox { color: #ffffff; border: 1px solid white; margin-top: 17px;}";

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion")), windows(QStyleFactory::create("Windows"));
    ASSERT_FALSE(fusion->standardPalette() == windows->standardPalette());
    ASSERT_NE(nullptr, qobject_cast<QApplication*>(QCoreApplication::instance()));
    // A known starting point: the Windows style, a plain palette, no sheet.
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication::setPalette(QPalette(QColor(1, 2, 3)));
    qApp->setStyleSheet(QString());
  }
  // Once a style sheet is set, the application style is a sheet style wrapped around the chosen
  // one; its standard palette still comes from the chosen style, which tells them apart.
  static QString StyleName() {
    for (const char* name : {"fusion", "windows"}) {
      std::unique_ptr<QStyle> style(QStyleFactory::create(name));
      if (style && style->standardPalette() == QApplication::style()->standardPalette()) return name;
    }
    return QString();
  }
  static QColor Colour(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
    return QApplication::palette().color(group, role);
  }
};

TEST_F(LookTest, FusionDarkSetsStylePaletteAndTooltipSheet) {
  tqqui::LookApply("Fusion::Dark");
  EXPECT_EQ("fusion", StyleName());
  EXPECT_EQ(QColor(53, 53, 53), Colour(QPalette::Window));
  EXPECT_EQ(QColor(25, 25, 25), Colour(QPalette::Base));
  EXPECT_EQ(QColor(Qt::white), Colour(QPalette::ToolTipText));
  EXPECT_EQ(QColor(40, 40, 40), Colour(QPalette::Button, QPalette::Disabled));
  EXPECT_EQ(QColor(53, 53, 53), Colour(QPalette::Button, QPalette::Inactive));
  EXPECT_EQ(QColor(Qt::lightGray), Colour(QPalette::ButtonText, QPalette::Disabled));
  EXPECT_EQ(QColor(42, 130, 218), Colour(QPalette::Highlight));
  EXPECT_EQ(kTooltipSheet, qApp->styleSheet());
}

TEST_F(LookTest, ThemeTableSamples) {
  struct SCase {
    const char* look;
    QPalette::ColorRole role;
    QPalette::ColorGroup group;
    QColor colour;
  } cases[] = {
      {"Fusion::Darkino", QPalette::Window, QPalette::Active, QColor(100, 100, 100)},
      {"Fusion::Spectral", QPalette::AlternateBase, QPalette::Active, QColor(83, 83, 83)},
      {"Fusion::Mountain", QPalette::WindowText, QPalette::Active, QColor(118, 54, 38)},
      {"Fusion::Mountain", QPalette::ToolTipBase, QPalette::Active, QColor(Qt::blue)},
      {"Fusion::Desert", QPalette::Highlight, QPalette::Active, QColor(164, 56, 32)},
      {"Fusion::Water", QPalette::Base, QPalette::Active, QColor(104, 130, 158)},
      {"Fusion::Earth", QPalette::BrightText, QPalette::Active, QColor(Qt::white)},
      {"Fusion::Earth", QPalette::ToolTipText, QPalette::Active, QColor(Qt::black)},
      {"Fusion::Earth", QPalette::Button, QPalette::Active, QColor(70, 97, 71)},
      // No Disabled row for the button text: the row for all groups stands there too.
      {"Fusion::Mountain", QPalette::ButtonText, QPalette::Disabled, QColor(118, 54, 38)},
      {"Fusion::Earth", QPalette::ButtonText, QPalette::Disabled, QColor(201, 230, 240)},
      {"Fusion::Water", QPalette::Button, QPalette::Disabled, QColor(40, 40, 40)},
  };
  for (const SCase& c : cases) {
    tqqui::LookApply(c.look);
    EXPECT_EQ(c.colour, Colour(c.role, c.group)) << c.look << " role " << c.role;
  }
}

TEST_F(LookTest, UnknownThemeOrMissingSeparator) {
  tqqui::LookApply("Fusion::dark");  // themes compare case-sensitively: style only
  EXPECT_EQ("fusion", StyleName());
  EXPECT_EQ(QColor(1, 2, 3), Colour(QPalette::Window));
  EXPECT_TRUE(qApp->styleSheet().isEmpty());

  SetUp();
  tqqui::LookApply("Dark");  // no separator: nothing but the (empty) style, which is no style
  EXPECT_EQ("windows", StyleName());
  EXPECT_EQ(QColor(1, 2, 3), Colour(QPalette::Window));

  tqqui::LookApply("::Dark");  // empty style: the style stays, the theme applies
  EXPECT_EQ("windows", StyleName());
  EXPECT_EQ(QColor(53, 53, 53), Colour(QPalette::Window));
  EXPECT_EQ(kTooltipSheet, qApp->styleSheet());

  SetUp();
  tqqui::LookApply("");
  EXPECT_EQ("windows", StyleName());
}

TEST_F(LookTest, DarkinoEndsWithTheGroupBoxSheet) {
  tqqui::LookApply("Fusion::Darkino");
  EXPECT_EQ(kGroupBoxSheet, qApp->styleSheet());
  tqqui::LookApply("Fusion::Water");
  EXPECT_EQ(kTooltipSheet, qApp->styleSheet());
}

}  // namespace
