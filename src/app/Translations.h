#pragma once
// The user's language for every text: Qt's own (dialog buttons, file dialog labels, key names in
// shortcuts) from the system's Qt catalogues, and the window's localizable texts from the
// catalogues built into the application. Verbatim texts never go through either.
#include <QLocale>
#include <QTranslator>

namespace vantorel {

class Translations {
 public:
  // Installs both catalogues for locale's languages (most preferred first) into the running
  // application. A language without a catalogue leaves those texts as written.
  explicit Translations(const QLocale& locale = QLocale());
  ~Translations();  // removes them again
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  bool hasQtTexts() const { return qtLoaded_; }
  bool hasApplicationTexts() const { return appLoaded_; }

 private:
  QTranslator qt_;
  QTranslator app_;
  bool qtLoaded_ = false;
  bool appLoaded_ = false;
};

}  // namespace vantorel
