#pragma once
// The toolkit's text styles mapped once onto the system font. Sizes are given in the toolkit's
// points (one point per logical pixel) and scaled with the user's system font size, so a desktop
// set to larger text gets larger controls too.
#include <QFont>
#include <QString>

namespace vantorel::fonts {

[[nodiscard]] QFont headline();  // 13 points, semibold
[[nodiscard]] QFont body();      // 13 points
[[nodiscard]] QFont callout();   // 12 points
[[nodiscard]] QFont footnote();  // 10 points
// The brand title: size in points, semibold, rounded where the system has a rounded face.
[[nodiscard]] QFont roundedTitle(double pointSize);

// The rounded family roundedTitle uses, or an empty string when the system has none.
[[nodiscard]] QString roundedFamily();

}  // namespace vantorel::fonts
