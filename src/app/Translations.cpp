#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vantorel {

Translations::Translations(const QLocale& locale) {
  // "qt" is Qt's catalogue of catalogues: it pulls in qtbase and the other modules' texts.
  qtLoaded_ = qt_.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
              QCoreApplication::installTranslator(&qt_);
  appLoaded_ = app_.load(locale, QStringLiteral("vantorel"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
               QCoreApplication::installTranslator(&app_);
}

Translations::~Translations() {
  if (appLoaded_) QCoreApplication::removeTranslator(&app_);
  if (qtLoaded_) QCoreApplication::removeTranslator(&qt_);
}

}  // namespace vantorel
