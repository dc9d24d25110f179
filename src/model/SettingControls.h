#pragma once
// The adjustable numbers of CaptureSettings, one row each, in the panel's order. The panel's
// slider rows, their value texts, vantorel-compose's options and the tests all read this table,
// so a new number setting is one more row here.
#include <array>

#include "model/CaptureSettings.h"

namespace vantorel {

struct NumberControl {
  double CaptureSettings::*member;
  const char* title;       // the slider row's title, shown verbatim (never translated)
  double lower;            // closed range: both bounds can be set
  double upper;
  double step;             // values lie on lower + k × step
  int fractionDigits;      // of the value text: 1 for a step below 1, else 0
  const char* optionName;  // vantorel-compose --<optionName>
  const char* optionHelp;  // what the option sets, for --help
};

inline constexpr std::array<NumberControl, 4> numberControls = {{
    {&CaptureSettings::padding, "Padding", 24, 220, 1, 0, "padding", "frosted padding in points"},
    {&CaptureSettings::cornerRadius, "Corners", 0, 60, 1, 0, "corners", "corner radius in points"},
    {&CaptureSettings::shadowRadius, "Shadow", 0, 70, 1, 0, "shadow", "shadow radius in points"},
    {&CaptureSettings::rotation, "Tilt", -8, 8, 0.5, 1, "tilt", "clockwise tilt in degrees"},
}};

}  // namespace vantorel
