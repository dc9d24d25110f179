#pragma once
// The toolkit's text styles mapped once onto the system font.
#include <QFont>

namespace vantorel::fonts {

[[nodiscard]] QFont headline();
[[nodiscard]] QFont body();
[[nodiscard]] QFont callout();
[[nodiscard]] QFont footnote();
// The brand title: size in points, semibold, rounded where the system has a rounded face.
[[nodiscard]] QFont roundedTitle(double pointSize);

}  // namespace vantorel::fonts
