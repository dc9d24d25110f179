/*
 * Keeps the presets' names and colours in one constant table; the accessors read a preset's row
 * through entry(), and the reverse lookup compares raw values preset by preset.
 */
#include "model/CanvasPreset.h"

namespace vantorel {
namespace {

struct PresetEntry {
  std::string_view raw;
  const char* title;
  Color colors[3];
};

// Rows must stay in the enum's declaration order, since entry() uses the enumerator's number as
// the index: mint is 2 and reads the third row.
constexpr PresetEntry entries[] = {
    {"aurora", "Aurora", {{0.93, 0.97, 1.00}, {0.48, 0.78, 0.92}, {0.92, 0.47, 0.54}}},
    {"sunset", "Sunset", {{0.97, 0.38, 0.31}, {0.99, 0.78, 0.41}, {0.24, 0.26, 0.67}}},
    {"mint", "Mint", {{0.30, 0.76, 0.64}, {0.86, 0.96, 0.71}, {0.17, 0.48, 0.56}}},
    {"graphite", "Graphite", {{0.12, 0.13, 0.15}, {0.34, 0.36, 0.40}, {0.04, 0.04, 0.05}}},
    {"paper", "Paper", {{0.93, 0.91, 0.86}, {0.78, 0.86, 0.88}, {0.95, 0.68, 0.55}}},
    {"ocean", "Ocean", {{0.03, 0.45, 0.63}, {0.36, 0.82, 0.77}, {0.03, 0.18, 0.33}}},
};

const PresetEntry& entry(CanvasPreset preset) { return entries[static_cast<int>(preset)]; }

}  // namespace

std::string_view rawValue(CanvasPreset preset) { return entry(preset).raw; }

QString title(CanvasPreset preset) { return QString::fromLatin1(entry(preset).title); }

// Searches allCanvasPresets rather than the table, so a preset missing from that array would not
// be found; unmatched text gives nullopt.
std::optional<CanvasPreset> canvasPresetFromRawValue(std::string_view raw) {
  for (CanvasPreset preset : allCanvasPresets) {
    if (rawValue(preset) == raw) return preset;
  }
  return std::nullopt;
}

CanvasBackground background(CanvasPreset preset) {
  const auto& colors = entry(preset).colors;
  return CanvasBackground{{colors[0], colors[1], colors[2]}};
}

}  // namespace vantorel
