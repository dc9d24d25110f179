/*
 * Drives a document store through its actions and checks the resulting state, the effects it
 * returns and the undo history. Actions go through a Driver, which stamps each with an invented
 * time, so that the rules about pauses can be tested exactly and without waiting. Each test has
 * its own Driver and therefore its own store and history. The grouping of number changes into undo
 * steps is covered by a parameterised test that replays a table of short scripts.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "model/DocumentStore.h"
#include "model/SettingControls.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// Counts from the clock's epoch instead of reading the clock, so a test can land exactly on a time
// limit.
EditHistory::Clock::time_point at(std::chrono::milliseconds ms) { return EditHistory::Clock::time_point{} + ms; }

// Two calls with the same width give equal pixels but separate images with different cache keys,
// which is how the tests tell one screenshot from another.
QImage screenshot(int width) {
  QImage image(width, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkCyan);
  return image;
}

// A store driven by actions one millisecond apart unless told otherwise.
struct Driver {
  DocumentStore store;
  std::chrono::milliseconds now{0};

  // Time moves on before the dispatch, so `after` is the pause since the previous action, and the
  // first action by default happens at 1 ms.
  std::vector<DocumentEffect> operator()(const DocumentAction& action, std::chrono::milliseconds after = 1ms) {
    now += after;
    return store.dispatch(action, at(now));
  }
  const DocumentState& state() const { return store.state(); }
  // Undoes until the history is empty and returns the number of steps taken. The store is left at
  // its oldest recorded state, with the undone steps still there to redo.
  int undoAll() {
    int steps = 0;
    // Bounded, so a fault that makes undo record a step fails instead of hanging.
    while (store.history().canUndo() && steps < 100) {
      (void)(*this)(action::Undo{});
      ++steps;
    }
    return steps;
  }
};

// Actions name a control by its index in the table, so reordering numberControls means updating
// these two.
constexpr size_t padding = 0;  // the rows of numberControls used here
constexpr size_t tilt = 3;

TEST(DocumentStore, UndoAndRedoStepThroughScreenshotSettingsAndPreset) {
  Driver d;
  const QImage first = screenshot(100), second = screenshot(100);  // equal pixels, two screenshots
  (void)d(action::AdoptScreenshot{first});
  (void)d(action::SetToggle{&CaptureSettings::showBorder, false});
  (void)d(action::ChoosePreset{CanvasPreset::mint});
  (void)d(action::AdoptScreenshot{second});
  // A copy, since the undos below change the store's own state.
  const DocumentState last = d.state();

  (void)d(action::Undo{});
  // Comparing pixels would pass for either screenshot; the cache key shows that the first one is
  // back, and so that adopting an equal-looking image was recorded as a step.
  EXPECT_EQ(d.state().sourceImage->cacheKey(), first.cacheKey());
  EXPECT_EQ(d.state().selectedPreset, CanvasPreset::mint);
  (void)d(action::Undo{});
  EXPECT_EQ(d.state().selectedPreset, CanvasPreset::aurora);
  EXPECT_EQ(d.state().settings.background, background(CanvasPreset::aurora));  // back with its preset
  EXPECT_FALSE(d.state().settings.showBorder);
  (void)d(action::Undo{});
  EXPECT_TRUE(d.state().settings.showBorder);
  (void)d(action::Undo{});
  EXPECT_FALSE(d.state().sourceImage);
  EXPECT_FALSE(d.store.history().canUndo());

  // One redo for each of the four edits: adopt, toggle, preset, adopt.
  for (int i = 0; i < 4; ++i) (void)d(action::Redo{});
  EXPECT_EQ(d.state(), last);
  EXPECT_FALSE(d.store.history().canRedo());

  // A new edit after undoing drops the steps that were undone.
  (void)d(action::Undo{});
  (void)d(action::SetToggle{&CaptureSettings::showTopBar, false});
  EXPECT_FALSE(d.store.history().canRedo());
}

// One scripted input. The defaults keep the table below short: {.value = 97} sets padding to 97,
// 100 ms after the step before. A press uses only the row and the pause, a release only the pause.
struct Step {
  enum Kind { set, press, release } kind = set;
  size_t row = padding;
  double value = 0;
  std::chrono::milliseconds after = 100ms;  // since the step before
};

struct CoalescingCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  std::vector<Step> steps;
  int undoSteps;
};

class Coalescing : public ::testing::TestWithParam<CoalescingCase> {};

TEST_P(Coalescing, OneUndoStepPerGestureOrBurst) {
  Driver d;
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::set: (void)d(action::SetNumber{step.row, step.value}, step.after); break;
      case Step::press: (void)d(action::BeginSliderGesture{step.row}, step.after); break;
      case Step::release: (void)d(action::EndSliderGesture{}, step.after); break;
    }
  }
  EXPECT_EQ(d.undoAll(), GetParam().undoSteps);
  // Counting steps is not enough: a merged step must lead back to the value before its first
  // change. After 97, 98 and 99 the single undo has to give 96, not 98.
  EXPECT_EQ(d.state().settings, CaptureSettings{});
}

constexpr auto gap = EditHistory::burstGap;
// The pause is measured from the previous change, not from the start of the burst, and the limit
// is inclusive: changes at 100 ms, 100 ms + gap and 100 ms + 2 gap make one step, while a pause of
// gap + 1 ms makes two. Between press and release the pause does not count, and neither of the two
// adds a step of its own.
INSTANTIATE_TEST_SUITE_P(
    DocumentStore, Coalescing,
    ::testing::Values(
        CoalescingCase{"KeyStepsWithinTheGap", {{.value = 97}, {.value = 98, .after = gap}, {.value = 99, .after = gap}}, 1},
        CoalescingCase{"KeyStepsAfterAPause", {{.value = 97}, {.value = 98, .after = gap + 1ms}}, 2},
        CoalescingCase{"AnotherRowEndsTheBurst", {{.value = 97}, {.row = tilt, .value = 1}, {.value = 98}}, 3},
        CoalescingCase{"AHeldDragHowEverLongItPauses",
                       {{.kind = Step::press}, {.value = 100}, {.value = 140, .after = 5 * gap}, {.kind = Step::release}},
                       1},
        CoalescingCase{"APressAfterKeyStepsStartsANewStep",
                       {{.value = 97}, {.kind = Step::press}, {.value = 120}, {.kind = Step::release}},
                       2},
        CoalescingCase{"AKeyStepAfterReleaseStartsANewStep",
                       {{.kind = Step::press}, {.value = 120}, {.kind = Step::release}, {.value = 121}},
                       2},
        CoalescingCase{"ARowOutsideTheTableChangesNothing", {{.row = numberControls.size(), .value = 5}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentStore, AnUndoEndsTheBurst) {
  Driver d;
  (void)d(action::SetNumber{padding, 97});
  (void)d(action::SetNumber{padding, 98});
  (void)d(action::Undo{});
  (void)d(action::SetNumber{padding, 99});  // at once, but after an undo: its own step
  (void)d(action::Undo{});
  // 97 and 98 form one step, so the first undo gives 96. The change to 99 must then record 96 as
  // its own starting point for the second undo to return there.
  EXPECT_EQ(d.state().settings.padding, CaptureSettings{}.padding);
}

TEST(DocumentStore, ANewPresetBringsItsBackgroundAndNothingElse) {
  Driver d;
  (void)d(action::SetNumber{padding, 150});
  (void)d(action::ChoosePreset{CanvasPreset::ocean});
  CaptureSettings expected{.background = background(CanvasPreset::ocean), .padding = 150};
  EXPECT_EQ(d.state().settings, expected);

  // Choosing the selected preset again is no change and no step.
  (void)d(action::ChoosePreset{CanvasPreset::ocean});
  // The two steps are the padding and the first choice of ocean. This also rewinds the store to
  // its start, which the two redos below rely on.
  EXPECT_EQ(d.undoAll(), 2);

  // Undo and redo bring preset and background back together.
  (void)d(action::Redo{});
  (void)d(action::Redo{});
  EXPECT_EQ(d.state().selectedPreset, CanvasPreset::ocean);
  EXPECT_EQ(d.state().settings, expected);
}

TEST(DocumentStore, ResetToDefaultsIsOneStepAndKeepsTheScreenshot) {
  Driver d;
  const QImage shot = screenshot(100);
  (void)d(action::AdoptScreenshot{shot});
  // The check looks at settings and preset only: an adopted screenshot does not count as a
  // departure from the defaults.
  EXPECT_TRUE(atDefaults(d.state()));
  (void)d(action::ResetToDefaults{});  // nothing to reset: no step
  (void)d(action::ChoosePreset{CanvasPreset::graphite});
  (void)d(action::SetNumber{tilt, -2.5});
  (void)d(action::SetToggle{&CaptureSettings::glassHighlight, false});
  const DocumentState edited = d.state();
  EXPECT_FALSE(atDefaults(edited));

  (void)d(action::ResetToDefaults{});
  EXPECT_TRUE(atDefaults(d.state()));
  EXPECT_EQ(d.state().sourceImage->cacheKey(), shot.cacheKey());
  (void)d(action::Undo{});
  EXPECT_EQ(d.state(), edited);
  // Adopt, preset, tilt and toggle remain. The effective reset has just been undone, and the
  // earlier one changed nothing and so left no step.
  EXPECT_EQ(d.undoAll(), 4);
}

TEST(DocumentStore, DialogRequestsComeBackAsEffectsAndAreNoUndoSteps) {
  Driver d;
  using Effects = std::vector<DocumentEffect>;
  EXPECT_EQ(d(action::RequestExport{"png"}), Effects{});  // nothing to export while Empty
  EXPECT_FALSE(d.state().showingExporter);

  // The store does not open the dialog itself: it returns an effect asking for it and sets a flag.
  // While the flag is set a second request yields no effect; dismissing clears it.
  EXPECT_EQ(d(action::RequestImport{}), Effects{effect::PresentOpenDialog{}});
  EXPECT_TRUE(d.state().showingImporter);
  EXPECT_EQ(d(action::RequestImport{}), Effects{});  // the dialog is already up
  (void)d(action::DismissImporter{});
  EXPECT_FALSE(d.state().showingImporter);

  (void)d(action::OpenScreenshot{screenshot(100)});
  EXPECT_EQ(d(action::RequestExport{"first"}), Effects{effect::PresentSaveDialog{}});
  EXPECT_TRUE(d.state().showingExporter);
  EXPECT_EQ(d.state().exportPicture, "first");
  (void)d(action::DismissExporter{});
  EXPECT_FALSE(d.state().showingExporter);
  EXPECT_EQ(d.state().exportPicture, "first");  // kept for the write that follows the answer
  (void)d(action::SetPreviewAsExported{true});
  EXPECT_TRUE(d.state().previewAsExported);
  EXPECT_FALSE(d.store.history().canUndo());
}

TEST(DocumentStore, RemovingTheScreenshotIsUndoableAndOpeningOneIsNot) {
  Driver d;
  const QImage opened = screenshot(100);
  (void)d(action::SetNumber{padding, 40});
  (void)d(action::OpenScreenshot{opened});  // the window's first screenshot: no step back to Empty
  // Opening also discards the padding step recorded just before, yet the padding itself stays at
  // 40, as checked below.
  EXPECT_FALSE(d.store.history().canUndo());

  (void)d(action::RemoveScreenshot{});
  EXPECT_FALSE(d.state().sourceImage);
  EXPECT_EQ(d.state().settings.padding, 40);
  (void)d(action::RemoveScreenshot{});  // nothing left to remove: no step
  // Only the first removal left a step, and undoing it brings back the very image that was opened.
  EXPECT_EQ(d.undoAll(), 1);
  EXPECT_EQ(d.state().sourceImage->cacheKey(), opened.cacheKey());
}

}  // namespace
}  // namespace vantorel
