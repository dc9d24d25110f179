#pragma once
#include <QLocale>
#include <QString>

namespace vantorel {

// value in the given locale with exactly fractionDigits digits after the separator.
[[nodiscard]] QString formatNumber(double value, int fractionDigits, const QLocale& locale = QLocale());

}  // namespace vantorel
