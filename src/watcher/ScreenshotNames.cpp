#include "watcher/ScreenshotNames.h"

#include <array>
#include <bitset>
#include <memory>

namespace vantorel {
namespace {

// Read from the tools' own translation catalogues as Debian 12 ships them:
//   GNOME Shell 43          file "Screenshot from %s", folder "Screenshots" inside Pictures
//   GNOME Screenshot 41     file "Screenshot from %s.%s"
//   Xfce Screenshooter 1.10 file "Screenshot" + "_%Y-%m-%d_%H-%M-%S"
// Two tools need no row: KDE Spectacle 22.12 names its files "Screenshot_%Y%M%D_%H%m%S" in every
// language, which "screenshot" already matches; flameshot 12.1 names them by date alone
// ("%F_%H-%M"), with no word a name rule could look for.
// A word is the part of a file name that every tool of that language shares, where they agree;
// where they differ, each tool's word is listed.
struct Language {
  const char* tag;
  std::array<const char*, 3> words;  // as the tools spell them; lower-cased when read
  const char* folder;                // GNOME Shell's "Screenshots", or nullptr where untranslated
};

constexpr Language languages[] = {
    {"de", {"Bildschirmfoto"}, "Bildschirmfotos"},
    // GNOME writes the typographic apostrophe; older catalogues and other tools the plain one.
    {"fr", {"Capture d’écran", "Capture d'écran"}, "Captures d’écran"},
    // GNOME Shell "Captura desde %s"; GNOME Screenshot and Xfce "Captura de pantalla".
    {"es", {"Captura de pantalla", "Captura desde"}, "Capturas de pantalla"},
    {"pt", {"Captura de ecrã"}, "Capturas de ecrã"},
    {"pt_BR", {"Captura de tela"}, "Capturas de tela"},
    // GNOME "Schermata del %s"; Xfce "Istantanea".
    {"it", {"Schermata", "Istantanea"}, "Schermate"},
    {"nl", {"Schermafdruk"}, "Schermafdrukken"},
    // GNOME "Zrzut ekranu z %s"; Xfce "Przechwycenie obrazu ekranu".
    {"pl", {"Zrzut ekranu", "Przechwycenie obrazu ekranu"}, "Zrzuty ekranu"},
    {"cs", {"Snímek obrazovky"}, "Snímky obrazovky"},
    {"sk", {"Snímka obrazovky"}, "Snímky obrazovky"},
    {"sv", {"Skärmbild"}, "Skärmbilder"},
    {"da", {"Skærmbillede"}, "Skærmbilleder"},
    {"nb", {"Skjermbilde"}, nullptr},
    {"fi", {"Kuvakaappaus"}, "Kuvakaappaukset"},
    {"hu", {"Képernyőkép"}, "Képernyőképek"},
    {"tr", {"Ekran Görüntüsü"}, "Ekran Görüntüleri"},
    // GNOME Shell and Xfce "Στιγμιότυπο οθόνης"; GNOME Screenshot "Στιγμιότυπο από %s".
    {"el", {"Στιγμιότυπο"}, "Στιγμιότυπα οθόνης"},
    {"ru", {"Снимок экрана"}, "Снимки экрана"},
    // GNOME "Знімок екрана"; Xfce "Знімок екрану".
    {"uk", {"Знімок екран"}, "Знімки екрана"},
    {"he", {"צילום מסך"}, "צילומי מסך"},
    // GNOME's file names stay "Screenshot from %s" here; Xfce and the folder are translated.
    {"ja", {"スクリーンショット"}, "スクリーンショット"},
    // GNOME Shell and Xfce "截图"; GNOME Screenshot "屏幕截图".
    {"zh_CN", {"截图"}, "截图"},
    // GNOME Shell and Xfce "螢幕快照"; GNOME Screenshot "螢幕擷圖".
    {"zh_TW", {"螢幕快照", "螢幕擷圖"}, "螢幕快照"},
    {"ko", {"스크린샷"}, "스크린샷"},
    {"id", {"Cuplikan layar"}, "Cuplikan Layar"},
    // GNOME Shell "Chụp màn hình từ %s"; Xfce "Ảnh chụp màn hình".
    {"vi", {"Chụp màn hình"}, "Chụp màn hình"},
};

}  // namespace

const QStringList& screenshotNameKeywords() {
  static const QStringList keywords = [] {
    // The names of the platform's own tool, first and in this order.
    QStringList list = {QStringLiteral("screenshot"), QStringLiteral("截屏"), QStringLiteral("屏幕快照")};
    for (const Language& language : languages)
      for (const char* word : language.words)
        if (word) {
          const QString lowered = QString::fromUtf8(word).toLower();
          if (!list.contains(lowered)) list << lowered;
        }
    return list;
  }();
  return keywords;
}

bool containsScreenshotKeyword(QStringView lowered) {
  // Which UTF-16 units start a keyword: most characters of a name start none, and are passed
  // over with one bit test.
  static const auto starts = [] {
    auto bits = std::make_unique<std::bitset<65536>>();
    for (const QString& keyword : screenshotNameKeywords()) bits->set(keyword.front().unicode());
    return bits;
  }();
  const QStringList& keywords = screenshotNameKeywords();
  for (qsizetype i = 0; i < lowered.size(); ++i) {
    const QChar first = lowered[i];
    if (!starts->test(first.unicode())) continue;
    const QStringView rest = lowered.sliced(i);
    for (const QString& keyword : keywords)
      if (keyword.front() == first && rest.startsWith(keyword)) return true;
  }
  return false;
}

const QStringList& screenshotFolderNames() {
  static const QStringList names = [] {
    QStringList list = {QStringLiteral("Screenshots")};
    for (const Language& language : languages)
      if (language.folder && !list.contains(QString::fromUtf8(language.folder)))
        list << QString::fromUtf8(language.folder);
    return list;
  }();
  return names;
}

}  // namespace vantorel
