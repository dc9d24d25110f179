#pragma once
// The composed picture's look: the constants its layers are drawn with (lengths in points).
namespace vantorel::canvaslook {

inline constexpr double canvasCornerRadius = 28;

inline constexpr double bloomABlur = 90;
inline constexpr double bloomBBlur = 120;
inline constexpr double bloomAOpacity = 0.24;  // white
inline constexpr double bloomBOpacity = 0.12;  // black

inline constexpr double shadowOpacity = 0.24;
inline constexpr double shadowDrop = 0.45;  // of the shadow radius, downwards before the tilt
inline constexpr double borderOpacity = 0.42;
inline constexpr double titleBarShade = 0.08;

// Thin material: what lies behind the plate, blurred, a little more saturated and washed with
// white, so the card reads as frosted glass lit by the background.
inline constexpr double materialBlur = 30;
inline constexpr double materialWhite = 0.36;
inline constexpr double materialSaturation = 1.25;

}  // namespace vantorel::canvaslook
