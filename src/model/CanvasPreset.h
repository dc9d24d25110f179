#pragma once
// The six named background gradients.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include <QString>

#include "model/CanvasBackground.h"

namespace vantorel {

enum class CanvasPreset { aurora, sunset, mint, graphite, paper, ocean };

// Declaration order: the picker's menu order.
inline constexpr std::array<CanvasPreset, 6> allCanvasPresets = {
    CanvasPreset::aurora, CanvasPreset::sunset, CanvasPreset::mint,
    CanvasPreset::graphite, CanvasPreset::paper, CanvasPreset::ocean};

[[nodiscard]] std::string_view rawValue(CanvasPreset preset);
[[nodiscard]] inline std::string_view id(CanvasPreset preset) { return rawValue(preset); }
// Shown verbatim in the picker, never looked up for translation.
[[nodiscard]] QString title(CanvasPreset preset);
// Exact, case-sensitive match of the raw value.
[[nodiscard]] std::optional<CanvasPreset> canvasPresetFromRawValue(std::string_view raw);
// A fresh value on every call; equal calls give equal values.
[[nodiscard]] CanvasBackground background(CanvasPreset preset);

}  // namespace vantorel

template <>
struct std::hash<vantorel::CanvasPreset> {
  size_t operator()(vantorel::CanvasPreset preset) const noexcept {
    return std::hash<std::string_view>{}(vantorel::rawValue(preset));
  }
};
