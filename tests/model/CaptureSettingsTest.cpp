/*
 * Pins down the values that the settings model hands out: the defaults, the six presets with their
 * names and colours, and the table of number controls. Nothing is painted and no state passes
 * between the tests. The defaults and preset names are compared with literals written here, so
 * changing one means changing both places. The last test joins the two headers by reading each
 * control's field out of default settings through its member pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>

#include "model/CaptureSettings.h"
#include "model/SettingControls.h"

namespace vantorel {
namespace {

TEST(CaptureSettings, DefaultsMatchAuroraAndListedValues) {
  const CaptureSettings defaults;
  EXPECT_EQ(defaults.background, background(CanvasPreset::aurora));
  EXPECT_EQ(defaults.padding, 96);
  EXPECT_EQ(defaults.cornerRadius, 22);
  EXPECT_EQ(defaults.shadowRadius, 34);
  EXPECT_EQ(defaults.rotation, 0);
  EXPECT_TRUE(defaults.showBorder && defaults.showTopBar && defaults.glassHighlight);
  EXPECT_EQ(defaults, CaptureSettings{.background = background(CanvasPreset::aurora)});
  // The positional form fixes the order of the fields too: were padding and cornerRadius swapped
  // in the struct, 96 would land in the radius and the comparison would fail.
  EXPECT_EQ(defaults, (CaptureSettings{background(CanvasPreset::aurora), 96, 22, 34, 0, true, true, true}));
}

TEST(CaptureSettings, EqualityIsFieldByField) {
  CaptureSettings a, b;
  b.rotation = 0.5;
  EXPECT_NE(a, b);
  b.rotation = 0;
  EXPECT_EQ(a, b);

  auto reversed = background(CanvasPreset::aurora);
  std::reverse(reversed.colors.begin(), reversed.colors.end());
  EXPECT_NE(a, CaptureSettings{.background = reversed});

  // NaN is unequal to itself, so settings that hold one differ even from themselves; a bytewise
  // comparison would call them equal.
  CaptureSettings nan{.padding = std::nan("")};
  EXPECT_NE(nan, nan);
}

TEST(CaptureSettings, AcceptsOutOfRangeValuesAndReplacesBackgroundOnly) {
  // Values are stored as given, neither clamped nor wrapped: 400 stays 400 and does not become 40.
  CaptureSettings s{.padding = -10, .rotation = 400};
  EXPECT_EQ(s.padding, -10);
  EXPECT_EQ(s.rotation, 400);

  CaptureSettings changed = s;
  changed.background = background(CanvasPreset::graphite);
  changed.background = s.background;
  // Putting the old background back restores equality, so the two assignments disturbed no other
  // field.
  EXPECT_EQ(changed, s);
  changed.background = background(CanvasPreset::graphite);
  EXPECT_EQ(changed.padding, s.padding);
  EXPECT_EQ(changed.showTopBar, s.showTopBar);
}

TEST(CanvasPreset, CasesRawValuesAndTitles) {
  struct Row { CanvasPreset preset; const char* raw; const char* title; };
  const Row rows[] = {{CanvasPreset::aurora, "aurora", "Aurora"},     {CanvasPreset::sunset, "sunset", "Sunset"},
                      {CanvasPreset::mint, "mint", "Mint"},           {CanvasPreset::graphite, "graphite", "Graphite"},
                      {CanvasPreset::paper, "paper", "Paper"},        {CanvasPreset::ocean, "ocean", "Ocean"}};
  // An ASSERT, because the loop below indexes six entries and must not run on a shorter table.
  ASSERT_EQ(allCanvasPresets.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(allCanvasPresets[i], rows[i].preset);
    EXPECT_EQ(rawValue(rows[i].preset), rows[i].raw);
    EXPECT_EQ(id(rows[i].preset), rows[i].raw);
    EXPECT_EQ(title(rows[i].preset), QString::fromLatin1(rows[i].title));
    EXPECT_EQ(canvasPresetFromRawValue(rows[i].raw), rows[i].preset);
    EXPECT_EQ(std::hash<CanvasPreset>{}(rows[i].preset), std::hash<std::string_view>{}(rows[i].raw));
  }
  // The lookup is case-sensitive and answers an unknown name with nullopt, not with a fallback
  // preset.
  EXPECT_EQ(canvasPresetFromRawValue("Mint"), std::nullopt);
  EXPECT_EQ(canvasPresetFromRawValue(""), std::nullopt);
}

TEST(CanvasPreset, BackgroundsHoldThreeOpaqueColours) {
  EXPECT_EQ(background(CanvasPreset::paper), background(CanvasPreset::paper));
  EXPECT_NE(background(CanvasPreset::paper), background(CanvasPreset::aurora));
  EXPECT_EQ(background(CanvasPreset::ocean).colors,
            (std::vector<Color>{{0.03, 0.45, 0.63}, {0.36, 0.82, 0.77}, {0.03, 0.18, 0.33}}));
  std::unordered_set<CanvasPreset> seen;
  for (CanvasPreset preset : allCanvasPresets) {
    const auto colors = background(preset).colors;
    ASSERT_EQ(colors.size(), 3u);
    for (const Color& c : colors) EXPECT_EQ(c.opacity, 1);
    seen.insert(preset);
  }
  EXPECT_EQ(seen.size(), 6u);
}

// The window starts from the defaults and the panel's sliders can only show values on their
// grids, so a row whose range or step misses its default would show a value it cannot return to.
TEST(NumberControls, DefaultsLieOnTheirGridsAndEachRowIsDistinct) {
  const CaptureSettings defaults;
  std::unordered_set<std::string> names, titles;
  std::unordered_set<const void*> seen;
  for (const NumberControl& control : numberControls) {
    SCOPED_TRACE(control.title);
    const double value = defaults.*control.member;
    EXPECT_GE(value, control.lower);
    EXPECT_LE(value, control.upper);
    // The default must be a whole number of steps above the lower bound: 22 on a grid from 0 by 4
    // would give 5.5 and fail.
    const double steps = (value - control.lower) / control.step;
    EXPECT_EQ(steps, std::round(steps));
    EXPECT_EQ(control.fractionDigits, control.step < 1 ? 1 : 0);
    names.insert(control.optionName);
    titles.insert(control.title);
    // Addresses within the one defaults object identify fields, so two rows driving the same field
    // would collapse into one entry.
    seen.insert(&(defaults.*control.member));
  }
  EXPECT_EQ(names.size(), numberControls.size());
  EXPECT_EQ(titles.size(), numberControls.size());
  EXPECT_EQ(seen.size(), numberControls.size());
}

}  // namespace
}  // namespace vantorel
