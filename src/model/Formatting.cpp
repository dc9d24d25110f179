#include "model/Formatting.h"

namespace vantorel {

QString formatNumber(double value, int fractionDigits, const QLocale& locale) {
  QString text = locale.toString(value, 'f', fractionDigits);
  // Rounding can leave "-0" for values just below zero; the number shown is zero.
  const QString negativeZero = locale.negativeSign() + locale.toString(0.0, 'f', fractionDigits);
  if (text == negativeZero) text = locale.toString(0.0, 'f', fractionDigits);
  return text;
}

}  // namespace vantorel
