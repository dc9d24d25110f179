// The sidebar on its own, without a window around it: driven through its real widgets as a user
// would, it says what changed and nothing more; shown a state, it puts every value back into
// its widgets and says nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/Formatting.h"
#include "model/SettingControls.h"
#include "widgets/MenuPicker.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"
#include "window/ControlPanel.h"
#include "tests/support/SolidImage.h"

namespace vantorel {
namespace {

// Pointers to members have no readable printed form, so the field is told by comparison. A toggle
// that is not listed still gets a text, which then fails the comparison with the expected one.
std::string toggleName(bool CaptureSettings::*member) {
  if (member == &CaptureSettings::glassHighlight) return "light bloom";
  if (member == &CaptureSettings::showBorder) return "border";
  if (member == &CaptureSettings::showTopBar) return "title bar";
  return "another toggle";
}

// Turns an action into text, so that actions and plain signals fit in one ordered list and a
// failed comparison can be read. QString::number() writes no needless decimals: 116.0 becomes
// "Padding 116", -0.5 becomes "Tilt -0.5". The row has to be an index into numberControls.
std::string describe(const DocumentAction& a) {
  if (const auto* t = std::get_if<action::SetToggle>(&a)) return toggleName(t->member) + (t->on ? " on" : " off");
  if (const auto* n = std::get_if<action::SetNumber>(&a))
    return std::string(numberControls[n->row].title) + " " + QString::number(n->value).toStdString();
  if (const auto* p = std::get_if<action::ChoosePreset>(&a)) return "preset " + title(p->preset).toStdString();
  if (const auto* b = std::get_if<action::BeginSliderGesture>(&a))
    return std::string("press ") + numberControls[b->row].title;
  if (std::holds_alternative<action::EndSliderGesture>(a)) return "release";
  if (std::holds_alternative<action::RequestImport>(a)) return "import";
  return "another action";
}

using Controls = ControlPanel::Widgets;

// Reaches through the StepSlider to the QSlider inside, which is the widget the key and mouse
// events are sent to.
QSlider* track(const Controls& w, size_t row) { return w.sliders[row].slider->slider(); }

// A panel shown a state, recording everything it says, actions and requests alike, in order.
class ControlPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Actions and signals go to the same list, so a test also sees their order and any that come
    // in excess.
    QObject::connect(&panel, &ControlPanel::actionRequested,
                     [this](const DocumentAction& a) { said.push_back(describe(a)); });
    QObject::connect(&panel, &ControlPanel::exportRequested, [this] { said.push_back("export"); });
    QObject::connect(&panel, &ControlPanel::removeRequested, [this] { said.push_back("remove"); });
    QObject::connect(&panel, &ControlPanel::autoImportToggled,
                     [this](bool on) { said.push_back(on ? "auto-import on" : "auto-import off"); });
    QObject::connect(&panel, &ControlPanel::takeScreenshotRequested, [this] { said.push_back("take screenshot"); });
    panel.resize(320, 1100);
    panel.show();
    // The drag below takes its positions from the slider's size, which is settled once the panel
    // has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  const ControlPanel::Widgets& w() const { return panel.widgets(); }

  ControlPanel panel;
  std::vector<std::string> said;
};

TEST_F(ControlPanelTest, EachControlSaysWhatTheUserChanged) {
  DocumentState loaded;
  // With an image loaded the export button is enabled and the remove button visible; without one
  // those two cases would have nothing to press.
  loaded.sourceImage = solidImage(40, 30, Qt::gray);
  const ControlPanel::Capture capture{.autoImporting = false, .screenshotsAvailable = true};
  struct Case {
    const char* name;
    std::function<void(const Controls&)> drive;
    std::vector<std::string> said;
  };
  // The expected texts start from the defaults that showState() puts back. The three appearance
  // switches are on, so one press says off. Padding pages from 96 to 116, a step of 20, and tilt
  // moves from 0 to -0.5. Keys give just the new value, while a drag is framed by press and
  // release.
  const Case cases[] = {
      {"light bloom", [](const Controls& w) { QTest::mouseClick(w.lightBloom, Qt::LeftButton); }, {"light bloom off"}},
      {"border", [](const Controls& w) { QTest::mouseClick(w.border, Qt::LeftButton); }, {"border off"}},
      {"title bar", [](const Controls& w) { QTest::keyClick(w.titleBar, Qt::Key_Space); }, {"title bar off"}},
      {"auto-import", [](const Controls& w) { QTest::mouseClick(w.autoImport, Qt::LeftButton); }, {"auto-import on"}},
      {"padding paged up", [](const Controls& w) { QTest::keyClick(track(w, 0), Qt::Key_PageUp); }, {"Padding 116"}},
      {"tilt stepped left", [](const Controls& w) { QTest::keyClick(track(w, 3), Qt::Key_Left); }, {"Tilt -0.5"}},
      {"corners dragged", [](const Controls& w) {
         // Corners run from 0 to 60, so a press in the middle gives 30. The move goes 40 pixels
         // past the right end and stops at 60, and the release at the same place adds no further
         // value.
         QSlider* s = track(w, 1);
         const int y = s->height() / 2;
         QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() / 2, y));  // the handle jumps there
         QTest::mouseMove(s, QPoint(s->width() + 40, y));
         QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() + 40, y));
       }, {"press Corners", "Corners 30", "Corners 60", "release"}},
      {"preset", [](const Controls& w) { QTest::keyClick(w.presetPicker->menu(), Qt::Key_Down); },
       {"preset " + title(allCanvasPresets[1]).toStdString()}},
      {"import", [](const Controls& w) { QTest::mouseClick(w.importButton, Qt::LeftButton); }, {"import"}},
      {"take screenshot", [](const Controls& w) { QTest::mouseClick(w.takeScreenshot, Qt::LeftButton); },
       {"take screenshot"}},
      {"export", [](const Controls& w) { QTest::mouseClick(w.exportButton, Qt::LeftButton); }, {"export"}},
      {"remove", [](const Controls& w) { QTest::keyClick(w.removeButton, Qt::Key_Space); }, {"remove"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.showState(loaded, capture);  // each case starts from the same widgets
    // Cleared after showState(), so the list holds what the driving alone caused. That showState()
    // itself says nothing is left to the next test.
    said.clear();
    c.drive(w());
    EXPECT_EQ(said, c.said);
  }
  // Without a screenshot nothing can be exported, and without a portal nothing taken.
  panel.showState(DocumentState{}, ControlPanel::Capture{});
  said.clear();
  // Both buttons are disabled now, and a disabled widget ignores the click.
  QTest::mouseClick(w().exportButton, Qt::LeftButton);
  QTest::mouseClick(w().takeScreenshot, Qt::LeftButton);
  EXPECT_TRUE(said.empty());
}

TEST_F(ControlPanelTest, ShowingAStatePutsEveryValueBackSilently) {
  DocumentState changed;
  changed.sourceImage = solidImage(40, 30, Qt::gray);
  changed.settings.padding = 150;
  changed.settings.cornerRadius = 0;
  changed.settings.shadowRadius = 70;
  changed.settings.rotation = -3.5;
  changed.settings.showBorder = false;
  changed.settings.glassHighlight = false;
  changed.selectedPreset = allCanvasPresets[4];
  // Every value away from its default, then back again as undo would bring it.
  const std::pair<DocumentState, ControlPanel::Capture> shown[] = {
      {changed, {.autoImporting = true, .screenshotsAvailable = false}},
      {DocumentState{}, {.autoImporting = false, .screenshotsAvailable = true}}};
  // The changed state comes first, so on the second pass the defaults match only if showState()
  // really puts them back.
  for (const auto& [state, capture] : shown) {
    const bool loaded = state.sourceImage.has_value();
    SCOPED_TRACE(loaded ? "changed" : "defaults");
    panel.showState(state, capture);
    for (size_t row = 0; row < numberControls.size(); ++row) {
      const double value = state.settings.*numberControls[row].member;
      // A QSlider counts in whole numbers, so -3.5 comes back right only if the StepSlider
      // converts its half steps without loss.
      EXPECT_EQ(w().sliders[row].slider->value(), value) << numberControls[row].title;
      EXPECT_EQ(w().sliders[row].valueText->text(), formatNumber(value, numberControls[row].fractionDigits));
    }
    EXPECT_EQ(w().lightBloom->isChecked(), state.settings.glassHighlight);
    EXPECT_EQ(w().border->isChecked(), state.settings.showBorder);
    EXPECT_EQ(w().titleBar->isChecked(), state.settings.showTopBar);
    // Rests on the picker listing the presets in the order of the enum.
    EXPECT_EQ(w().presetPicker->currentIndex(), int(state.selectedPreset));
    EXPECT_EQ(w().autoImport->isChecked(), capture.autoImporting);
    EXPECT_EQ(w().takeScreenshot->isEnabled(), capture.screenshotsAvailable);
    EXPECT_EQ(w().exportButton->isEnabled(), loaded);
    EXPECT_EQ(w().removeButton->isVisible(), loaded);
    EXPECT_EQ(w().importButton->text(), QString(loaded ? "Replace Screenshot" : "Import Screenshot"));
  }
  // The list is not cleared between the two states, so this covers both. A widget that reported a
  // value set by the program would leave an entry such as "Padding 150".
  EXPECT_EQ(said, std::vector<std::string>{});
}

}  // namespace
}  // namespace vantorel
