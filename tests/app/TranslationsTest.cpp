// The window in the user's language: the built-in catalogues and Qt's own, for German and
// Simplified Chinese, with the verbatim texts untouched and an unknown language left as written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

#include "window/ContentView.h"
#include "app/Translations.h"
#include "window/ControlGroupBox.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/ScriptedDialogs.h"

namespace vantorel {
namespace {

QStringList menuTitles(const ContentView& window) {
  QStringList titles;
  for (QAction* action : window.menuBar()->actions()) titles << action->text();
  return titles;
}

QStringList groupTitles(const ContentView& window) {
  QStringList titles;
  for (const ControlGroupBox* box : window.findChildren<ControlGroupBox*>()) titles << box->title();
  return titles;
}

TEST(Translations, ALanguageTranslatesTheLocalizableTextsAndQtsOwn) {
  const struct {
    const char* locale;
    QStringList menus;
    const char* importTitle;
    const char* lightBloom;
    const char* qtCancel;  // from Qt's own catalogue
  } cases[] = {
      {"de_DE", {"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}, "Bildschirmfoto importieren", "Lichtschein",
       "Abbrechen"},
      {"zh_CN", {"文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)"}, "导入截图", "光晕", "取消"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const Translations translations{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_TRUE(translations.hasApplicationTexts());
    EXPECT_TRUE(translations.hasQtTexts());
    ContentView window(std::make_unique<ScriptedDialogs>());
    EXPECT_EQ(menuTitles(window), c.menus);
    EXPECT_EQ(window.panel().importButton->text(), QString::fromUtf8(c.importTitle));
    EXPECT_EQ(window.panel().lightBloom->text(), QString::fromUtf8(c.lightBloom));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.qtCancel));
    // Group, slider and preset titles are verbatim: never looked up.
    EXPECT_EQ(groupTitles(window), (QStringList{"Background", "Composition", "Frame", "Capture"}));
    EXPECT_EQ(window.panel().presetPicker->menu()->itemText(0), "Aurora");
    EXPECT_EQ(window.panel().sliders[0].slider->accessibleName(), "Padding");
  }
  // Removed again, the texts are as written.
  ContentView window(std::make_unique<ScriptedDialogs>());
  EXPECT_EQ(window.panel().importButton->text(), "Import Screenshot");
}

TEST(Translations, ALanguageWithoutACatalogueKeepsTheTextsAsWritten) {
  const Translations translations{QLocale(QLocale::Welsh)};
  EXPECT_FALSE(translations.hasApplicationTexts());
  ContentView window(std::make_unique<ScriptedDialogs>());
  EXPECT_EQ(menuTitles(window), (QStringList{"&File", "&Edit", "&View", "&Help"}));
}

}  // namespace
}  // namespace vantorel
